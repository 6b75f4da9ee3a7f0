// Window 0 connected to the loopback test server through the real session, lists layer and network
// thread: every page with its data, as pictures for a person to look at, and the other builds
// (database off, panels side by side).
#include "gui_test_support.h"

#include "chat_view.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "log_view.h"
#include "main_splitter.h"
#include "fixtures.h"
#include "rcon_server.h"
#include "report_list.h"
#include "session/clock.h"
#include "session/session.h"
#include "tab_bar.h"
#include "ui_ids.h"
#include "window_registry.h"
#include "wx_lists_window.h"
#include "wx_session_window.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>

namespace korvane::ui::testing {
namespace {

namespace rcon = rcon_server;

// Selecting the tab on the bar and showing its page are separate calls; both are made, then
// settle() runs before the caller looks at or photographs the window.
void showUpper(MainWindow &w, int tab) {
  w.upperTabs->selectTab(tab);
  showPage(kUpperTabBar, tab);
  settle();
}

void showLower(MainWindow &w, int tab) {
  w.lowerTabs->selectTab(tab);
  showPage(kLowerTabBar, tab);
  settle();
}

// Reads one pixel as session::Rgb so it compares directly with colour constants.
session::Rgb pixelAt(const wxImage &image, wxPoint p) { return {image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)}; }

// Adds a loopback test server, a session, server lists and an action queue to the main window
// fixture, wired together in SetUp before any connect.
class ConnectedWindowTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The server must be listening before connect() reads its port.
    ASSERT_TRUE(m_server.start());
    m_session.setSessionLists(&m_lists);
    m_session.setPendingActionSource(&m_queue);
  }
  // Order matters: the session disconnects, then assigning {} to the jthread requests stop and
  // joins it, and only then does the server stop.
  void TearDown() override {
    m_session.disconnectServer();
    m_network = {};
    m_server.stop();
    MainWindowTest::TearDown();
  }

  // Builds the window at 1100x720, connects with the server's port, starts the network thread and
  // waits until the player list has 3 rows and the mission list 2, the counts the test below
  // relies on.
  MainWindow &connect(Build b) {
    MainWindow &w = build(b);
    w.frame->SetClientSize(1100, 720);
    settleResize(*w.frame);
    m_session.setCurrentServer({"127.0.0.1", m_server.port(), "secret"});
    m_session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    EXPECT_TRUE(m_session.connected());
    // The thread is kept in m_network so TearDown can join it.
    m_network = m_session.startNetworkThread();
    settleUntil([&] { return w.playerList->rowCount() == 3 && w.missionList->rowCount() == 2; });
    return w;
  }

  session::SessionSettings sessionSettings() {
    session::SessionSettings s;
    // The session sends with no pause between messages.
    s.sendPauseMs = 0;
    return s;
  }

  // Members are constructed in declaration order and destroyed in reverse: m_lists needs
  // m_listsWindow, m_session needs m_clock and m_sessionWindow, m_queue needs both, and m_network,
  // declared last, is joined first.
  rcon::RconServer m_server;
  session::SystemClock m_clock;
  WxSessionWindow m_sessionWindow;
  WxListsWindow m_listsWindow;
  lists::ServerLists m_lists{m_listsWindow, lists::ListsSettings{}};
  session::Session m_session{sessionSettings(), m_clock, m_sessionWindow};
  lists::ActionQueue m_queue{m_session, m_lists};
  std::jthread m_network;
};

