// The running program's state as the handlers of windows 0 and 7 and the menu and close tables see
// it. One exists from start-up to the end of the quit sequence. GUI thread only.
#pragma once

#include "app/app_core.h"
#include "app/menu_commands.h"
#include "main_window/wx_lists_window.h"
#include "main_window/wx_script_window.h"
#include "main_window/wx_session_window.h"
#include "program/application.h"
#include "program/wx_app_ui.h"
#include "program/wx_saved_servers_view.h"

#include <atomic>
#include <memory>
#include <string>

namespace korvane::ui {

// The session's window, noting when a reconnect waits: window 0 stays disabled meanwhile.
class ProgramSessionWindow final : public session::SessionWindow {
public:
  void addLogLine(std::string_view line) override { m_window.addLogLine(line); }
  void clearChat() override { m_window.clearChat(); }
  void appendChatLine(std::string_view line, session::Rgb back, session::Rgb fore) override {
    m_window.appendChatLine(line, back, fore);
  }
  void setTitle(std::string_view title) override { m_window.setTitle(title); }
  void setStatusField(int field, std::string_view text) override { m_window.setStatusField(field, text); }
  void showMessageBox(std::string_view text, std::string_view title) override { m_window.showMessageBox(text, title); }
  void setConnectionControls(bool connected) override { m_window.setConnectionControls(connected); }
  // Only a reconnect disables window 0, until it enables it again.
  void enableMainWindow(bool enable) override {
    m_reconnectWaiting = !enable;
    m_window.enableMainWindow(enable);
  }
  void closeWindow(int windowNumber) override { m_window.closeWindow(windowNumber); }
  void runConnectScript() override { m_window.runConnectScript(); }
  void loginWaiting() override { m_window.loginWaiting(); }

  bool reconnectWaiting() const { return m_reconnectWaiting; }
  WxSessionWindow &inner() { return m_window; }

private:
  WxSessionWindow m_window;
  std::atomic<bool> m_reconnectWaiting{false};
};

struct Program {
  ApplicationOptions options;
  std::string screenshotPath;  // "--screenshot FILE"
  std::vector<std::string> connectArgs;
  bool soundOn = false;
  bool databaseOn = false;
  bool quitRequested = false;

  ProgramSessionWindow sessionWindow;
  WxListsWindow listsWindow;
  WxSavedServersView savedServersView;
  std::unique_ptr<WxScriptWindow> scriptWindow;
  std::unique_ptr<session::SystemClock> systemClock;
  std::unique_ptr<app::AppCore> core;
  WxAppUi appUi;
  WxSelectedRows selectedRows;
  std::unique_ptr<app::MenuCommands> commands;
};

// The running program; null before start-up and after the quit sequence.
Program *program();

// Whether window `number` may be enabled now: window 0 not while a window 1 to 8 is open or a
// reconnect waits.
bool mayEnableWindow(int number);

// Dispatch tables of this area.
std::span<const DispatchRow> mainWindowControlRows();
std::span<const DispatchRow> menuRows();
std::span<const DispatchRow> closeRows();
std::span<const DispatchRow> firstRunRows();
// The observers and bindings of window 0 that go with its rows (after it is built).
void bindMainWindowExtras();

// While it lives, window 0's close box quits also while a script's Input has disabled the window.
class CloseBoxDuringInput {
public:
  CloseBoxDuringInput();
  ~CloseBoxDuringInput();
  CloseBoxDuringInput(const CloseBoxDuringInput &) = delete;
  CloseBoxDuringInput &operator=(const CloseBoxDuringInput &) = delete;

private:
  unsigned m_signal = 0;
  unsigned long m_hook = 0;
};

} // namespace korvane::ui
