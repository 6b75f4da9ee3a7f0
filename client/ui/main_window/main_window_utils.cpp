// Routines on the main window's views and controls.
#include "main_window/main_window_utils.h"

#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/ban_search.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/report_list.h"
#include "main_window/tool_row.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include <atomic>
#include <memory>

namespace korvane::ui {
namespace {

// A missing checkbox counts as unchecked.
bool autoscrollOn(const MainWindow &w) { return w.autoscroll && w.autoscroll->GetValue(); }

} // namespace

void appendLogLine(const std::string &line) {
  if (MainWindow *w = mainWindow()) w->logView->appendLine(line, autoscrollOn(*w));
}

void appendLogLineNoScroll(const std::string &line) {
  if (MainWindow *w = mainWindow()) w->logView->appendLine(line, false);
}

// Scrolls only when the caller asks and Autoscroll is checked.
void appendScriptLine(const std::string &line, bool scroll) {
  if (MainWindow *w = mainWindow()) w->scriptView->appendLine(line, scroll && autoscrollOn(*w));
}

void setConnectionControls(bool disabled) {
  MainWindow *w = mainWindow();
  if (!w) return;
  // These six are toggled together, and each must be non-null.
  for (wxWindow *control : {w->loadButton, static_cast<wxWindow *>(w->banList), static_cast<wxWindow *>(w->missionList),
                            static_cast<wxWindow *>(w->adminList), static_cast<wxWindow *>(w->commandBox),
                            static_cast<wxWindow *>(w->banSearchField)}) {
    control->Enable(!disabled);
  }
  if (disabled) {
    w->banSearchText->Disable();
    w->findNext->Disable();
  } else {
    // On connect the search text needs a chosen column (selection above 0, since entry 0 maps to
    // no column) and Find Next also needs text; selection 0 leaves both disabled even while
    // connected.
    const bool columnChosen = w->banSearchField->GetSelection() > 0;
    w->banSearchText->Enable(columnChosen);
    w->findNext->Enable(columnChosen && !w->banSearchText->IsEmpty());
  }
  for (int item : {kMenuReassign, kMenuRestart, kMenuShutdown, kMenuSetMaxPing, kMenuRefresh, kMenuAddBan, kMenuLock,
                   kMenuUnlock, kMenuReloadBans, kMenuLoadScripts, kMenuLoadEvents}) {
    enableMenuItem(item, !disabled);
  }
}

void findInBanList() {
  MainWindow *w = mainWindow();
  if (!w) return;
  ReportList &list = *w->banList;
  // Gets the row count, a cell reader over the list, the selected row, the column (field selection
  // minus 1, so entry 0 gives -1) and the search text as UTF-8.
  const BanSearchResult result = ui::findInBanList(
      list.rowCount(), [&list](int row, int column) { return list.cellText(row, column); }, list.selectedRow(),
      w->banSearchField->GetSelection() - 1, w->banSearchText->GetValue().utf8_string());
  switch (result.outcome) {
  case BanSearchResult::Outcome::Found: list.selectRow(result.row); break;
  case BanSearchResult::Outcome::NotFound:
    // No match: white text on a red background until resetBanSearchColours; NoColumn changes
    // nothing.
    w->banSearchText->SetBackgroundColour(wxColour(255, 0, 0));
    w->banSearchText->SetForegroundColour(wxColour(255, 255, 255));
    w->banSearchText->Refresh();
    break;
  case BanSearchResult::Outcome::NoColumn: break;
  }
}

void resetBanSearchColours() {
  MainWindow *w = mainWindow();
  if (!w) return;
  w->banSearchText->SetBackgroundColour(wxNullColour);
  w->banSearchText->SetForegroundColour(wxNullColour);
  w->banSearchText->Refresh();
}

void showServersBand(bool show) {
  MainWindow *w = mainWindow();
  if (!w || !w->serversToolbar) return;
  w->serversToolbar->Show(show);
  // Dropping the cached best size makes rebarHeight see the shown or hidden row before the
  // re-layout.
  w->rebar->InvalidateBestSize();
  w->rebar->Layout();
  layoutMainWindow();
}

namespace {

// Atomic because showTrayBalloon reads it on any thread while noteTrayIcon writes it.
std::atomic<bool> g_trayIconShown{false};

} // namespace

void noteTrayIcon(bool shown) { g_trayIconShown.store(shown); }

bool showTrayBalloon(const std::string &title, const std::string &text) {
  if (!g_trayIconShown.load()) return false;
  // Both strings are cut on the caller's thread and moved into the job by value; the job checks
  // window 0 and its tray icon again, since either can be gone by the time it runs.
  post(kMainWindow, [title = cutCodePoints(title, kBalloonTitleLimit), text = cutCodePoints(text, kBalloonTextLimit)] {
    MainWindow *w = mainWindow();
    if (!w || !w->trayIcon) return;
    // Replacing the pointer destroys the previous balloon object.
    w->balloon = std::make_unique<wxNotificationMessage>(wxString::FromUTF8(title), wxString::FromUTF8(text), w->frame,
                                                         wxICON_INFORMATION);
    w->balloon->Show(wxNotificationMessage::Timeout_Auto);
  });
  // True means posted, not that the balloon was shown.
  return true;
}

} // namespace korvane::ui
