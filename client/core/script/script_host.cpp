// Running script files: one context per run, the four constants, compile, Main, the outcome lines.
#include "script/script_host.h"

#include <atomic>
#include <filesystem>
#include <new>

#include "platform/text_encoding.h"

namespace korvane::script {

namespace {

// The host that the free functions at the end of this file reach. Each constructed host replaces
// the previous one.
std::atomic<ScriptHost*> g_host{nullptr};

// Runs active on this thread, the current one included.
thread_local int t_runDepth = 0;

// Counts a run for its scope, so every return after the guard undoes the count.
class RunDepth {
 public:
  RunDepth() { ++t_runDepth; }
  ~RunDepth() { --t_runDepth; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;
};

// A two-call text: the length first, then the text into length + 1 bytes. Anything odd (no text, a
// second answer of another length, no memory) leaves it empty.
template <typename Call>
std::string twoCallText(Call call) {
  // Example: a first call returning 5 allocates 6 bytes, the second call must also return 5, and
  // the trailing byte is then cut off.
  const std::int32_t length = call(nullptr);
  if (length <= 0) return {};
  try {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (call(text.data()) != length) return {};
    text.resize(static_cast<std::size_t>(length));
    return text;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

struct RunConstants {
  std::string host;
  std::string description;
  std::int32_t port = 0;
  std::int32_t connected = 0;
};

} // namespace

ScriptHost::ScriptHost(const EngineBinding& engine, ScriptWindow& window, session::Session& session,
                       lists::ServerLists& lists, config::ScriptSettings settings)
    : m_engine(engine),
      m_window(window),
      m_session(session),
      m_lists(lists),
      m_settings(std::move(settings)),
      m_waiter(window) {
  // This host's waiter is set on the session's network mutex; the destructor removes it again.
  m_session.networkMutex().setUiWaiter(&m_waiter);
  g_host.store(this);
}

ScriptHost::~ScriptHost() {
  ScriptHost* self = this;
  // Clears the global only while it still points here, so destroying an older host leaves a newer
  // one installed.
  g_host.compare_exchange_strong(self, nullptr);
  m_session.networkMutex().setUiWaiter(nullptr);
}

std::int32_t ScriptHost::runScriptFile(const std::string& path, const std::string& argument) {
  // Every path returns 0. Outcomes reach the window as lines, not the caller.
  if (path.empty()) return 0;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // A status error yields a status that exists() rejects, so it is reported as not found, like a
  // directory.
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    m_window.appendScriptLine("WARNING: Could not find " + path + "!", true);
    return 0;
  }
  if (!m_engine.available()) return 0;
  // Counted per thread: a run started while others are active on this thread is refused once
  // kMaxNestedRuns are active.
  if (t_runDepth >= kMaxNestedRuns) {
    m_window.appendScriptLine("ERROR: Execution error!", true);
    return 0;
  }
  RunDepth depth;

  RunConstants constants;
  {
    // Copied under the session's network mutex, so host, port, description and connection state
    // come from one moment.
    std::lock_guard lock(m_session.networkMutex());
    const session::CurrentServer server = m_session.currentServer();
    constants = {server.host, m_session.serverDescription(), server.port, m_session.connected() ? 1 : 0};
  }
  const std::u16string widePath = platform::utf8ToUtf16(path);

  // Held from creating the context through compiling, so no other run redefines the global
  // constants before this compile.
  std::unique_lock runLock(m_runMutex);
  ExecutionContext* context = m_engine.newExecutionContext();
  m_engine.addStringGlobalConstant(u"#Host", platform::utf8ToUtf16(constants.host).c_str());
  m_engine.addStringGlobalConstant(u"#HostDescription", platform::utf8ToUtf16(constants.description).c_str());
  m_engine.addIntegerGlobalConstant(u"#Port", constants.port);
  m_engine.addIntegerGlobalConstant(u"#Connected", constants.connected);
  if (context == nullptr) {
    runLock.unlock();
    m_window.appendScriptLine("ERROR: Could not create context!", true);
    return 0;
  }
  const ExecutionContextMethods& methods = *context->methods;
  const std::int32_t compiled = methods.CompileFile(context, widePath.c_str(), 0);
  // Released before Main runs, so a run started during Main on this thread can take the
  // non-recursive mutex again.
  runLock.unlock();

  if (compiled != 0) {
    // Every error detail is read before Destroy, since it comes from the context.
    const std::string code = std::to_string(methods.GetErrorCode(context));
    const std::string file = twoCallText([&](char* buffer) { return methods.GetErrorFile(context, buffer); });
    const std::string line = std::to_string(methods.GetErrorLine(context));
    const std::string source = twoCallText([&](char* buffer) { return methods.GetErrorSourceLine(context, buffer); });
    methods.Destroy(context);
    m_window.appendScriptLine("ERROR: Compile error!", true);
    m_window.appendScriptLine("  File: " + file, true);
    m_window.appendScriptLine("  Code: " + code, true);
    m_window.appendScriptLine("  Line: " + line, true);
    m_window.appendScriptLine("  Source Line: " + source, true);
    return 0;
  }

  ValueRecord argumentRecord{};
  ValueRecord resultRecord{};
  // Main receives the argument as its one string parameter. Both records are cleared afterwards,
  // and the result is never read.
  m_engine.varSetString(&argumentRecord, platform::utf8ToUtf16(argument).c_str(), 1);
  const std::int32_t called = methods.CallFunction(context, u"Main", &argumentRecord, 1, &resultRecord);
  m_engine.varClear(&argumentRecord, 0);
  m_engine.varClear(&resultRecord, 0);
  methods.Destroy(context);

  // Any nonzero result from CallFunction is reported as an execution error.
  if (called == 0) {
    m_window.appendScriptLine("Script (" + path + ") executed.", true);
  } else {
    m_window.appendScriptLine("ERROR: Execution error!", true);
  }
  return 0;
}

// An empty setting returns at once, without writing a line.
void ScriptHost::runStartScript() { runScriptFile(m_settings.startScript, ""); }

void ScriptHost::runConnectScript() { runScriptFile(m_settings.connectScript, ""); }

void ScriptHost::runExitScript() { runScriptFile(m_settings.exitScript, ""); }

void ScriptHost::closeAllFiles() { m_files.closeAll(); }

ScriptHost* installedScriptHost() { return g_host.load(); }

// Forwards to the installed host; without one it returns 0 and nothing runs.
std::int32_t runScriptFile(const std::string& path, const std::string& argument) {
  ScriptHost* host = installedScriptHost();
  return host ? host->runScriptFile(path, argument) : 0;
}

void runStartScript() {
  if (ScriptHost* host = installedScriptHost()) host->runStartScript();
}

void runConnectScript() {
  if (ScriptHost* host = installedScriptHost()) host->runConnectScript();
}

void runExitScript() {
  if (ScriptHost* host = installedScriptHost()) host->runExitScript();
}

void closeAllFiles() {
  if (ScriptHost* host = installedScriptHost()) host->closeAllFiles();
}

} // namespace korvane::script
