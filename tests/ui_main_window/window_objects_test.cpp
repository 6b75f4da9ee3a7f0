// The window objects of the core's interfaces: calls from other threads post one job each, in
// order, and never wait; GUI-thread calls act at once.
#include "gui_test_support.h"

#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/report_list.h"
#include "main_window/tool_row.h"
#include "main_window/wx_lists_window.h"
#include "main_window/wx_session_window.h"
#include "program/wx_saved_servers_view.h"

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include <thread>

namespace korvane::ui::testing {
namespace {

using lists::ListRow;

// Calls from a worker thread only queue jobs. Nothing changes on screen until the GUI thread
// settles, and then every change appears in call order.
TEST_F(MainWindowTest, SessionCallsFromAnotherThreadArriveInOrderWithoutWaiting) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxSessionWindow session;
  std::thread::id scriptThread;
  // Records which thread ran the connect script, to compare with the worker's id.
  session.runConnectScriptHook = [&] { scriptThread = std::this_thread::get_id(); };
  std::thread::id worker;
  // The worker ends before the GUI thread runs any job: nothing it called waited for the GUI.
  std::thread([&] {
    worker = std::this_thread::get_id();
    std::string line = "Connected to 127.0.0.1:2302";
    session.addLogLine(line);
    // Changing the caller's string after the call leaves the logged line as it was at the call.
    line = "overwritten after the call"; // the job holds its own copy
    session.setTitle("127.0.0.1 : 2302 | Korvane");
    session.setStatusField(0, "Host: 127.0.0.1 : 2302");
    session.setConnectionControls(true);
    session.showMessageBox("Could not connect!", "Error");
    session.enableMainWindow(false);
    // Called last on the worker. Its hook runs right away on that thread instead of being posted.
    session.runConnectScript();
  }).join();
  EXPECT_EQ(scriptThread, worker); // the connect script runs on the calling thread
  // The title is still the old one: after the join, none of the worker's jobs has run yet.
  EXPECT_EQ(w.frame->GetTitle(), "Korvane");
  EXPECT_TRUE(m_hooks.messageBoxes.empty());

  // Running the queued jobs applies each change in the order the worker made the calls.
  settle();
  EXPECT_TRUE(w.logView->allText().ends_with("\nConnected to 127.0.0.1:2302"));
  EXPECT_EQ(w.frame->GetTitle(), "127.0.0.1 : 2302 | Korvane");
  EXPECT_EQ(w.statusBar->GetStatusText(0), "Host: 127.0.0.1 : 2302");
  // setConnectionControls(true) enabled both the ban search field and the Refresh menu item.
  EXPECT_TRUE(w.banSearchField->IsThisEnabled());
  EXPECT_TRUE(menuItemEnabled(kMenuRefresh));
  ASSERT_EQ(m_hooks.messageBoxes.size(), 1u);
  EXPECT_EQ(m_hooks.messageBoxes[0].text, "Could not connect!");
  EXPECT_EQ(m_hooks.messageBoxes[0].title, "Error");
  // The last queued enableMainWindow(false) leaves window 0 disabled.
  EXPECT_FALSE(w.frame->IsEnabled());

  // On the GUI thread the same calls act at once.
  session.enableMainWindow(true);
  // No settle between the call and the check: on the GUI thread the call takes effect before it
  // returns.
  session.setConnectionControls(false);
  EXPECT_TRUE(w.frame->IsEnabled());
  EXPECT_FALSE(menuItemEnabled(kMenuRefresh));
}

// The enable comes before the close, yet window 0 ends enabled once the dialog it owns is gone.
TEST_F(MainWindowTest, SessionClosesTheConnectDialogAndEnablesTheMainWindow) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxSessionWindow session;
  openWindow(kQuickConnectWindow, new wxDialog(w.frame, wxID_ANY, "Quick Connect"), kMainWindow);
  std::thread([&] {
    session.enableMainWindow(true);
    session.closeWindow(kQuickConnectWindow);
  }).join();
  settle();
  EXPECT_FALSE(isWindowOpen(kQuickConnectWindow));
  EXPECT_TRUE(w.frame->IsEnabled());
}

