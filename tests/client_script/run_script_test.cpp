// runScriptFile over a fake engine: what each outcome shows, and that every context is destroyed.
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

// What the fake engine does and saw. One run at a time; the functions reach it through g_fake.
struct FakeEngine {
  bool noContext = false;
  std::int32_t compileResult = 0;
  std::int32_t errorCode = 0;
  std::int32_t errorLine = 0;
  std::string errorFile;
  std::string errorSource;
  // When set, the length query still succeeds, but the call that fills the buffer returns
  // ErrOutOfMemory.
  bool secondTwoCallFails = false;
  std::int32_t callResult = 0;
  // Runs inside Main; may start another run.
  std::function<void()> insideMain;

  // Every call the host makes is logged here in order, as text, so the tests can compare exact
  // sequences.
  std::vector<std::string> calls;
  int created = 0;
  int destroyed = 0;
  // These pointers are the argument and result records handed to CallFunction. The main test
  // requires them to equal the records varClear received, in the same order.
  std::vector<const ValueRecord*> callRecords;
  std::vector<const ValueRecord*> clearedRecords;
  std::string argument;
};

// SetUp sets this and TearDown clears it. Every fake callback dereferences it, so none of them may
// run outside a fixture test.
FakeEngine* g_fake = nullptr;

// A null text is shown as "<null>", so a null pointer in the call log cannot be mistaken for an
// empty string.
std::string text(const char16_t* t) { return t ? platform::utf16ToUtf8(t) : std::string("<null>"); }

// With a null buffer the function returns the text's length. Otherwise it copies the text and its
// terminator, so the caller must supply length plus one bytes. The flag makes only this second
// call fail, and the expected output then shows empty File and Source Line fields.
template <bool Source>
std::int32_t twoCall(ExecutionContext*, char* buffer) {
  const std::string& t = Source ? g_fake->errorSource : g_fake->errorFile;
  if (buffer == nullptr) return static_cast<std::int32_t>(t.size());
  if (g_fake->secondTwoCallFails) return ErrOutOfMemory;
  std::memcpy(buffer, t.c_str(), t.size() + 1);
  return static_cast<std::int32_t>(t.size());
}

ExecutionContextMethods makeMethods() {
  ExecutionContextMethods m{};
  m.Destroy = [](ExecutionContext*) {
    ++g_fake->destroyed;
    g_fake->calls.push_back("destroy");
    return 0;
  };
  m.CompileFile = [](ExecutionContext*, const char16_t* path, std::int32_t flags) {
    g_fake->calls.push_back("compile " + text(path) + " " + std::to_string(flags));
    return g_fake->compileResult;
  };
  m.GetErrorCode = [](ExecutionContext*) { return g_fake->errorCode; };
  m.GetErrorLine = [](ExecutionContext*) { return g_fake->errorLine; };
  m.GetErrorSourceLine = twoCall<true>;
  m.GetErrorFile = twoCall<false>;
  m.CallFunction = [](ExecutionContext*, const char16_t* name, ValueRecord* args, std::int32_t count,
                      ValueRecord* result) {
    g_fake->calls.push_back("call " + text(name) + " " + std::to_string(count));
    g_fake->callRecords = {args, result};
    // The argument is captured only when there is exactly one string record. It is read from the
    // value bytes where the fake varSetString placed it.
    if (count == 1 && args->type == VtString) g_fake->argument = std::string(reinterpret_cast<const char*>(args->value));
    // insideMain runs while the call is still in progress, which lets a test start a nested run
    // from inside Main.
    if (g_fake->insideMain) g_fake->insideMain();
    return g_fake->callResult;
  };
  return m;
}

const ExecutionContextMethods kMethods = makeMethods();
// This one static context serves every run. The created and destroyed counters, not addresses, are
// what tell runs apart.
ExecutionContext g_context{&kMethods, &g_context};

EngineBinding fakeBinding() {
  EngineBinding b;
  // Any non-null address works here; nothing is loaded. The engine-absent case uses a default
  // EngineBinding instead and makes no calls at all.
  static int library;
  b.library = &library;
  b.newExecutionContext = [] {
    g_fake->calls.push_back("new");
    if (g_fake->noContext) return static_cast<ExecutionContext*>(nullptr);
    ++g_fake->created;
    return &g_context;
  };
  b.addStringGlobalConstant = [](const char16_t* name, const char16_t* value) {
    g_fake->calls.push_back("const " + text(name) + "=" + text(value));
    return 0;
  };
  b.addIntegerGlobalConstant = [](const char16_t* name, std::int32_t value) {
    g_fake->calls.push_back("const " + text(name) + "=" + std::to_string(value));
    return 0;
  };
  // The argument text is kept in the value bytes (at most 7 characters here), no engine string.
  b.varSetString = [](ValueRecord* r, const char16_t* t, std::int32_t clear) {
    g_fake->calls.push_back("set argument, clear " + std::to_string(clear));
    // The record is zeroed first, and at most seven bytes of UTF-8 plus a terminator are copied
    // in, so CallFunction can read the text back as a C string.
    std::memset(r, 0, sizeof *r);
    const std::string utf8 = text(t).substr(0, 7);
    std::memcpy(r->value, utf8.c_str(), utf8.size() + 1);
    r->type = VtString;
    return 0;
  };
  // Every cleared record is logged and zeroed. This lets the tests see exactly which records were
  // released, and in what order.
  b.varClear = [](ValueRecord* r, std::int32_t) {
    g_fake->clearedRecords.push_back(r);
    std::memset(r, 0, sizeof *r);
    return 0;
  };
  return b;
}

class RunScriptFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &m_fake;
    writeFile(m_script, "Function Export Main(a As String)\nEndFunction\n");
    std::filesystem::create_directory(m_dir.file("folder"));
  }
  void TearDown() override { g_fake = nullptr; }

  TempDir m_dir;
  // This initialiser uses m_dir, so it depends on m_dir being declared, and therefore constructed,
  // before it.
  std::string m_script = m_dir.file("job.bs");
  FakeEngine m_fake;
  EngineBinding m_engine = fakeBinding();
};

TEST_F(RunScriptFile, EachOutcomeShowsItsLinesAndDestroysWhatItCreated) {
  struct Case {
    const char* what;
    std::string path;
    bool engineAbsent = false;
    std::function<void(FakeEngine&)> setup;
    std::vector<std::string> lines;
    // This is false where the run ends before asking for a context, and the fake then must see no
    // calls at all.
    bool runs = true;  // a context was asked for
  };
  const std::string folder = m_dir.file("folder");
  const std::string missing = m_dir.file("missing.bs");
  // Codes -100 and -106 are printed from ErrSyntax and ErrUnknownVariable. An empty path and an
  // absent engine log nothing. A missing file and a folder both log the same warning.
  const std::vector<Case> cases = {
      {"empty path", "", false, nullptr, {}, false},
      {"missing file", missing, false, nullptr, {"script: WARNING: Could not find " + missing + "!"}, false},
      {"folder", folder, false, nullptr, {"script: WARNING: Could not find " + folder + "!"}, false},
      {"engine absent", m_script, true, nullptr, {}, false},
      {"no context", m_script, false, [](FakeEngine& f) { f.noContext = true; },
       {"script: ERROR: Could not create context!"}},
      {"compile error", m_script, false,
       [](FakeEngine& f) {
         f.compileResult = f.errorCode = ErrSyntax;
         f.errorLine = 3;
         f.errorFile = "/x/job.bs";
         f.errorSource = "  If x ===";
       },
       {"script: ERROR: Compile error!", "script:   File: /x/job.bs", "script:   Code: -100", "script:   Line: 3",
        "script:   Source Line:   If x ==="}},
      {"compile error, second two-call fails", m_script, false,
       [](FakeEngine& f) {
         f.compileResult = f.errorCode = ErrUnknownVariable;
         f.errorLine = 7;
         f.errorFile = "/x/job.bs";
         f.errorSource = "y = 1";
         f.secondTwoCallFails = true;
       },
       {"script: ERROR: Compile error!", "script:   File: ", "script:   Code: -106", "script:   Line: 7",
        "script:   Source Line: "}},
      {"Main fails", m_script, false, [](FakeEngine& f) { f.callResult = ErrUnknownFunction; },
       {"script: ERROR: Execution error!"}},
      {"success", m_script, false, nullptr, {"script: Script (" + m_script + ") executed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_fake = FakeEngine{};
    if (c.setup) c.setup(m_fake);
    // A default EngineBinding is used for the absent engine, so the run must find no engine at
    // all.
    EngineBinding engine = c.engineAbsent ? EngineBinding{} : m_engine;
    HostRig rig(engine);
    // The server set here gives values to #Host and #Port. #HostDescription stays empty and
    // #Connected is 0.
    rig.session.setCurrentServer({"10.0.0.1", 2302, "pw"});
    // runScriptFile returns 0 for every outcome, failures included. Only the log lines tell the
    // outcomes apart.
    EXPECT_EQ(rig.host.runScriptFile(c.path, "line"), 0);
    EXPECT_EQ(rig.log.events(), c.lines);
    // Every context created is destroyed, whichever way the run ends.
    EXPECT_EQ(m_fake.created, m_fake.destroyed);
    if (!c.runs) {
      EXPECT_TRUE(m_fake.calls.empty());
      continue;
    }
    // The four constants follow the context's creation, in this order, before the compile.
    const std::vector<std::string> start = {"new", "const #Host=10.0.0.1", "const #HostDescription=",
                                            "const #Port=2302", "const #Connected=0"};
    ASSERT_GE(m_fake.calls.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(m_fake.calls.begin(), m_fake.calls.begin() + 5), start);
    // Only the success and "Main fails" cases reach CallFunction. The no-context and compile-error
    // cases have a setup and a zero callResult, so they skip this check.
    if (c.setup == nullptr || m_fake.callResult != 0) {
      // Main ran: with the argument, and both records released before the context.
      EXPECT_EQ(m_fake.argument, "line");
      // The cleared records equal the call's records: the argument first, then the result, with no
      // other clears. Since "destroy" comes last, both are released before the context is
      // destroyed.
      EXPECT_EQ(m_fake.clearedRecords, m_fake.callRecords);
      EXPECT_EQ(m_fake.calls.back(), "destroy");
    }
  }
}

TEST_F(RunScriptFile, CompilesWithFlagsZeroAndCallsMainWithOneString) {
  HostRig rig(m_engine);
  rig.host.runScriptFile(m_script, "");
  // The first five calls are context creation and the constants, so the rest of the sequence
  // starts with the compile.
  const std::vector<std::string> tail(m_fake.calls.begin() + 5, m_fake.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"compile " + m_script + " 0", "set argument, clear 1", "call Main 1",
                                           "destroy"}));
}

