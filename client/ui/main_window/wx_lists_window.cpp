// The lists layer's window on wx.
#include "main_window/wx_lists_window.h"

#include "layer/ui_hooks.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/database_view.h"
#include "main_window/main_window.h"
#include "main_window/report_list.h"

#include <wx/animate.h>
#include <wx/statusbr.h>

namespace korvane::ui {
namespace {

// Does nothing when there is no status bar or it has fewer fields than `field`.
void setStatus(MainWindow &w, int field, const std::string &text) {
  if (w.statusBar && field < w.statusBar->GetFieldsCount()) w.statusBar->SetStatusText(wxString::FromUTF8(text), field);
}

} // namespace

// Runs on the GUI thread through callOnUi. The job does nothing once the main window is gone.
void WxListsWindow::showBusy(bool busy) {
  callOnUi(kMainWindow, [busy] {
    MainWindow *w = mainWindow();
    if (!w) return;
    w->busy->Show(busy);
    if (busy) w->busy->Play();
    else w->busy->Stop();
  });
}

void WxListsWindow::fillPlayerView(lists::PlayerViewUpdate update) {
  callOnUi(kMainWindow, [update = std::move(update)]() mutable {
    // The Kick and Ban Player windows work on the selected row: leave it in place while they are open.
    if (isWindowOpen(kBanPlayerWindow) || isWindowOpen(kKickPlayerWindow)) return;
    MainWindow *w = mainWindow();
    if (!w) return;
    // The view is frozen while its rows are swapped, so it repaints once. setRows clears the
    // selection. When the Kick or Ban window is open, the early return above also leaves both
    // status fields unchanged.
    w->playerList->Freeze();
    w->playerList->setRows(std::move(update.rows));
    w->playerList->Thaw();
    setStatus(*w, lists::kPlayersStatusField, update.playersStatus);
    setStatus(*w, lists::kLastRefreshStatusField, update.lastRefreshStatus);
  });
}

// Unlike the player view, this is not frozen. Replacing the rows clears the ban list's selection.
void WxListsWindow::fillBanView(lists::BanViewUpdate update) {
  callOnUi(kMainWindow, [update = std::move(update)]() mutable {
    MainWindow *w = mainWindow();
    if (!w) return;
    w->banList->setRows(std::move(update.rows));
    setStatus(*w, lists::kBansStatusField, update.bansStatus);
  });
}

void WxListsWindow::fillMissionView(std::vector<std::string> missions) {
  callOnUi(kMainWindow, [missions = std::move(missions)] {
    MainWindow *w = mainWindow();
    if (!w) return;
    std::vector<lists::ListRow> rows;
    rows.reserve(missions.size());
    // Each mission becomes a one-column row with no row or first-cell colour.
    for (const std::string &m : missions) rows.push_back(lists::ListRow{{m}, {}, {}});
    w->missionList->setRows(std::move(rows));
  });
}

void WxListsWindow::fillAdminView(std::vector<lists::ListRow> rows) {
  callOnUi(kMainWindow, [rows = std::move(rows)]() mutable {
    if (MainWindow *w = mainWindow()) w->adminList->setRows(std::move(rows));
  });
}

// Only the first row whose first cell equals `guidOrIp` exactly is removed. Nothing happens when
// no row matches.
void WxListsWindow::removeBanRow(std::string guidOrIp) {
  callOnUi(kMainWindow, [guidOrIp = std::move(guidOrIp)] {
    MainWindow *w = mainWindow();
    if (!w) return;
    for (int r = 0; r < w->banList->rowCount(); ++r) {
      if (w->banList->cellText(r, 0) == guidOrIp) {
        w->banList->removeRow(r);
        return;
      }
    }
  });
}

void WxListsWindow::addDatabaseRow(std::vector<std::string> columns) {
  callOnUi(kMainWindow, [columns = std::move(columns)]() mutable { databaseRecordAdded(std::move(columns)); });
}

void WxListsWindow::clearListViews() {
  callOnUi(kMainWindow, [] {
    MainWindow *w = mainWindow();
    if (!w) return;
    // Clears the four report lists only; the database view is left as it is.
    for (ReportList *list : {w->playerList, w->banList, w->missionList, w->adminList}) list->clearRows();
  });
}

std::optional<std::string> WxListsWindow::askText(std::string title, std::string prompt) {
  // Empty initial text, with the prompt attached to the main window. This is called directly, not
  // posted, so it must be called from the GUI thread.
  return textPrompt(TextPromptRequest{std::move(title), std::move(prompt), "", kMainWindow});
}

void WxListsWindow::removeSelectedPlayerRow() {
  // selectedRow gives -1 when nothing is selected, and removeRow ignores -1, so nothing is removed
  // then. This acts at once and is not posted.
  if (MainWindow *w = mainWindow()) w->playerList->removeRow(w->playerList->selectedRow());
}

void WxListsWindow::closeBanPlayerWindow() {
  // Input goes back to the main window before the Ban Player window is closed.
  enableWindow(kMainWindow, true);
  closeWindow(kBanPlayerWindow);
}

void WxListsWindow::disableBanButton() {
  // gadget gives null when the window or button no longer exists, and nothing is disabled then.
  if (wxWindow *button = gadget(kBanPlayerWindow, kBanPlayerButton)) button->Disable();
}

void WxListsWindow::closeKickPlayerWindow() {
  enableWindow(kMainWindow, true);
  closeWindow(kKickPlayerWindow);
}

void WxListsWindow::disableKickButton() {
  if (wxWindow *button = gadget(kKickPlayerWindow, kKickButton)) button->Disable();
}

} // namespace korvane::ui
