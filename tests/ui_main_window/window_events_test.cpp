// Real wx events of window 0 reach dispatch with the right key; windows open owned and close;
// the tab bars, shortcuts and the update notice act as their rows say.
#include "gui_test_support.h"

#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/report_list.h"
#include "main_window/tool_row.h"
#include "tab_bar/tab_bar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>

#include <gtk/gtk.h>

namespace korvane::ui::testing {
namespace {

// Copies every event except Size ones and keeps their order, so the comparison below checks only
// the events this test sent, in the order it sent them.
std::vector<UiEvent> withoutSizeEvents(const std::vector<UiEvent> &events) {
  std::vector<UiEvent> out;
  for (const UiEvent &e : events) {
    if (e.kind != EventKind::Size) out.push_back(e);
  }
  return out;
}

// ASSERT_NE leaves only this helper on a null target, and the test goes on to report the missing
// events. The event object is set to the target so handlers that read it see the gadget itself.
// ProcessWindowEvent runs the target's handlers at once, not through the queue.
void send(wxWindow *target, wxEvent &event) {
  ASSERT_NE(target, nullptr);
  event.SetEventObject(target);
  target->ProcessWindowEvent(event);
}

// Finds gadget number in window 0 and gives the event the id wxIdOf(number), so the event reaches
// dispatch under the number the expected list names.
void sendCommand(int number, wxEventType type) {
  wxWindow *target = gadget(kMainWindow, number);
  wxCommandEvent event(type, wxIdOf(number));
  send(target, event);
}

// Works like sendCommand but builds a wxListEvent, so handlers bound to list event types receive
// it.
void sendList(int number, wxEventType type) {
  wxWindow *target = gadget(kMainWindow, number);
  wxListEvent event(type, wxIdOf(number));
  send(target, event);
}

// Every route from a wx event to dispatch is checked in one ordered list: commands, list events,
// toolbar and menu-bar items, and mouse events.
TEST_F(MainWindowTest, GadgetEventsReachDispatchWithTheirKeys) {
  Build b;
  b.settings = testSettings();
  // One saved server, so the servers toolbar has a button at index 0 for the server button event
  // below.
  b.servers = 1;
  MainWindow &w = build(b);

  // The click kind comes from the event type: button, checkbox, choice and list selection give
  // kLeftClick, text gives kChange, list right click kRightClick, and list activation
  // kLeftDoubleClick.
  sendCommand(kFindNext, wxEVT_BUTTON);
  sendCommand(kAutoscroll, wxEVT_CHECKBOX);
  sendCommand(kBanSearchField, wxEVT_CHOICE);
  sendCommand(kBanSearchText, wxEVT_TEXT);
  sendList(kPlayerList, wxEVT_LIST_ITEM_RIGHT_CLICK);
  sendList(kDatabaseList, wxEVT_LIST_ITEM_ACTIVATED);
  sendList(kBanList, wxEVT_LIST_ITEM_SELECTED);
  // Tool buttons are menu items: the donation button and the saved server's button.
  wxCommandEvent donate(wxEVT_BUTTON, w.mainToolbar->buttonAt(0)->GetId());
  // The donation tool button arrives as Menu kMenuDonate, and the first saved server's button as
  // Menu kFirstServerButton.
  send(w.mainToolbar->buttonAt(0), donate);
  wxCommandEvent server(wxEVT_BUTTON, w.serversToolbar->buttonAt(0)->GetId());
  send(w.serversToolbar->buttonAt(0), server);
  // A menu bar item.
  wxCommandEvent refresh(wxEVT_MENU, wxIdOf(kMenuRefresh));
  // Sent to the frame with the menu id, as a chosen menu-bar item arrives.
  send(w.frame, refresh);
  // Mouse on the log view and on a banner.
  wxMouseEvent right(wxEVT_RIGHT_DOWN);
  // A right press on the log view becomes its own RightButtonDown kind rather than a Control
  // event.
  send(w.logView, right);
  wxMouseEvent up(wxEVT_LEFT_UP);
  // Releasing the left button over the banner counts as a Control left click.
  send(gadget(kMainWindow, kDayzBanner), up);
  // Writing to a read-only view is no user event.
  w.logView->appendLine("a line", true);

  // Each entry is kind, window, number, then detail; Menu events carry 0 as detail. The order
  // matches the sends above.
  const std::vector<UiEvent> expected = {
      {EventKind::Control, 0, kFindNext, kLeftClick},
      {EventKind::Control, 0, kAutoscroll, kLeftClick},
      {EventKind::Control, 0, kBanSearchField, kLeftClick},
      {EventKind::Control, 0, kBanSearchText, kChange},
      {EventKind::Control, 0, kPlayerList, kRightClick},
      {EventKind::Control, 0, kDatabaseList, kLeftDoubleClick},
      {EventKind::Control, 0, kBanList, kLeftClick},
      {EventKind::Menu, 0, kMenuDonate, 0},
      {EventKind::Menu, 0, kFirstServerButton, 0},
      {EventKind::Menu, 0, kMenuRefresh, 0},
      {EventKind::RightButtonDown, 0, kLogView, kRightClick},
      {EventKind::Control, 0, kDayzBanner, kLeftClick},
  };
  // m_dispatched is the fixture's record of every event that reached dispatch.
  EXPECT_EQ(withoutSizeEvents(m_dispatched), expected);
}

// Kept at file scope because the dispatch rows name recordMenu itself. Each test that uses it
// clears it first, since it outlives single tests.
std::vector<int> g_menus;
void recordMenu(const UiEvent &e) { g_menus.push_back(e.number); }

TEST_F(MainWindowTest, ShortcutsSendOneMenuEventPerPressWhateverTheItemState) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // One row for every Menu event of window 0, whatever its number, because of kAnyNumber.
  const DispatchRow rows[] = {{EventKind::Menu, kMainWindow, kAnyNumber, recordMenu}};
  registerDispatchRows(rows);
  g_menus.clear();
  // Refresh starts disabled, so the first F5 shows that a shortcut still sends its menu event for
  // a disabled item.
  ASSERT_FALSE(menuItemEnabled(kMenuRefresh)); // disabled while not connected