TEST_F(MainWindowTest, ListViewsFilledFromTheNetworkThread) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxListsWindow lists;
  std::thread([&] {
    // Every list call below comes from one worker thread and shows only after the settle.
    lists.showBusy(true);
    // The second row carries the lobby colour. Each ListRow holds cells, then a text colour, then
    // a background colour, as the ban rows below use them.
    lists.fillPlayerView({{ListRow{{"Peter", "?", "?", "?", "32", "192.168.1.10:2304", "0123"}, {}, {}},
                           ListRow{{"Newcomer (Lobby)", "?", "?", "?", "110", "172.16.5.9:2302", "0011"},
                                   lists::kLobbyRowColour, {}}},
                          "Players: 2",
                          "Last Refresh: 20:15"});
    lists.fillBanView({{ListRow{{"0123", "perm", "Cheating"}, {}, lists::kGuidBanColour},
                        ListRow{{"203.0.113.5", "perm", "Ban evasion"}, {}, lists::kIpBanColour}},
                       "Bans: 2"});
    lists.fillMissionView({"co10_escape.Altis", "wasteland.Stratis"});
    lists.fillAdminView({ListRow{{"127.0.0.1", "54321"}, {}, {}}});
    // Removes the GUID ban. The IP ban is left, so one row remains while the status still reads
    // the count passed to fillBanView.
    lists.removeBanRow("0123");
    // A database row is appended, not a full refill.
    lists.addDatabaseRow({"Peter", "0123", "192.168.1.10", "My Server", "2026-12-12 20:15"});
  }).join();
  settle();
  EXPECT_TRUE(w.busy->IsShown());
  ASSERT_EQ(w.playerList->rowCount(), 2);
  EXPECT_EQ(w.playerList->cellText(1, 0), "Newcomer (Lobby)");
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kPlayersStatusField), "Players: 2");
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kLastRefreshStatusField), "Last Refresh: 20:15");
  ASSERT_EQ(w.banList->rowCount(), 1);
  EXPECT_EQ(w.banList->cellText(0, 0), "203.0.113.5");
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kBansStatusField), "Bans: 2");
  EXPECT_EQ(w.missionList->rowCount(), 2);
  EXPECT_EQ(w.adminList->cellText(0, 1), "54321");
  EXPECT_EQ(w.databaseList->cellText(0, 3), "My Server");

  // While the Ban Player window works on the selected row, refills leave the view alone.
  w.playerList->selectRow(1);
  openWindow(kBanPlayerWindow, new wxDialog(w.frame, wxID_ANY, "Ban Player"), kMainWindow);
  // An empty refill while the Ban Player window is open changes neither the rows, nor the
  // selection, nor the players status text.
  std::thread([&] { lists.fillPlayerView({{}, "Players: 0", "Last Refresh: 20:16"}); }).join();
  settle();
  EXPECT_EQ(w.playerList->rowCount(), 2);
  EXPECT_EQ(w.playerList->selectedRow(), 1);
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kPlayersStatusField), "Players: 2");
  // A button with the kBanPlayerButton id inside the ban window, so disableBanButton can find it
  // by number.
  auto *ban = new wxButton(window(kBanPlayerWindow), wxIdOf(kBanPlayerButton), "Ban player");
  // Called on the GUI thread, so the button is disabled at once.
  lists.disableBanButton();
  EXPECT_FALSE(ban->IsEnabled());
  // Removes the selected row 1 and leaves the first player as the only row.
  lists.removeSelectedPlayerRow();
  EXPECT_EQ(w.playerList->rowCount(), 1);
  EXPECT_EQ(w.playerList->cellText(0, 0), "Peter");
  // The close shows only after settling, and it enables window 0 again.
  lists.closeBanPlayerWindow();
  settle();
  EXPECT_FALSE(isWindowOpen(kBanPlayerWindow));
  EXPECT_TRUE(w.frame->IsEnabled());

  std::thread([&] {
    // Clears the player, ban, mission and admin views. The database view keeps its row.
    lists.clearListViews();
    lists.showBusy(false);
  }).join();
  settle();
  EXPECT_EQ(w.playerList->rowCount() + w.banList->rowCount() + w.missionList->rowCount() + w.adminList->rowCount(), 0);
  EXPECT_EQ(w.databaseList->rowCount(), 1); // the database view is not a session list
  EXPECT_FALSE(w.busy->IsShown());
}

TEST_F(MainWindowTest, InformationBoxShowsItsIcon) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // Clears the fixture's hooks so messageBox shows a real dialog, which the code below finds among
  // the top-level windows.
  resetUiHooks();
  bool shownWithIcon = false;
  // Looked at while the box's own loop runs; OK closes it.
  w.frame->CallAfter([&] {
    // Returns the first modal dialog shown on screen, or null while the box is not up yet.
    const auto openBox = []() -> wxDialog * {
      for (wxWindow *top : wxTopLevelWindows) {
        if (auto *d = dynamic_cast<wxDialog *>(top); d && d->IsModal() && d->IsShownOnScreen()) return d;
      }
      return nullptr;
    };
    settleUntil([&] { return openBox() != nullptr; });
    wxDialog *box = openBox();
    ASSERT_NE(box, nullptr);
    for (wxWindow *child : box->GetChildren()) {
      auto *icon = dynamic_cast<wxStaticBitmap *>(child);
      // The box passes if any visible child bitmap holds a valid image at least 16 pixels wide.
      if (icon && icon->IsShown() && icon->GetBitmap().IsOk() && icon->GetSize().x >= 16) shownWithIcon = true;
    }
    screenshot(*box, "information_box");
    // Ending with wxID_OK makes messageBox return MessageAnswer::Ok.
    box->EndModal(wxID_OK);
  });
  EXPECT_EQ(messageBox("Could not retrieve location.", "Korvane", MessageIcon::Information), MessageAnswer::Ok);
  EXPECT_TRUE(shownWithIcon);
}

