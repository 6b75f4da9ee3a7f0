// Test doubles of the script host: an ordered record of window effects, recording windows, the real
// engine loaded once, a host rig with a session and lists, records, and temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lists/lists_window.h"
#include "lists/server_lists.h"
#include "orvitex.h"
#include "platform/text_encoding.h"
#include "script/engine_binding.h"
#include "script/handler_support.h"
#include "script/runtime_functions.h"
#include "script/script_host.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/event_log.h"

namespace korvane::script::testing {

// Every window effect of a run, in order, as "kind: text".
using test_support::EventLog;

// Script page lines are "script: " (scrolled) or "debug: " (not scrolled); then "log: ", "status: ",
// "balloon: title | text" and the console's "console-open: ", "console: ", "console-input: ",
// "console-close". Input typed with typeInput reaches the GUI thread at once and other threads only
// through dispatchWhileWaiting, as in the program.
class RecordingScriptWindow final : public ScriptWindow {
 public:
  explicit RecordingScriptWindow(EventLog& log) : m_log(log), m_uiThread(std::this_thread::get_id()) {}

  void appendScriptLine(std::string line, bool scroll) override {
    m_log.add((scroll ? "script: " : "debug: ") + line);
  }
  void appendLogLineNoScroll(std::string line) override { m_log.add("log: " + line); }
  void setStatusField0(std::string text) override { m_log.add("status: " + text); }
  bool showTrayBalloon(std::string title, std::string text) override {
    m_log.add("balloon: " + title + " | " + text);
    return true;
  }
  void consoleOpen(std::string title) override { m_log.add("console-open: " + title); }
  void consolePrint(std::string text) override { m_log.add("console: " + text); }
  std::string consoleInput() override {
    std::unique_lock lock(m_mutex);
    std::string line;
    if (onUiThread()) {
      if (!m_typed.empty()) {
        line = std::move(m_typed.front());
        m_typed.pop_front();
      }
    } else {
      ++m_waitingInputs;
      m_changed.notify_all();
      // A lost answer fails the test instead of hanging it.
      if (m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return !m_delivered.empty(); })) {
        line = std::move(m_delivered.front());
        m_delivered.pop_front();
      }
      --m_waitingInputs;
    }
    lock.unlock();
    m_log.add("console-input: " + line);
    return line;
  }
  void consoleClose() override { m_log.add("console-close"); }
  bool onUiThread() const override { return std::this_thread::get_id() == m_uiThread; }
  void dispatchWhileWaiting() override {
    std::lock_guard lock(m_mutex);
    ++m_dispatches;
    if (m_waitingInputs > 0 && !m_typed.empty() && m_delivered.empty()) {
      m_delivered.push_back(std::move(m_typed.front()));
      m_typed.pop_front();
      m_changed.notify_all();
    }
  }

  void typeInput(std::string line) {
    std::lock_guard lock(m_mutex);
    m_typed.push_back(std::move(line));
  }
  // Waits (real time, bounded) until another thread waits in consoleInput.
  bool waitForInputRequest() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_waitingInputs > 0; });
  }
  int dispatches() {
    std::lock_guard lock(m_mutex);
    return m_dispatches;
  }

 private:
  EventLog& m_log;
  std::thread::id m_uiThread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_typed;
  std::deque<std::string> m_delivered;
  int m_waitingInputs = 0;
  int m_dispatches = 0;
};

// Session effects into the same log: "session-log: ", "box: title: text"; a successful login runs
// the connect script, as the main window does.
class RecordingSessionWindow final : public session::SessionWindow {
 public:
  explicit RecordingSessionWindow(EventLog& log) : m_log(log) {}
  void addLogLine(std::string_view line) override { m_log.add("session-log: " + std::string(line)); }
  void clearChat() override {}
  void appendChatLine(std::string_view, session::Rgb, session::Rgb) override {}
  void setTitle(std::string_view) override {}
  void setStatusField(int, std::string_view) override {}
  void showMessageBox(std::string_view text, std::string_view title) override {
    m_log.add("box: " + std::string(title) + ": " + std::string(text));
  }
  void setConnectionControls(bool) override {}
  void enableMainWindow(bool) override {}
  void closeWindow(int) override {}
  void runConnectScript() override { script::runConnectScript(); }

 private:
  EventLog& m_log;
};

// The engine library of this build, loaded and registered once per process before any context.
inline const EngineBinding& realEngine() {
  static const EngineBinding engine = [] {
    EngineBinding e = loadEngine(KORVANE_BIN_DIR);
    registerRuntime(e);
    return e;
  }();
  return engine;
}

inline session::SessionSettings quickSessionSettings() {
  session::SessionSettings s;
  s.sendPauseMs = 0;
  return s;
}

// A host with its own session, lists and recording windows.
struct HostRig {
  explicit HostRig(const EngineBinding& engine, config::ScriptSettings settings = {})
      : host(engine, window, session, lists, std::move(settings)) {
    session.setSessionLists(&lists);
  }

  EventLog log;
  session::ManualClock clock;
  RecordingSessionWindow sessionWindow{log};
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists{listsWindow, lists::ListsSettings{}};
  session::Session session{quickSessionSettings(), clock, sessionWindow};
  RecordingScriptWindow window{log};
  ScriptHost host;
};

// A value record that frees its string.
class Record {
 public:
  explicit Record(const EngineBinding& engine) : m_engine(engine) {}
  ~Record() { m_engine.varClear(&m_record, 0); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ValueRecord* get() { return &m_record; }
  ValueRecord m_record{};

 private:
  const EngineBinding& m_engine;
};

inline const RuntimeFunctionDescriptor* descriptorOf(std::u16string_view name) {
  for (const RuntimeFunction& f : runtimeFunctions()) {
    if (f.name == name) return f.descriptor;
  }
  ADD_FAILURE() << "no run-time function " << platform::utf16ToUtf8(name);
  return nullptr;
}

using test_support::TempDir;

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace korvane::script::testing
