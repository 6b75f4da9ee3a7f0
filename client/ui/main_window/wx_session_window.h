// The console session's window: what the session does to window 0, from any thread.
#pragma once

#include "session/session_window.h"

#include <functional>

namespace korvane::ui {

// Calls from the GUI thread act at once; calls from other threads post one job each, with their
// arguments copied, and never wait.
class WxSessionWindow final : public session::SessionWindow {
public:
  void addLogLine(std::string_view line) override;
  void clearChat() override;
  void appendChatLine(std::string_view line, session::Rgb back, session::Rgb fore) override;
  void setTitle(std::string_view title) override;
  void setStatusField(int field, std::string_view text) override;
  void showMessageBox(std::string_view text, std::string_view title) override;
  void setConnectionControls(bool connected) override;
  void enableMainWindow(bool enable) override;
  void closeWindow(int windowNumber) override;
  // Calls runConnectScriptHook on the calling thread (never posted): the connect script runs in
  // the thread that connected.
  void runConnectScript() override;
  // On the GUI thread: paints and answers the desktop; input, timers and posted jobs wait.
  void loginWaiting() override;

  // Set by the start-up area to the script host's connect-script run.
  std::function<void()> runConnectScriptHook;
};

} // namespace korvane::ui