TEST_F(ConnectedWindowTest, EveryPageWithItsData) {
  Build b;
  b.settings = testSettings();
  b.settings.databaseEnable = 1;
  b.settings.enableGrid = config::kGridLinesFlag;
  b.servers = 2;
  b.scripting = true;
  b.startScript = [] { mainWindow(); };
  MainWindow &w = connect(b);
  w.splitter->SetSashPosition(330);
  settle();

  // Title, status bar and the controls a session enables.
  EXPECT_EQ(w.frame->GetTitle(), wxString::Format("127.0.0.1 : %d | Korvane", m_server.port()));
  // Field 0 of the status bar holds the host and port; the player count has its own field.
  EXPECT_EQ(w.statusBar->GetStatusText(0), wxString::Format("Host: 127.0.0.1 : %d", m_server.port()));
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kPlayersStatusField), "Players: 3");
  EXPECT_TRUE(w.commandBox->IsEnabled());
  EXPECT_TRUE(menuItemEnabled(kMenuRefresh));

  // Bans, admins, server messages.
  m_queue.queue(lists::PendingAction{.code = lists::ActionCode::RequestBans});
  // Each request goes through the action queue and the network thread; the test waits until the
  // server's rows reach the list.
  settleUntil([&] { return w.banList->rowCount() == 3; });
  m_queue.queue(lists::PendingAction{.code = lists::ActionCode::RequestAdmins});
  settleUntil([&] { return w.adminList->rowCount() == 2; });
  const std::vector<std::string> messages = rcon::sampleServerMessages();
  for (const std::string &message : messages) {
    // Each message must be acknowledged before the next is sent, so the chat receives them in
    // order; after all of them the chat holds 9 lines.
    ASSERT_TRUE(m_server.sendMessage(message).has_value());
    settleUntil([&] { return m_server.unacknowledgedMessages() == 0; });
  }
  settleUntil([&] { return w.chatView->control()->GetLineCount() == 9; });
  for (const char *row : {"Peter|0123456789abcdef0123456789abcdef|192.168.1.10|My Server|2026-12-12 20:15",
                          "Anna Maria|fedcba9876543210fedcba9876543210|10.0.0.7|My Server|2026-12-12 20:16",
                          "Newcomer|00112233445566778899aabbccddeeff|172.16.5.9|Other Server|2026-12-11 18:02"}) {
    std::vector<std::string> columns;
    std::string text = row;
    // Splits at each '|': the text before the bar becomes a column and everything up to and
    // including the bar is erased, so the remainder after the loop is the last column; each sample
    // row gives five columns.
    for (size_t bar; (bar = text.find('|')) != std::string::npos; text.erase(0, bar + 1)) columns.push_back(text.substr(0, bar));
    columns.push_back(text);
    m_listsWindow.addDatabaseRow(columns);
  }
  w.scriptView->appendLine("Script (Scripts/start.bs) executed.", true);

  // The players page: the lobby player's row in its colour, the header drawn dark.
  showUpper(w, 0);
  showLower(w, 0);
  const std::string players = screenshot(*w.frame, "main_players_and_log");
  const wxImage image(players, wxBITMAP_TYPE_PNG);
  // The screenshot is of the frame, so the list's screen position is made frame-relative; the (60,
  // 4) offset lands inside the header row, which must show the dark colour 38, 37, 37.
  const wxPoint header = w.playerList->GetScreenPosition() - w.frame->GetScreenPosition() + wxPoint(60, 4);
  EXPECT_EQ(pixelAt(image, header), (session::Rgb{38, 37, 37}));
  // Row 2 is the lobby player, and its row colour is the lobby constant.
  EXPECT_EQ(w.playerList->row(2).rowColour, lists::kLobbyRowColour);

  showUpper(w, 1);
  showLower(w, 1);
  screenshot(*w.frame, "main_bans_and_chat");
  showUpper(w, 2);
  showLower(w, 2);
  screenshot(*w.frame, "main_missions_and_admins");
  showUpper(w, 3);
  showLower(w, 3);
  screenshot(*w.frame, "main_database_and_script");

  // The hosting page with room for its banners.
  w.splitter->SetSashPosition(120);
  showLower(w, 4);
  screenshot(*w.frame, "main_hosting");
}

TEST_F(MainWindowTest, DatabaseOffKeepsItsTabButDisablesItsControls) {
  Build b;
  b.settings = testSettings();
  b.settings.databaseEnable = 0;
  MainWindow &w = build(b);
  showUpper(w, 3);
  // With the database off, page 3 still opens but its search field and exact-match box are
  // disabled.
  EXPECT_FALSE(w.databaseSearchText->IsEnabled());
  EXPECT_FALSE(w.exactMatch->IsEnabled());
  screenshot(*w.frame, "main_database_off");
}

TEST_F(MainWindowTest, PanelsSideBySideAndOneAboveTheOther) {
  for (const int vertical : {0, 1}) {
    SCOPED_TRACE(vertical);
    Build b;
    b.settings = testSettings();
    b.settings.splitterVertical = vertical;
    b.settings.splitter = vertical ? 400 : 560;
    b.servers = 3;
    MainWindow &w = build(b);
    // The Splitter setting is applied once the splitter has its real size.
    EXPECT_EQ(w.splitter->GetSashPosition(), b.settings.splitter);
    showLower(w, 0);
    screenshot(*w.frame, vertical ? "main_panels_stacked" : "main_panels_side_by_side");

    // With splitterVertical 1 the upper panel's height is 400; with 0 its width is 560 and the
    // lower panel starts at y 0, beside it.
    if (vertical) {
      EXPECT_EQ(w.upperPanel->GetSize().y, 400);
    } else {
      EXPECT_EQ(w.upperPanel->GetSize().x, 560);
      EXPECT_EQ(w.lowerPanel->GetPosition().y, 0);
    }
    // Through the smallest window size and back without a platform warning.
    w.frame->SetClientSize(700, 500 - w.statusBar->GetSize().y);
    settleResize(*w.frame);
    EXPECT_GE(w.banSearchText->GetSize().x, 0);
    w.frame->SetClientSize(1000, 700);
    settleResize(*w.frame);
    // Each iteration destroys its frame so the next build() starts with one main window.
    w.frame->Destroy();
    settle();
  }
}

TEST_F(MainWindowTest, PlayerColumnsShareTheListsWidth) {
  for (const int showId : {0, 1}) {
    SCOPED_TRACE(showId);
    Build b;
    b.settings = testSettings();
    b.settings.showPlayerId = showId;
    MainWindow &w = build(b);
    const int columns = showId ? 8 : 7;
    wxWindow *items = w.playerList->itemWindow();
    ASSERT_NE(items, nullptr);
    // The rule reads the list as it is when the layout runs (with or without a horizontal scroll bar).
    const int available = w.playerList->GetSize().x - (items->GetSize().y - items->GetClientSize().y);
    layoutMainWindow();
    const std::vector<int> widths = w.playerList->columnWidths();
    ASSERT_EQ(widths.size(), static_cast<size_t>(columns));
    // Integer division: with 1000 pixels available and 8 columns each column gets 125, and the
    // last gets 20 more, 145.
    for (int c = 0; c + 1 < columns; ++c) EXPECT_EQ(widths[c], available / columns) << c;
    EXPECT_EQ(widths.back(), available / columns + 20);
    w.frame->Destroy();
    settle();
  }
}

} // namespace
} // namespace korvane::ui::testing
