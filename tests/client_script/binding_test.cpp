// Binding the engine library and registering the program's run-time functions.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include "script_test_support.h"

// The process environment, copied into the child's environment by
// EmptyFolderIgnoresTheLibraryPath.
extern char** environ;

namespace korvane::script::testing {
namespace {

std::string libraryIn(const std::string& folder) { return folder + "/" + engineLibraryName(); }

// RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process and
// never loads it; the dlclose releases the reference this probe added, so checking leaves the load
// count as it was.
bool loaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

TEST(EngineBinding, TheBuiltLibraryBindsEveryEntryPoint) {
  const EngineBinding engine = loadEngine(KORVANE_BIN_DIR);
  ASSERT_TRUE(engine.available());
  // Each of the thirteen entry points must resolve to a non-null function.
  const void* entries[] = {
      reinterpret_cast<const void*>(engine.init), reinterpret_cast<const void*>(engine.newExecutionContext),
      reinterpret_cast<const void*>(engine.addStandardRuntime), reinterpret_cast<const void*>(engine.addRunTimeFunction),
      reinterpret_cast<const void*>(engine.addIntegerGlobalConstant),
      reinterpret_cast<const void*>(engine.addStringGlobalConstant), reinterpret_cast<const void*>(engine.varSetInteger),
      reinterpret_cast<const void*>(engine.varSetFloat), reinterpret_cast<const void*>(engine.varSetString),
      reinterpret_cast<const void*>(engine.varGetInteger), reinterpret_cast<const void*>(engine.varGetFloat),
      reinterpret_cast<const void*>(engine.varClear), reinterpret_cast<const void*>(engine.varChangeType)};
  for (const void* entry : entries) EXPECT_NE(entry, nullptr);
  // A successful load keeps the library open in the process.
  EXPECT_TRUE(loaded(libraryIn(KORVANE_BIN_DIR)));
  EXPECT_EQ(engineLibraryName(), "OrvitexLIBx64.so");
}

TEST(EngineBinding, UnusableLibrariesLeaveScriptingAbsentAndAreUnloaded) {
  TempDir empty;
  const std::string fakes = KORVANE_FAKE_ENGINES_DIR;
  struct Case {
    const char* what;
    std::string folder;
  };
  const Case cases[] = {
      {"library without Orvitex_VarClear", fakes + "/no_var_clear"},
      {"initialisation returns 0", fakes + "/init_fails"},
      {"folder without the library", empty.path()},
      {"missing folder", empty.file("missing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each fake folder must really hold a library file, so the refusal comes from its content and
    // not from an absent file.
    if (c.folder.starts_with(fakes)) {
      ASSERT_TRUE(std::filesystem::exists(libraryIn(c.folder)));
    }
    EXPECT_FALSE(loadEngine(c.folder).available());
    // After a refused load the library must not remain in the process.
    EXPECT_FALSE(loaded(libraryIn(c.folder)));
  }
}

// An empty folder must not turn into a bare file name, which the loader would look for on its
// library path. The check runs in a child that has the built library on LD_LIBRARY_PATH.
TEST(EngineBinding, EmptyFolderIgnoresTheLibraryPath) {
  // Without the marker the test is the parent: it reruns only itself in a child whose environment
  // has LD_LIBRARY_PATH set to the build folder plus the marker, then passes or fails on the
  // child's exit status.
  if (std::getenv("KORVANE_EMPTY_FOLDER_CHILD") == nullptr) {
    std::vector<std::string> env;
    // Any inherited LD_LIBRARY_PATH is dropped so the child sees only the build folder.
    for (char** e = environ; *e != nullptr; ++e) {
      if (!std::string_view(*e).starts_with("LD_LIBRARY_PATH=")) env.emplace_back(*e);
    }
    env.push_back(std::string("LD_LIBRARY_PATH=") + KORVANE_BIN_DIR);
    env.push_back("KORVANE_EMPTY_FOLDER_CHILD=1");
    std::vector<char*> envp;
    // envp points into the strings held by env, so env must outlive the posix_spawn call.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // /proc/self/exe names the running test binary, which the child runs again.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=EngineBinding.EmptyFolderIgnoresTheLibraryPath";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // A failing assertion in the child makes its run exit with a nonzero status.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's run failed";
    return;
  }
  // In the child: the library must not be loaded yet, or the checks around the empty-folder load
  // prove nothing.
  ASSERT_FALSE(loaded(libraryIn(KORVANE_BIN_DIR)));
  EXPECT_FALSE(loadEngine("").available());
  EXPECT_FALSE(loaded(libraryIn(KORVANE_BIN_DIR)));
  // The bare name would have been found (last: the engine stays loaded once opened).
  void* bare = dlopen(engineLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
  // A non-null handle shows the loader could find the library through LD_LIBRARY_PATH, so the
  // earlier refusal came from loadEngine and not from a missing library.
  EXPECT_NE(bare, nullptr);
  if (bare != nullptr) dlclose(bare);
}

TEST(EngineBinding, BindEngineDecidesWhetherScriptingIsAvailable) {
  TempDir empty;
  // bindEngine sets process-wide state read through scriptingAvailable and engineBinding; a folder
  // without the library leaves both off, and binding the build folder afterwards turns them on.
  bindEngine(empty.path());
  EXPECT_FALSE(scriptingAvailable());
  EXPECT_FALSE(engineBinding().available());
  bindEngine(KORVANE_BIN_DIR);
  EXPECT_TRUE(scriptingAvailable());
  EXPECT_NE(engineBinding().newExecutionContext, nullptr);
}

// One run-time function as the engine should describe it: id, result type and argument types in
// order.
struct Expected {
  const char16_t* name;
  std::uint32_t id;
  std::int32_t result;
  std::vector<std::uint16_t> arguments;
};

// Short names keep the table rows readable; None is the result type of functions that return
// nothing.
constexpr std::uint16_t S = VtString, I = VtInteger, F = VtFloat;
constexpr std::int32_t None = VtEmpty;

// The table scripts rely on, in registration order.
const std::vector<Expected> kExpected = {
    {u"StrF", 33, S, {F, I}},      {u"Debug", 6, None, {S}},
    {u"ConsoleOpen", 1, None, {S}}, {u"Print", 2, None, {S}},
    {u"Input", 3, S, {}},           {u"ConsoleClose", 37, None, {}},
    {u"Connect", 20, I, {S, I, S}}, {u"Disconnect", 19, None, {}},
    {u"BESendCommand", 4, None, {S}}, {u"BEGetBanList", 7, I, {}},
    {u"BENextBanListElement", 8, I, {}}, {u"BEGetCurrentBanID", 9, S, {}},
    {u"BEGetCurrentBanDuration", 10, S, {}}, {u"BEGetCurrentBanReason", 11, S, {}},
    {u"BEGetPlayerList", 12, I, {}}, {u"BENextPlayerListElement", 13, I, {}},
    {u"BEGetCurrentPlayerName", 14, S, {}}, {u"BEGetCurrentPlayerScore", 99999, I, {}},
    {u"BEGetCurrentPlayerDeaths", 15, I, {}}, {u"BEGetCurrentPlayerTeam", 16, S, {}},
    {u"BEGetCurrentPlayerPing", 17, I, {}}, {u"BEGetCurrentPlayerIP", 18, S, {}},
    {u"RunProcess", 38, None, {S, S, S, S}}, {u"OpenFile", 23, I, {S}},
    {u"CloseFile", 24, None, {I}},   {u"FileLength", 25, I, {I}},
    {u"FileSeek", 26, None, {I, I}}, {u"ReadFile", 35, I, {S}},
    {u"CreateFile", 34, I, {S}},     {u"EndOfFile", 36, I, {I}},
    {u"WriteString", 27, None, {I, S}}, {u"WriteInteger", 28, None, {I, I}},
    {u"WriteFloat", 29, None, {I, F}}, {u"ReadString", 30, S, {I}},
    {u"ReadInteger", 31, I, {I}},    {u"ReadFloat", 32, F, {I}},
    {u"LogOutput", 5, None, {S}},    {u"SetStatusBarText", 21, None, {S}},
    {u"PopUpSysTrayInfo", 22, None, {S, S}}, {u"CreateTable", 39, I, {}},
    {u"FreeTable", 99998, None, {I}}, {u"SetInteger", 40, None, {I, S, I}},
    {u"SetString", 41, None, {I, S, S}}, {u"GetInteger", 42, I, {I, S}},
    {u"GetString", 43, S, {I, S}},   {u"CreateList", 44, I, {}},
    {u"FreeList", 45, None, {I}},    {u"ListSize", 46, I, {I}},
    {u"ClearList", 47, None, {I}},   {u"AddTable", 48, None, {I, I}},
    {u"GetTable", 49, I, {I}},       {u"RemoveTable", 50, None, {I}},
    {u"ResetListIteration", 51, None, {I}}, {u"NextTable", 52, I, {I}},
};

TEST(Registration, All54FunctionsRegisterAndTheEngineFindsThemAsDescribed) {
  // The table must match the count registerRuntime works from, so every registered function is
  // checked here.
  ASSERT_EQ(kExpected.size(), kRuntimeFunctionCount);
  // A process of its own: registration must come before any context exists.
  EngineBinding engine = loadEngine(KORVANE_BIN_DIR);
  ASSERT_TRUE(engine.available());
  const std::vector<Registration> results = registerRuntime(engine);
  ASSERT_EQ(results.size(), kRuntimeFunctionCount);

  using ByName = decltype(&Orvitex_GetRuntimeFunctionFromName);
  using ById = decltype(&Orvitex_GetRuntimeFunctionFromID);
  // The lookup functions are not part of EngineBinding, so they are taken from the library handle
  // directly; each returns 0 on success and writes a descriptor pointer.
  const auto byName = reinterpret_cast<ByName>(dlsym(engine.library, "Orvitex_GetRuntimeFunctionFromName"));
  const auto byId = reinterpret_cast<ById>(dlsym(engine.library, "Orvitex_GetRuntimeFunctionFromID"));
  ASSERT_NE(byName, nullptr);
  ASSERT_NE(byId, nullptr);

  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    const Expected& e = kExpected[i];
    const std::string name = platform::utf16ToUtf8(e.name);
    SCOPED_TRACE(name);
    // Registration results come back in the same order as kExpected, each with result 0.
    EXPECT_EQ(results[i].name, name);
    EXPECT_EQ(results[i].result, 0);
    const RuntimeFunctionDescriptor* found = nullptr;
    ASSERT_EQ(byName(e.name, &found), 0);
    EXPECT_EQ(found->id, e.id);
    EXPECT_EQ(found->resultType, e.result);
    // The count is asserted rather than expected, since the loop below reads that many argument
    // types.
    ASSERT_EQ(found->argumentCount, static_cast<std::int32_t>(e.arguments.size()));
    for (std::size_t k = 0; k < e.arguments.size(); ++k) EXPECT_EQ(found->argumentTypes[k], e.arguments[k]) << k;
    const RuntimeFunctionHandler handler = found->handler;  // a packed field: read it by value
    EXPECT_NE(handler, nullptr);
    const RuntimeFunctionDescriptor* sameById = nullptr;
    ASSERT_EQ(byId(static_cast<std::int32_t>(e.id), &sameById), 0);
    // Looking up by id must give the very same descriptor object, not an equal copy.
    EXPECT_EQ(sameById, found);
  }
  // The engine's standard run time is registered first.
  const RuntimeFunctionDescriptor* left = nullptr;
  EXPECT_EQ(byName(u"LEFT", &left), 0);
}

} // namespace
} // namespace korvane::script::testing