  // Through GTK's key handling, as keys typed on the keyboard arrive.
  w.logView->Show();
  // Keys go to the focused window, so the log view is shown, focused and settled before the first
  // key press.
  w.logView->SetFocus();
  settle();
  pressKey(*w.frame, GDK_KEY_F5);
  settle();
  // Return arrives as the menu number kMenuReturn.
  pressKey(*w.frame, GDK_KEY_Return);
  settle();
  // Exactly one entry per press: a key must not arrive twice, once as a shortcut and once as an
  // item.
  EXPECT_EQ(g_menus, (std::vector<int>{kMenuRefresh, kMenuReturn}));

  // And once the item is enabled, still one event per press.
  g_menus.clear();
  // The same F5 with the item now enabled must still give one event, not two.
  enableMenuItem(kMenuRefresh, true);
  pressKey(*w.frame, GDK_KEY_F5);
  settle();
  EXPECT_EQ(g_menus, (std::vector<int>{kMenuRefresh}));
}

TEST_F(MainWindowTest, PopupsShowThroughTheHookAndSendTheChosenItem) {
  build(Build{testSettings(), 0, false, {}});
  const DispatchRow rows[] = {{EventKind::Menu, kMainWindow, kAnyNumber, recordMenu}};
  registerDispatchRows(rows);
  g_menus.clear();
  // The popup hook answers with this item, as if the user had picked it.
  m_hooks.popupAnswer = kMenuPlayerCopyGuid;
  // Showing is posted. The hook's record stays empty until the loop runs, as checked next.
  showPopup(kPlayerPopup, kMainWindow);
  // Shown once the caller has returned to the event loop.
  EXPECT_TRUE(m_hooks.popups.empty());
  settle();
  // -1 makes the hook report a dismissed popup, which sends no menu event.
  m_hooks.popupAnswer = -1; // dismissed
  showPopup(kLogPopup, kMainWindow);
  settle();
  ASSERT_EQ(m_hooks.popups.size(), 2u);
  EXPECT_EQ(m_hooks.popups[0].popup, kPlayerPopup);
  EXPECT_EQ(m_hooks.popups[1].popup, kLogPopup);
  // Only the first popup's choice reached dispatch. The dismissed one added nothing.
  EXPECT_EQ(g_menus, (std::vector<int>{kMenuPlayerCopyGuid}));
  ASSERT_NE(popupMenu(kPlayerPopup), nullptr);
  EXPECT_EQ(popupMenu(kPlayerPopup)->GetMenuItemCount(), 11u);
  // Item texts read back without their markup.
  EXPECT_EQ(plainText(kMenuPlayerCopyGuid), "Copy GUID");
  // Markup is stripped, but the text after '$' stays part of the plain item text.
  EXPECT_EQ(plainText(kMenuServerManager), "Server Manager...$Ctrl+F");
}

TEST_F(MainWindowTest, TabBarsShowTheSelectedPageAfterTheSwitchHook) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  std::vector<std::pair<int, int>> hookCalls;
  // The hook records each bar and index and checks that the lower page is still hidden while the
  // hook runs.
  setPageSwitchHook([&](int bar, int index) {
    // The hook runs before the page is shown.
    hookCalls.push_back({bar, index});
    EXPECT_FALSE(bar == kLowerTabBar && mainWindow()->lowerView(index)->IsShown());
  });
  struct Case {
    int bar, index;
  } cases[] = {{kUpperTabBar, 1}, {kUpperTabBar, 3}, {kLowerTabBar, 2}, {kLowerTabBar, 0}, {kLowerTabBar, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.bar) + " tab " + std::to_string(c.index));
    TabBar *bar = c.bar == kUpperTabBar ? w.upperTabs : w.lowerTabs;
    // selectTab moves the bar itself. The change event is then sent by hand, with the new index in
    // its int, as the bar's own click would send it.
    bar->selectTab(c.index);
    wxCommandEvent changed(EVT_TAB_BAR_CHANGED, wxIdOf(c.bar));
    changed.SetInt(c.index);
    send(bar, changed);
    if (c.bar == kUpperTabBar) {
      // The upper bar has 4 pages and the lower 5. After each switch exactly the selected one is
      // shown.
      for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(w.upperPage(tab)->IsShown(), tab == c.index) << tab;
    } else {
      for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(w.lowerView(tab)->IsShown(), tab == c.index) << tab;
    }
  }
  // One hook call per case, so no switch ran the hook twice or skipped it.
  EXPECT_EQ(hookCalls.size(), 5u);
  // The hook is cleared so it does not run in later tests.
  setPageSwitchHook(nullptr);
  screenshot(*w.frame, "main_chat_page_empty");
}

