// The saved-servers toolbar and band on wx.
#include "program/wx_saved_servers_view.h"

#include "dialogs/server_manager_dialog.h"
#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"
#include "main_window/tool_row.h"

namespace korvane::ui {

WxSavedServersView::WxSavedServersView() : m_nextButton(kFirstServerButton) {}

int32_t WxSavedServersView::insertServerButton(const std::string &text) {
  // Post-decrement: the first call returns kFirstServerButton and the next one kFirstServerButton
  // - 1. Once m_nextButton reaches kLowestServerButton, every later button gets
  // kLowestServerButton. The counter moves, and the number is returned, even while window 0 is not
  // open.
  const int32_t number = m_nextButton > kLowestServerButton ? m_nextButton-- : kLowestServerButton;
  if (MainWindow *w = mainWindow()) w->serversToolbar->addButton(number, text);
  return number;
}

void WxSavedServersView::changeServerButton(int32_t button, const std::string &text) {
  if (MainWindow *w = mainWindow()) w->serversToolbar->changeButton(button, text);
}

// By position on the toolbar, not by button number.
void WxSavedServersView::removeServerButton(size_t index) {
  if (MainWindow *w = mainWindow()) w->serversToolbar->removeButtonAt(index);
}

void WxSavedServersView::showServersBand(bool show) { ui::showServersBand(show); }

// --- The Server Manager's list (window 4), when it is open. ---
void WxSavedServersView::fillServerManagerList(const std::vector<std::string> &descriptions) {
  dialogs::fillServerManagerList(descriptions);
}
void WxSavedServersView::selectServerManagerItem(size_t index) { dialogs::selectServerManagerItem(index); }
void WxSavedServersView::setServerManagerItemText(size_t index, const std::string &text) {
  dialogs::setServerManagerItemText(index, text);
}

void WxSavedServersView::postServerManagerSelection() {
  // Posted rather than dispatched at once, so the simulated left click on list 45 runs from the
  // event loop after the current code returns.
  post(kServerManagerWindow, [] {
    dispatch(UiEvent{EventKind::Control, kServerManagerWindow, kServerManagerList, kLeftClick});
  });
}

} // namespace korvane::ui
