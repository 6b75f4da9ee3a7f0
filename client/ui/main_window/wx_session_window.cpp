// The console session's window on wx.
#include "main_window/wx_session_window.h"

#include "layer/ui_hooks.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"

#include <wx/evtloop.h>
#include <wx/statusbr.h>
#include <wx/thread.h>

#include <string>

namespace korvane::ui {

// The view is copied into a std::string owned by the job, because the caller's storage may be gone
// by the time a posted job runs on the GUI thread.
void WxSessionWindow::addLogLine(std::string_view line) {
  callOnUi(kMainWindow, [text = std::string(line)] { appendLogLine(text); });
}

void WxSessionWindow::clearChat() {
  callOnUi(kMainWindow, [] {
    // Window 0 or its chat view may already be gone when the job runs, for example during the quit
    // sequence, so the pointer is checked inside the job and the call is then dropped.
    if (MainWindow *w = mainWindow(); w && w->chatView) w->chatView->clear();
  });
}

void WxSessionWindow::appendChatLine(std::string_view line, session::Rgb back, session::Rgb fore) {
  callOnUi(kMainWindow, [text = std::string(line), back, fore] {
    if (MainWindow *w = mainWindow(); w && w->chatView) w->chatView->appendLine(text, back, fore);
  });
}

void WxSessionWindow::setTitle(std::string_view title) {
  callOnUi(kMainWindow, [text = std::string(title)] {
    if (MainWindow *w = mainWindow()) w->frame->SetTitle(wxString::FromUTF8(text));
  });
}

void WxSessionWindow::setStatusField(int field, std::string_view text) {
  callOnUi(kMainWindow, [field, value = std::string(text)] {
    MainWindow *w = mainWindow();
    // An index outside the status bar's fields is ignored. On a bar with 3 fields, field 3 or -1
    // changes nothing.
    if (w && w->statusBar && field >= 0 && field < w->statusBar->GetFieldsCount()) {
      w->statusBar->SetStatusText(wxString::FromUTF8(value), field);
    }
  });
}

void WxSessionWindow::showMessageBox(std::string_view text, std::string_view title) {
  callOnUi(kMainWindow, [text = std::string(text), title = std::string(title)] {
    messageBox(MessageBoxRequest{text, title, MessageIcon::None, MessageButtons::Ok, kMainWindow});
  });
}

void WxSessionWindow::setConnectionControls(bool connected) {
  // The window layer's function of the same name receives the negation, so connected=true calls it
  // with false.
  callOnUi(kMainWindow, [connected] { ui::setConnectionControls(!connected); });
}

void WxSessionWindow::enableMainWindow(bool enable) {
  callOnUi(kMainWindow, [enable] { enableWindow(kMainWindow, enable); });
}

void WxSessionWindow::closeWindow(int windowNumber) {
  callOnUi(windowNumber, [windowNumber] { ui::closeWindow(windowNumber); });
}

void WxSessionWindow::runConnectScript() {
  // Before the hook is assigned, the call does nothing.
  if (runConnectScriptHook) runConnectScriptHook();
}

void WxSessionWindow::loginWaiting() {
  // Only the GUI thread may pump wx's event loop, so calls from other threads return at once.
  if (!wxThread::IsMain()) return;
  if (wxEventLoopBase *active = wxEventLoopBase::GetActive()) {
    active->YieldFor(wxEVT_CATEGORY_UI);
  } else {
    // During start-up no loop is active yet, so a temporary one is activated for the yield. The
    // activator restores the previous state when the block ends.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    loop.YieldFor(wxEVT_CATEGORY_UI);
  }
}

} // namespace korvane::ui