TEST_F(RunScriptFile, ConstantsTellTheSessionAtTheStartOfEachRun) {
  HostRig rig(m_engine);
  rig.session.setCurrentServer({"192.0.2.4", 2310, "pw"});
  rig.host.runScriptFile(m_script, "");
  // The constants are added again on each run. Entries 1 and 3 are #Host and #Port, and they
  // follow the server that is current at that moment.
  EXPECT_EQ(m_fake.calls[1], "const #Host=192.0.2.4");
  EXPECT_EQ(m_fake.calls[3], "const #Port=2310");
  m_fake.calls.clear();
  rig.session.setCurrentServer({"198.51.100.9", 2402, "pw"});
  rig.host.runScriptFile(m_script, "");
  EXPECT_EQ(m_fake.calls[1], "const #Host=198.51.100.9");
  EXPECT_EQ(m_fake.calls[3], "const #Port=2402");
}

// Main starts another run on the same thread (as a trigger inside "BEGetBanList" does), again and
// again: sixteen runs nest, the seventeenth is refused without creating a context.
TEST_F(RunScriptFile, NestedRunsStopAtTheLimit) {
  HostRig rig(m_engine);
  int attempts = 0;
  // The outer run is run 1. Attempts 1 through kMaxNestedRuns-1 start runs 2 through
  // kMaxNestedRuns. Attempt kMaxNestedRuns is refused without a context, so its Main never runs
  // and no further attempt is made.
  m_fake.insideMain = [&] {
    if (++attempts <= kMaxNestedRuns) rig.host.runScriptFile(m_script, "");
  };
  rig.host.runScriptFile(m_script, "");
  EXPECT_EQ(m_fake.created, kMaxNestedRuns);
  EXPECT_EQ(m_fake.destroyed, kMaxNestedRuns);
  // The refused run finishes innermost, so its "Execution error!" is logged first. The
  // kMaxNestedRuns real runs then log "executed" one after another as they unwind.
  std::vector<std::string> expected = {"script: ERROR: Execution error!"};
  expected.insert(expected.end(), kMaxNestedRuns, "script: Script (" + m_script + ") executed.");
  EXPECT_EQ(rig.log.events(), expected);
  // The limit is per nesting, not per thread's lifetime.
  rig.log.clear();
  m_fake.insideMain = nullptr;
  rig.host.runScriptFile(m_script, "");
  EXPECT_EQ(rig.log.events(), std::vector<std::string>{"script: Script (" + m_script + ") executed."});
}

TEST_F(RunScriptFile, StartConnectAndExitScriptsRunTheirSettingsWithAnEmptyArgument) {
  const std::string connect = m_dir.file("connect.bs");
  writeFile(connect, "x");
  // The settings are the start, connect and exit paths, in that order, and the start path is
  // empty. The free functions act through the rig's host.
  HostRig rig(m_engine, config::ScriptSettings{"", connect, m_script});
  runStartScript();  // empty: nothing at all
  EXPECT_TRUE(m_fake.calls.empty());
  EXPECT_TRUE(rig.log.events().empty());
  // The marker text is overwritten only if Main receives a string argument, so ending with an
  // empty text shows that the connect script's Main was given an empty argument.
  m_fake.argument = "unset";
  runConnectScript();
  EXPECT_EQ(m_fake.argument, "");
  runExitScript();
  EXPECT_EQ(rig.log.events(), (std::vector<std::string>{"script: Script (" + connect + ") executed.",
                                                       "script: Script (" + m_script + ") executed."}));
}

// Without an installed host, runScriptFile returns 0, and the other functions return without doing
// anything or crashing.
TEST(ScriptHostFunctions, DoNothingWithoutAnInstalledHost) {
  ASSERT_EQ(installedScriptHost(), nullptr);
  EXPECT_EQ(runScriptFile("/nonexistent.bs", ""), 0);
  runStartScript();
  closeAllFiles();
}

} // namespace
} // namespace korvane::script::testing
