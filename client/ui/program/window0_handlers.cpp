// Window 0's control events: the lists' popup menus, the database search, the bans page's
// buttons and search, the hosting banners, the log and chat views' popups, and the page switches
// that ask the server for the missions and the admins.
#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"
#include "main_window/report_list.h"
#include "platform/link_opener.h"
#include "program/program.h"
#include "resources/web_addresses.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stc/stc.h>

namespace korvane::ui {

namespace {

constexpr int kMissionsTab = 2; // upper tab bar
constexpr int kAdminsTab = 2;   // lower tab bar

// A right click on a list with a row selected shows the list's popup menu at the mouse.
void showListPopup(const UiEvent &event) {
  struct ListPopup {
    int list;
    int popup;
  };
  constexpr ListPopup kPopups[] = {{kPlayerList, kPlayerPopup},
                                   {kBanList, kBanPopup},
                                   {kDatabaseList, kDatabasePopup},
                                   {kMissionList, kMissionPopup},
                                   {kAdminList, kAdminPopup}};
  if (event.subkind != kRightClick) return;
  auto *list = gadgetAs<ReportList>(kMainWindow, event.number);
  if (!list || list->selectedRow() < 0) return;
  for (const ListPopup &p : kPopups) {
    if (p.list == event.number) showPopup(p.popup, kMainWindow);
  }
}

void searchDatabase(const UiEvent &) {
  MainWindow *w = mainWindow();
  Program *p = program();
  if (!w || !p) return;
  p->commands->searchDatabase(w->databaseSearchField->GetSelection(), w->databaseSearchText->GetValue().utf8_string(),
                              w->exactMatch->GetValue());
}

void loadBans(const UiEvent &) {
  if (Program *p = program()) p->core->queue().queue(lists::ActionCode::RequestBans);
}

// "Find Next" exactly while there is a text to find.
void banSearchTextChanged(const UiEvent &) {
  MainWindow *w = mainWindow();
  if (!w) return;
  resetBanSearchColours();
  w->findNext->Enable(!w->banSearchText->IsEmpty());
}

// "Search in" at index 0 names no column: no search.
void banSearchFieldChanged(const UiEvent &event) {
  MainWindow *w = mainWindow();
  if (!w) return;
  resetBanSearchColours();
  if (w->banSearchField->GetSelection() <= 0) {
    w->banSearchText->Disable();
    w->findNext->Disable();
    return;
  }
  w->banSearchText->Enable();
  banSearchTextChanged(event);
}

void findNext(const UiEvent &) { findInBanList(); }

void openHostingOffer(const UiEvent &event) {
  if (event.subkind != kLeftClick) return;
  switch (event.number) {
  case kArmaReforgerBanner: platform::openLink(web::kHostingArmaReforger); break;
  case kDayzBanner: platform::openLink(web::kHostingDayZStandalone); break;
  case kArma3Banner: platform::openLink(web::kHostingArma3); break;
  default: break;
  }
}

// The raw right button on the log view: the copy popup while text is selected.
void logViewRightDown(const UiEvent &) {
  MainWindow *w = mainWindow();
  if (!w) return;
  long from = 0;
  long to = 0;
  w->logView->GetSelection(&from, &to);
  if (from != to) showPopup(kLogPopup, kMainWindow);
}

// A right click on the chat view: its copy popup while text is selected.
void chatViewRightClick(const UiEvent &) {
  MainWindow *w = mainWindow();
  if (w && w->chatView && !w->chatView->selectedText().empty()) showPopup(kChatPopup, kMainWindow);
}

// Typing in the command box, the "Search for" list and "Autoscroll" act only when they are read.
void nothingToDo(const UiEvent &) {}

const DispatchRow kRows[] = {
    {EventKind::Control, kMainWindow, kCommandBox, nothingToDo},
    {EventKind::Control, kMainWindow, kDatabaseSearchField, nothingToDo},
    {EventKind::Control, kMainWindow, kAutoscroll, nothingToDo},
    {EventKind::Control, kMainWindow, kPlayerList, showListPopup},
    {EventKind::Control, kMainWindow, kBanList, showListPopup},
    {EventKind::Control, kMainWindow, kDatabaseList, showListPopup},
    {EventKind::Control, kMainWindow, kMissionList, showListPopup},
    {EventKind::Control, kMainWindow, kAdminList, showListPopup},
    {EventKind::Control, kMainWindow, kDatabaseSearchText, searchDatabase},
    {EventKind::Control, kMainWindow, kExactMatch, searchDatabase},
    {EventKind::Control, kMainWindow, kLoadBansButton, loadBans},
    {EventKind::Control, kMainWindow, kBanSearchField, banSearchFieldChanged},
    {EventKind::Control, kMainWindow, kBanSearchText, banSearchTextChanged},
    {EventKind::Control, kMainWindow, kFindNext, findNext},
    {EventKind::Control, kMainWindow, kArmaReforgerBanner, openHostingOffer},
    {EventKind::Control, kMainWindow, kDayzBanner, openHostingOffer},
    {EventKind::Control, kMainWindow, kArma3Banner, openHostingOffer},
    {EventKind::Control, kMainWindow, kChatView, chatViewRightClick},
    {EventKind::RightButtonDown, kMainWindow, kLogView, logViewRightDown},
};

// Switching to the missions or admins page asks the server for that list while connected.
void onPageSwitch(int tabBar, int index) {
  Program *p = program();
  if (!p || !p->core->session().connected()) return;
  if (tabBar == kUpperTabBar && index == kMissionsTab) p->core->queue().queue(lists::ActionCode::RequestMissions);
  if (tabBar == kLowerTabBar && index == kAdminsTab) p->core->queue().queue(lists::ActionCode::RequestAdmins);
}

// After every control event of window 0: with the database on, its search text is usable exactly
// while "Search for" names a column.
void afterControlEvent(const UiEvent &event) {
  if (event.kind != EventKind::Control || event.window != kMainWindow) return;
  Program *p = program();
  MainWindow *w = mainWindow();
  if (!p || !w || !p->databaseOn) return;
  w->databaseSearchText->Enable(w->databaseSearchField->GetSelection() != 0);
}

} // namespace

std::span<const DispatchRow> mainWindowControlRows() { return kRows; }

void bindMainWindowExtras() {
  setPageSwitchHook(onPageSwitch);
  addDispatchObserver(DispatchPhase::After, afterControlEvent);
  MainWindow *w = mainWindow();
  if (w && w->chatView) {
    w->chatView->control()->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent &) {
      dispatch(UiEvent{EventKind::Control, kMainWindow, kChatView, kRightClick});
    });
  }
}

} // namespace korvane::ui