TEST_F(MainWindowTest, AskTextGoesThroughThePromptHook) {
  build(Build{testSettings(), 0, false, {}});
  WxListsWindow lists;
  // The prompt hook answers with this text instead of showing a dialog.
  m_hooks.promptAnswer = "Hello Peter";
  EXPECT_EQ(lists.askText("Send Message", "Message:"), "Hello Peter");
  // With no answer set, the hook reports a cancel, which askText returns as nullopt.
  m_hooks.promptAnswer.reset();
  EXPECT_EQ(lists.askText("Send Message", "Message:"), std::nullopt);
  // Both calls reached the hook with their title and prompt.
  ASSERT_EQ(m_hooks.prompts.size(), 2u);
  EXPECT_EQ(m_hooks.prompts[0].title, "Send Message");
  EXPECT_EQ(m_hooks.prompts[0].prompt, "Message:");
}

TEST_F(MainWindowTest, SavedServerButtonsAndBandFollowTheList) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // With no saved servers, the servers toolbar is hidden.
  EXPECT_FALSE(w.serversToolbar->IsShown());
  const int rebarBefore = w.rebar->GetSize().y;

  // Each added server adds a button. After the settle the toolbar shows and the rebar grows
  // taller.
  ASSERT_EQ(m_servers->addSavedServer(), config::Status::Ok);
  ASSERT_EQ(m_servers->addSavedServer(), config::Status::Ok);
  settle();
  EXPECT_TRUE(w.serversToolbar->IsShown());
  EXPECT_GT(w.rebar->GetSize().y, rebarBefore);
  ASSERT_EQ(w.serversToolbar->buttonCount(), 2u);
  // Texts of added buttons come from config::addedButtonText, and renamed ones from
  // changedButtonText.
  EXPECT_EQ(w.serversToolbar->buttons()[0].kitText, config::addedButtonText("New Server (0)"));
  // Button numbers count down from kFirstServerButton, one per saved server.
  EXPECT_EQ(w.serversToolbar->buttons()[1].number, kFirstServerButton - 1);
  // The splitter sits right below the taller rebar.
  EXPECT_EQ(w.splitter->GetPosition().y, w.rebar->GetSize().y);

  // Renaming server 1 updates its button text at once, without a settle.
  ASSERT_EQ(m_servers->updateSavedServer(1, {"Renamed", "10.0.0.1", "2302", "pw"}), config::Status::Ok);
  EXPECT_EQ(w.serversToolbar->buttons()[1].kitText, config::changedButtonText("Renamed"));
  // Removing index 0 twice removes both servers, because the second one moves to index 0.
  ASSERT_EQ(m_servers->removeSavedServer(0), config::Status::Ok);
  ASSERT_EQ(m_servers->removeSavedServer(0), config::Status::Ok);
  settle();
  EXPECT_EQ(w.serversToolbar->buttonCount(), 0u);
  EXPECT_FALSE(w.serversToolbar->IsShown());
  // With no buttons left, the toolbar hides and the rebar returns to its first height.
  EXPECT_EQ(w.rebar->GetSize().y, rebarBefore);
}

// Each test that uses this record clears it first, since it outlives single tests.
std::vector<UiEvent> g_serverManagerEvents;
void recordServerManager(const UiEvent &e) { g_serverManagerEvents.push_back(e); }

TEST_F(MainWindowTest, ServerManagerSelectionIsPostedToItsList) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // Only Control events for the list of the server manager window go to recordServerManager.
  const DispatchRow rows[] = {{EventKind::Control, kServerManagerWindow, kServerManagerList, recordServerManager}};
  registerDispatchRows(rows);
  g_serverManagerEvents.clear();
  WxSavedServersView view;
  view.postServerManagerSelection(); // window 4 closed: dropped
  settle();
  EXPECT_TRUE(g_serverManagerEvents.empty());
  // From now on the window is open, so the same post is kept.
  openWindow(kServerManagerWindow, new wxDialog(w.frame, wxID_ANY, "Server Manager"), kMainWindow);
  view.postServerManagerSelection();
  // The selection is delivered as a left click on the list, and only after the next settle.
  EXPECT_TRUE(g_serverManagerEvents.empty()); // posted, not run at once
  settle();
  EXPECT_EQ(g_serverManagerEvents,
            (std::vector<UiEvent>{{EventKind::Control, kServerManagerWindow, kServerManagerList, kLeftClick}}));
}

TEST_F(MainWindowTest, JobsPostedAfterWindowZeroBeganClosingAreDropped) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxSessionWindow session;
  // Snapshot of the log before the worker's line is queued.
  const std::string before = w.logView->allText();
  // After the join the job is queued but not run, since nothing has settled yet.
  std::thread([&] { session.addLogLine("queued before closing"); }).join();
  // Closing starts before the settle, so the queued job is dropped and the log stays as it was.
  beginClosing();
  settle();
  EXPECT_EQ(w.logView->allText(), before);
}

} // namespace
} // namespace korvane::ui::testing