TEST_F(MainWindowTest, OpenedWindowIsOwnedAndClosingEnablesTheOwner) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  auto *dialog = new wxDialog(w.frame, wxID_ANY, "Quick Connect", wxDefaultPosition, wxSize(300, 160));
  // Registering the dialog under kQuickConnectWindow with window 0 as owner disables the owner, as
  // the checks below show.
  openWindow(kQuickConnectWindow, dialog, kMainWindow);
  settle();
  EXPECT_TRUE(isWindowOpen(kQuickConnectWindow));
  EXPECT_FALSE(w.frame->IsEnabled());
  const wxRect owner = w.frame->GetScreenRect();
  const wxRect child = dialog->GetScreenRect();
  // The dialog is centred on its owner: within 2 pixels across, and within 30 pixels up and down.
  EXPECT_NEAR(child.x + child.width / 2, owner.x + owner.width / 2, 2);
  EXPECT_NEAR(child.y + child.height / 2, owner.y + owner.height / 2, 30);

  // A job for the window runs while it is open and is dropped once it has closed.
  int ran = 0;
  // A job posted to a window id runs only while that window is open.
  post(kQuickConnectWindow, [&] { ++ran; });
  settle();
  closeWindow(kQuickConnectWindow);
  // Posted after the close, so it is dropped. ran stays 1.
  post(kQuickConnectWindow, [&] { ++ran; });
  settle();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(isWindowOpen(kQuickConnectWindow));
  // Closing the owned window enables its owner again and clears its registry entry.
  EXPECT_TRUE(w.frame->IsEnabled());
  EXPECT_EQ(window(kQuickConnectWindow), nullptr);
}

TEST_F(MainWindowTest, UpdateNoticeShowsAtTheRightEdgeAndItsLinkPostsTheUpdateCommand) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  const DispatchRow rows[] = {{EventKind::Menu, kMainWindow, kAnyNumber, recordMenu}};
  registerDispatchRows(rows);
  g_menus.clear();

  // An UpdateAvailable event for window 0 creates the notice bar. It appears after the loop
  // settles.
  dispatch(UiEvent{EventKind::UpdateAvailable, kMainWindow, 0, 0});
  settle();
  ASSERT_NE(w.updateBar, nullptr);
  EXPECT_TRUE(w.updateBar->IsShown());
  // The bar's right edge equals the frame's client width, so it sits flush at the right.
  EXPECT_EQ(w.updateBar->GetPosition().x + w.updateBar->GetSize().x, w.frame->GetClientSize().x);
  screenshot(*w.frame, "main_update_bar");

  wxWindow *link = gadget(kMainWindow, kUpdateBarLink);
  ASSERT_NE(link, nullptr);
  // A hyperlink click carries its own id and an empty URL. The command it leads to comes from the
  // handler, not from the link target.
  wxHyperlinkEvent click(link, link->GetId(), "");
  link->ProcessWindowEvent(click);
  EXPECT_TRUE(g_menus.empty()); // posted, not run inside the link's event
  settle();
  // After settling, exactly one kMenuUpdate was dispatched, and the bar is gone from the window
  // and from the gadget registry.
  EXPECT_EQ(g_menus, (std::vector<int>{kMenuUpdate}));
  EXPECT_EQ(w.updateBar, nullptr);
  EXPECT_EQ(gadget(kMainWindow, kUpdateBar), nullptr);

  // A removed bar stays removed; layout goes on without it.
  dispatch(UiEvent{EventKind::UpdateAvailable, kMainWindow, 0, 0});
  // Resizing after the removal runs layout with no bar. The second UpdateAvailable did not bring
  // it back.
  w.frame->SetClientSize(800, 560);
  settleResize(*w.frame);
  EXPECT_EQ(gadget(kMainWindow, kUpdateBar), nullptr);
}

TEST_F(MainWindowTest, UpdateNoticeCloseImageRemovesTheBar) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // showUpdateBar puts the bar up directly, without the UpdateAvailable event.
  showUpdateBar();
  wxMouseEvent up(wxEVT_LEFT_UP);
  // A left release on the close image removes the whole bar once the loop settles.
  send(gadget(kMainWindow, kUpdateBarClose), up);
  settle();
  EXPECT_EQ(w.updateBar, nullptr);
  EXPECT_EQ(gadget(kMainWindow, kUpdateBar), nullptr);
}

} // namespace
} // namespace korvane::ui::testing
