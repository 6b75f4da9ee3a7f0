// Window 0 connected to the loopback test server through the real session, lists layer and network
// thread: every page with its data, as pictures for a person to look at, and the other builds
// (database off, panels side by side).
#include "gui_test_support.h"

#include "fixtures.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/report_list.h"
#include "main_window/wx_lists_window.h"
#include "main_window/wx_session_window.h"
#include "rcon_server.h"
#include "session/clock.h"
#include "session/session.h"
#include "tab_bar/tab_bar.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <cmath>

namespace korvane::ui::testing {
namespace {

namespace rcon = rcon_server;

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

session::Rgb pixelAt(const wxImage &image, wxPoint p) { return {image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)}; }

class ConnectedWindowTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(m_server.start());
    m_session.setSessionLists(&m_lists);
    m_session.setPendingActionSource(&m_queue);
  }
  void TearDown() override {
    m_session.disconnectServer();
    m_network = {};
    m_server.stop();
    MainWindowTest::TearDown();
  }

  MainWindow &connect(Build b) {
    MainWindow &w = build(b);
    w.frame->SetClientSize(1100, 720);
    settleResize(*w.frame);
    m_session.setCurrentServer({"127.0.0.1", m_server.port(), "secret"});
    m_session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    EXPECT_TRUE(m_session.connected());
    m_network = m_session.startNetworkThread();
    settleUntil([&] { return w.playerList->rowCount() == 3 && w.missionList->rowCount() == 2; });
    return w;
  }

  session::SessionSettings sessionSettings() {
    session::SessionSettings s;
    s.sendPauseMs = 0;
    return s;
  }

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
  EXPECT_EQ(w.statusBar->GetStatusText(0), wxString::Format("Host: 127.0.0.1 : %d", m_server.port()));
  EXPECT_EQ(w.statusBar->GetStatusText(lists::kPlayersStatusField), "Players: 3");
  EXPECT_TRUE(w.commandBox->IsEnabled());
  EXPECT_TRUE(menuItemEnabled(kMenuRefresh));

  // Bans, admins, server messages.
  m_queue.queue(lists::PendingAction{.code = lists::ActionCode::RequestBans});
  settleUntil([&] { return w.banList->rowCount() == 3; });
  m_queue.queue(lists::PendingAction{.code = lists::ActionCode::RequestAdmins});
  settleUntil([&] { return w.adminList->rowCount() == 2; });
  const std::vector<std::string> messages = rcon::sampleServerMessages();
  for (const std::string &message : messages) {
    ASSERT_TRUE(m_server.sendMessage(message).has_value());
    settleUntil([&] { return m_server.unacknowledgedMessages() == 0; });
  }
  settleUntil([&] { return w.chatView->control()->GetLineCount() == 9; });
  for (const char *row : {"Peter|0123456789abcdef0123456789abcdef|192.168.1.10|My Server|2026-12-12 20:15",
                          "Anna Maria|fedcba9876543210fedcba9876543210|10.0.0.7|My Server|2026-12-12 20:16",
                          "Newcomer|00112233445566778899aabbccddeeff|172.16.5.9|Other Server|2026-12-11 18:02"}) {
    std::vector<std::string> columns;
    std::string text = row;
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
  const wxPoint header = w.playerList->GetScreenPosition() - w.frame->GetScreenPosition() + wxPoint(60, 4);
  EXPECT_EQ(pixelAt(image, header), (session::Rgb{38, 37, 37}));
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

// WCAG's contrast ratio of two colours by their relative luminance.
double contrastRatio(const wxColour &a, const wxColour &b) {
  const auto luminance = [](const wxColour &c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour of a cell in a screenshot: its pixel that stands out most from the background.
wxColour textColourIn(const wxImage &image, const wxRect &cell, const wxColour &back) {
  wxColour best = back;
  double bestRatio = 1;
  for (int y = cell.y; y < cell.GetBottom(); ++y) {
    for (int x = cell.x; x < cell.GetRight(); ++x) {
      const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      if (const double ratio = contrastRatio(c, back); ratio > bestRatio) {
        best = c;
        bestRatio = ratio;
      }
    }
  }
  return best;
}

bool isGrey(const wxColour &c) { return std::abs(c.Red() - c.Green()) < 16 && std::abs(c.Green() - c.Blue()) < 16; }

TEST_F(MainWindowTest, BanColourFillsTheFirstCellOnlyAndEveryColouredTextIsReadable) {
  Build b;
  b.settings = testSettings();
  b.settings.enableGrid = config::kGridLinesFlag;
  MainWindow &w = build(b);
  const wxColour back(30, 30, 30);
  const std::vector<lists::ListRow> bans = {
      {{"0123456789abcdef0123456789abcdef", "perm", "Cheating"}, std::nullopt, lists::kGuidBanColour},
      {{"10.0.0.7", "120", "Spam"}, std::nullopt, lists::kIpBanColour},
      {{"-", "-", "-"}, std::nullopt, std::nullopt},
  };
  w.banList->setRows(bans);
  w.playerList->setRows({{{"Joe (Lobby)", "?", "?", "?", "31", "10.0.0.8:2304", "0123"}, lists::kLobbyRowColour, {}},
                         {{"Ann", "?", "?", "?", "40", "10.0.0.9:2304", "4567"}, std::nullopt, std::nullopt}});
  showUpper(w, 1);
  const wxImage banPicture(screenshot(*w.frame, "main_ban_colours"), wxBITMAP_TYPE_PNG);
  // Cell rectangles are relative to the list, header included.
  const wxPoint items = w.banList->GetScreenPosition() - w.frame->GetScreenPosition();

  struct Case {
    int row;
    bool red; // else green; none for the uncoloured row
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.row);
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(column);
      wxRect cell;
      ASSERT_TRUE(w.banList->GetSubItemRect(c.row, column, cell, wxLIST_RECT_BOUNDS));
      cell.Offset(items);
      cell.Deflate(2); // off the grid lines
      const wxColour text = textColourIn(banPicture, cell, back);
      EXPECT_GE(contrastRatio(text, back), 4.5) << text.GetAsString(wxC2S_CSS_SYNTAX);
      if (column == 0) {
        // The ban's hue: red for a GUID, green for an IP.
        EXPECT_FALSE(isGrey(text)) << text.GetAsString(wxC2S_CSS_SYNTAX);
        if (c.red) EXPECT_GT(text.Red(), text.Green() + 40) << text.GetAsString(wxC2S_CSS_SYNTAX);
        else EXPECT_GT(text.Green(), text.Red() + 40) << text.GetAsString(wxC2S_CSS_SYNTAX);
      } else {
        EXPECT_TRUE(isGrey(text)) << text.GetAsString(wxC2S_CSS_SYNTAX);
      }
    }
  }

  // A lobby player's whole row is red, and readable.
  showUpper(w, 0);
  const wxImage playerPicture(screenshot(*w.frame, "main_lobby_colour"), wxBITMAP_TYPE_PNG);
  const wxPoint playerItems = w.playerList->GetScreenPosition() - w.frame->GetScreenPosition();
  for (int column : {0, 4}) {
    wxRect cell;
    ASSERT_TRUE(w.playerList->GetSubItemRect(0, column, cell, wxLIST_RECT_LABEL));
    cell.Offset(playerItems);
    cell.Deflate(2);
    const wxColour text = textColourIn(playerPicture, cell, back);
    EXPECT_GE(contrastRatio(text, back), 4.5) << text.GetAsString(wxC2S_CSS_SYNTAX);
    EXPECT_GT(text.Red(), text.Green() + 40) << text.GetAsString(wxC2S_CSS_SYNTAX);
  }
}

// The rows of a cell in a screenshot that hold text (a pixel that stands out from the background):
// first and last, or {-1, -1}.
std::pair<int, int> textRowsIn(const wxImage &image, const wxRect &cell, const wxColour &back) {
  std::pair<int, int> rows{-1, -1};
  for (int y = cell.y; y < cell.GetBottom(); ++y) {
    for (int x = cell.x; x < cell.GetRight(); ++x) {
      const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      if (contrastRatio(c, back) > 2) {
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        break;
      }
    }
  }
  return rows;
}

// The first cell of a ban, which the list draws itself, stands on the same line as the text GTK draws
// in the other cells, with grid lines and without.
TEST_F(MainWindowTest, BanColourTextStandsOnTheLineOfTheRowsOtherText) {
  for (const int grid : {0, int(config::kGridLinesFlag)}) {
    SCOPED_TRACE(grid);
    Build b;
    b.settings = testSettings();
    b.settings.enableGrid = grid;
    MainWindow &w = build(b);
    const wxColour back(30, 30, 30);
    // The same glyphs in the drawn first cell and in the reason that GTK draws.
    w.banList->setRows({{{"0123abcdefy", "perm", "0123abcdefy"}, std::nullopt, lists::kGuidBanColour},
                        {{"10.0.0.7", "120", "10.0.0.7"}, std::nullopt, lists::kIpBanColour}});
    showUpper(w, 1);
    const wxImage picture(screenshot(*w.frame, grid ? "main_ban_line_grid" : "main_ban_line"), wxBITMAP_TYPE_PNG);
    const wxPoint items = w.banList->GetScreenPosition() - w.frame->GetScreenPosition();
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      wxRect first, reason;
      ASSERT_TRUE(w.banList->GetSubItemRect(row, 0, first, wxLIST_RECT_BOUNDS));
      ASSERT_TRUE(w.banList->GetSubItemRect(row, 2, reason, wxLIST_RECT_BOUNDS));
      first.Offset(items);
      reason.Offset(items);
      first.Deflate(1);
      reason.Deflate(1);
      const std::pair<int, int> drawn = textRowsIn(picture, first, back);
      ASSERT_GE(drawn.first, 0);
      EXPECT_EQ(drawn, textRowsIn(picture, reason, back));
    }
    w.frame->Destroy();
    settle();
  }
}

