// The saved-servers toolbar and band on wx.
#include "wx_saved_servers_view.h"

#include "dispatch.h"
#include "main_window.h"
#include "main_window_utils.h"
#include "tool_row.h"
#include "ui_ids.h"
#include "ui_jobs.h"

namespace korvane::ui {

// Button numbers start at kFirstServerButton and count down.
WxSavedServersView::WxSavedServersView() : m_nextButton(kFirstServerButton) {}

int32_t WxSavedServersView::insertServerButton(const std::string &text) {
  // Each new button takes the next lower number until kLowestServerButton, which is then given to
  // every later button. The number is returned even when no main window exists.
  const int32_t number = m_nextButton > kLowestServerButton ? m_nextButton-- : kLowestServerButton;
  if (MainWindow *w = mainWindow()) w->serversToolbar->addButton(number, text);
  return number;
}

void WxSavedServersView::changeServerButton(int32_t button, const std::string &text) {
  if (MainWindow *w = mainWindow()) w->serversToolbar->changeButton(button, text);
}

void WxSavedServersView::removeServerButton(size_t index) {
  if (MainWindow *w = mainWindow()) w->serversToolbar->removeButtonAt(index);
}

void WxSavedServersView::showServersBand(bool show) { ui::showServersBand(show); }

// --- Server Manager: filled in with window 4 (the Server Manager's author). ---
void WxSavedServersView::fillServerManagerList(const std::vector<std::string> &) {}
// The Server Manager list methods do nothing.
void WxSavedServersView::selectServerManagerItem(size_t) {}
void WxSavedServersView::setServerManagerItemText(size_t, const std::string &) {}

// Hands post a job for the Server Manager window that dispatches a left click on its list as a
// Control event, so the selection handling runs from that job rather than inside this call.
void WxSavedServersView::postServerManagerSelection() {
  post(kServerManagerWindow, [] {
    dispatch(UiEvent{EventKind::Control, kServerManagerWindow, kServerManagerList, kLeftClick});
  });
}

} // namespace korvane::ui
