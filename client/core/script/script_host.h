// The script host: runs script files in the engine and serves the program's 54 run-time functions
// (console, output, programs, the server session, files, tables and lists).
//
// Start-up, in this order, on the GUI thread before other threads exist:
//   script::bindEngine(platform::programFolder());
//   if (script::scriptingAvailable()) script::registerRuntime();   // before any context exists
//   script::ScriptHost host(script::engineBinding(), scriptWindow, session, serverLists, scriptSettings);
//   ... then the start script: script::runStartScript();
// At quit: script::runExitScript(), then script::closeAllFiles().
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "config/class_config_files.h"
#include "lists/server_lists.h"
#include "script/engine_binding.h"
#include "script/script_files.h"
#include "script/script_tables.h"
#include "script/script_window.h"
#include "session/network_mutex.h"
#include "session/session.h"

namespace korvane::script {

// Runs on one thread that may start inside each other (a trigger inside "BEGetBanList"); a deeper
// run is refused, so a script that keeps triggering itself cannot overflow the stack.
inline constexpr int kMaxNestedRuns = 16;

// What the player and ban iterations last copied out ("BEGetCurrent...").
struct CurrentPlayer {
  std::string name;
  std::int32_t score = 0;
  std::int32_t deaths = 0;
  std::string team;
  std::int32_t ping = 0;
  std::string ip;
};

struct CurrentBan {
  std::string guidOrIp;
  std::string expiry;
  std::string reason;
};

// Values the run-time functions keep across calls and runs, shared by every thread; guarded by
// `mutex`, which is never held while waiting for the window or the NetworkMutex.
struct HostState {
  std::mutex mutex;
  bool consoleOpen = false;
  CurrentPlayer player;
  std::size_t playerIndex = 0;
  std::size_t playerCount = 0;
  CurrentBan ban;
  // Index of the next ban "BENextBanListElement" copies.
  std::size_t banPosition = 0;
};

class ScriptHost {
 public:
  // Installs itself as the host the run-time functions serve (at most one at a time) and gives
  // the session's NetworkMutex a GUI-thread waiter, so the GUI thread keeps running the window's
  // jobs while it waits for the mutex. The links must outlive the host.
  ScriptHost(const EngineBinding& engine, ScriptWindow& window, session::Session& session,
             lists::ServerLists& lists, config::ScriptSettings settings);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Creates a context, sets "#Host", "#HostDescription", "#Port" and "#Connected", compiles the
  // file, calls its exported Main(argument) and destroys the context; the outcome goes to the
  // Script page. Runs on the calling thread; always returns 0.
  std::int32_t runScriptFile(const std::string& path, const std::string& argument);
  void runStartScript();
  // On the calling thread, never posted (a script's Connect runs it inside its own run).
  void runConnectScript();
  void runExitScript();
  // Writes and closes every file scripts left open.
  void closeAllFiles();

  const EngineBinding& engine() const { return m_engine; }
  ScriptWindow& window() { return m_window; }
  session::Session& session() { return m_session; }
  lists::ServerLists& lists() { return m_lists; }
  HostState& state() { return m_state; }
  ScriptFiles& files() { return m_files; }
  ScriptTables& tables() { return m_tables; }

 private:
  class UiWaiter final : public session::LockWaiter {
   public:
    explicit UiWaiter(ScriptWindow& window) : m_window(window) {}
    bool onUiThread() const override { return m_window.onUiThread(); }
    void dispatchWhileWaiting() override { m_window.dispatchWhileWaiting(); }

   private:
    ScriptWindow& m_window;
  };

  const EngineBinding& m_engine;
  ScriptWindow& m_window;
  session::Session& m_session;
  lists::ServerLists& m_lists;
  config::ScriptSettings m_settings;
  UiWaiter m_waiter;
  // Held from setting the four constants through the compile, never while Main runs, so runs on
  // two threads each compile with their own values. Taken after the NetworkMutex, never before.
  std::mutex m_runMutex;
  HostState m_state;
  ScriptFiles m_files;
  ScriptTables m_tables;
};

// The installed host, or null.
ScriptHost* installedScriptHost();

// The same operations on the installed host, as plain callables for other areas (the triggers take
// runScriptFile as a std::function). Without an installed host they do nothing.
std::int32_t runScriptFile(const std::string& path, const std::string& argument);
void runStartScript();
void runConnectScript();
void runExitScript();
void closeAllFiles();

} // namespace korvane::script
