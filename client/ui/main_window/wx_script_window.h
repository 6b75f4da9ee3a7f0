// The script host's window: the Script page, the log view, status field 0, the tray balloon and
// the script console.
#pragma once

#include "script/script_window.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class wxFrame;
class wxTextCtrl;
class wxWindowDisabler;

namespace korvane::ui {

// Longest console input line, in characters.
inline constexpr std::size_t kConsoleInputLimit = 4096;

class WxScriptWindow final : public script::ScriptWindow {
public:
  WxScriptWindow();
  ~WxScriptWindow() override;

  void appendScriptLine(std::string line, bool scroll) override;
  void appendLogLineNoScroll(std::string line) override;
  void setStatusField0(std::string text) override;
  bool showTrayBalloon(std::string title, std::string text) override;

  void consoleOpen(std::string title) override;
  void consolePrint(std::string text) override;
  // On the GUI thread: a nested event loop in which only the console takes input. Elsewhere: waits
  // for the line the GUI thread hands over. "" when the console closes or the program quits.
  std::string consoleInput() override;
  void consoleClose() override;

  bool onUiThread() const override;
  void dispatchWhileWaiting() override;

  // The console's frame while it is open (tests type into it).
  wxFrame *consoleFrame() const { return m_frame; }
  wxTextCtrl *consoleOutput() const { return m_output; }
  wxTextCtrl *consoleInputLine() const { return m_input; }
  // Whether a script waits for an input line.
  bool inputPending() const;
  // Answers "" to the Input calls that wait now (a quit was asked); later calls wait as usual.
  void answerWaitingInput() { answerAll(""); }

private:
  struct InputRequest;

  // GUI thread.
  void openConsole(const std::string &title, bool setTitle);
  void closeConsole();
  void printToConsole(const std::string &text);
  void submitLine();
  void updateInputState();

  // Any thread.
  void answerAll(const std::string &answer);
  std::shared_ptr<InputRequest> addRequest();

  wxFrame *m_frame = nullptr;
  wxTextCtrl *m_output = nullptr;
  wxTextCtrl *m_input = nullptr;
  std::unique_ptr<wxWindowDisabler> m_waitDisabler; // while the GUI thread waits for a lock

  mutable std::mutex m_mutex;
  std::deque<std::shared_ptr<InputRequest>> m_requests; // oldest first
  bool m_quitting = false;
  std::shared_ptr<bool> m_alive; // posted jobs check it, in case this object is gone
};

} // namespace korvane::ui