TEST_F(MainWindowTest, PlayerColumnTitlesAreCentredInLightGreyOnTheDarkBrush) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  const wxColour back(38, 37, 37);
  // A narrow column cuts its title with an ellipsis instead of running into the next one.
  w.playerList->SetColumnWidth(6, 24);
  w.playerList->Refresh();
  settle();
  const wxImage picture(screenshot(*w.frame, "main_player_header"), wxBITMAP_TYPE_PNG);
  const wxPoint list = w.playerList->GetScreenPosition() - w.frame->GetScreenPosition();
  wxWindow *items = w.playerList->itemWindow();
  const int headerHeight = items->GetPosition().y;
  ASSERT_GT(headerHeight, 10);
  int left = 0;
  for (int c = 0; c < w.playerList->GetColumnCount(); ++c) {
    SCOPED_TRACE(c);
    const int width = w.playerList->GetColumnWidth(c);
    const wxRect cell(list.x + left, list.y, width, headerHeight);
    left += width;
    // The title's pixels: those that differ from the background.
    int first = -1, last = -1;
    double strongest = 1;
    wxColour text = back;
    for (int x = cell.x; x < cell.GetRight(); ++x) {
      for (int y = cell.y + 1; y < cell.GetBottom() - 1; ++y) {
        const wxColour p(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
        if (contrastRatio(p, back) < 1.5) continue;
        if (first < 0) first = x;
        last = x;
        if (const double ratio = contrastRatio(p, back); ratio > strongest) {
          strongest = ratio;
          text = p;
        }
      }
    }
    ASSERT_GE(first, 0) << "no title drawn";
    EXPECT_LE(last, cell.GetRight() - 1) << "the title runs past its column";
    EXPECT_EQ(picture.GetRed(cell.x + 1, cell.y + 2), back.Red());
    EXPECT_NEAR(text.Red(), 204, 8);
    EXPECT_NEAR(text.Green(), 204, 8);
    EXPECT_NEAR(text.Blue(), 204, 8);
    if (c < 6) EXPECT_NEAR(first - cell.x, cell.GetRight() - last, 4) << "not centred";
  }
}

TEST_F(MainWindowTest, HostingPageShowsItsTextsWhollyOneBelowTheOther) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  showLower(w, 4);
  std::vector<wxWindow *> children(w.hostingPage->GetChildren().begin(), w.hostingPage->GetChildren().end());
  ASSERT_EQ(children.size(), 8u); // two texts, three captions, three banners
  std::sort(children.begin(), children.end(), [](wxWindow *a, wxWindow *b) { return a->GetPosition().y < b->GetPosition().y; });
  int bottom = 0;
  for (wxWindow *child : children) {
    SCOPED_TRACE(child->GetLabel().utf8_string());
    EXPECT_GE(child->GetPosition().y, bottom);
    // A text is as tall as its wrapped lines.
    if (auto *text = dynamic_cast<wxStaticText *>(child)) EXPECT_GE(text->GetSize().y, text->GetBestSize().y);
    bottom = child->GetPosition().y + child->GetSize().y;
  }
  EXPECT_GE(w.hostingPage->GetVirtualSize().y, bottom);
  // The footnote, scrolled to the end (in steps of 10 pixels).
  w.hostingPage->Scroll(0, w.hostingPage->GetVirtualSize().y / 10);
  settle();
  screenshot(*w.frame, "main_hosting_end");
}

TEST_F(MainWindowTest, DatabaseOffKeepsItsTabButDisablesItsControls) {
  Build b;
  b.settings = testSettings();
  b.settings.databaseEnable = 0;
  MainWindow &w = build(b);
  showUpper(w, 3);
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
    for (int c = 0; c + 1 < columns; ++c) EXPECT_EQ(widths[c], available / columns) << c;
    EXPECT_EQ(widths.back(), available / columns + 20);
    w.frame->Destroy();
    settle();
  }
}

} // namespace
} // namespace korvane::ui::testing
