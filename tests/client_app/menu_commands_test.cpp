// The menu commands on a session over a scripted wire, a real players database and a recording
// window layer: what each number sends, opens, copies and shows.
#include "app/menu_commands.h"

#include "../client_lists/list_test_support.h"
#include "../client_session/session_test_support.h"
#include "app_test_support.h"
#include "fixtures.h"
#include "http_test_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace korvane::app {
namespace {

using testing::RecordingUi;
using testing::ScriptedRows;
using testing::TempDir;

// Anna's GUID is both her player-list row's last cell and the GUID of ban 3, so commands on either
// list reach the same player.
const std::string kAnnaGuid = "fedcba9876543210fedcba9876543210";
const std::string kPeterGuid = "0123456789abcdef0123456789abcdef";
// The menu number stored on the saved server below, used as the button that connects to it.
constexpr int kServerButton = 65535;

// Base addresses for the web commands; some cases expect a path appended, e.g. the docs address
// plus "license/".
const WebAddresses kWeb{"https://home.test/", "https://docs.test/", "https://videos.test/", "https://donate.test/"};

// One session connected over the scripted wire, with the commands and everything they reach.
struct MenuRig {
  // Members are built in declaration order, not the order written here, so dir exists before
  // database is given a path inside it.
  MenuRig()
      : wire(std::make_shared<lists::testing::ScriptedWire>()),
        sessionWindow(sessionEvents),
        lists(listsWindow, {}, nullptr),
        queue(session, lists),
        session(sessionSettings(), clock, sessionWindow),
        database(dir.file("db.db")) {
    // Answers the "players" command with the fixture's player list.
    wire->replies["players"] = rcon_server::playersFixture();
    // Records every host:port the session opens, so tests can tell whether a command started a new
    // connection.
    session.setTransportFactory([this](int, std::string_view host, int port) {
      opened.push_back(std::string(host) + ":" + std::to_string(port));
      return std::make_unique<lists::testing::ScriptedTransport>(wire);
    });
    session.setSessionLists(&lists);
    session.setPendingActionSource(&queue);
    session.setCurrentServer({"10.1.2.3", 2302, "secret"});
    session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    // The login finishes here; firstCommand then counts the texts sent so far so that sent()
    // leaves them out.
    pumpAll();
    firstCommand = wire->texts().size();
    // Cleared so only the commands' own session events remain for the saved-server test.
    sessionEvents.clear();

    EXPECT_TRUE(database.open());
    EXPECT_TRUE(database.storePlayerRecord("Peter", kPeterGuid, "192.168.1.10", "10.1.2.3:2302", "2024-05-01T13:45"));
    EXPECT_TRUE(database.storePlayerRecord("Anna Maria", kAnnaGuid, "10.0.0.7", "10.1.2.3:2302", "2024-05-01T13:46"));
    // Peter is stored a second time with another server, giving two Peter rows, which command 23
    // lists.
    EXPECT_TRUE(database.storePlayerRecord("Peter", kPeterGuid, "192.168.1.10", "10.9.9.9:2302", "2024-05-02T10:00"));
    // The ban's number 3 is what command 6 sends as "removeBan 3".
    lists.models().setBans({{3, kAnnaGuid, "permanently", "Spawn killing"}});

    // Case 29 copies the first seven cells joined by "\r\n", leaving out the final "1".
    rows.rows[kPlayerListView] = {"Anna Maria", "?", "?", "?", "47", "10.0.0.7", kAnnaGuid, "1"};
    rows.rows[kBanListView] = {kAnnaGuid, "permanently", "Spawn killing"};
    rows.rows[kDatabaseView] = {"Peter", kPeterGuid, "192.168.1.10", "10.1.2.3:2302", "2024-05-01T13:45"};
    // Command 33 drops the ".Altis" part and sends "#mission co10_escape".
    rows.rows[kMissionListView] = {"co10_escape.Altis"};
    rows.rows[kAdminListView] = {"127.0.0.1", "54321"};
    // The fifth field is the menu number, kServerButton, that makes this entry's button.
    saved = {{"Test", "127.0.0.9", 2310, "pw", kServerButton}};

    EXPECT_TRUE(web.start());
    korvane::testing::HttpAnswer page;
    // Each location look-up reads "Country Name: Germany" from this page and shows it as
    // "Location: Germany".
    page.body = "<html>Country Name: Germany<br></html>";
    web.setAnswer("/iplocation/", page);
    // A shell script that exits 0, made executable so command 66 finds a runnable updater beside
    // the program.
    std::ofstream(dir.file("Update")) << "#!/bin/sh\nexit 0\n";
    ::chmod(dir.file("Update").c_str(), 0755);
  }

  static session::SessionSettings sessionSettings() {
    session::SessionSettings settings;
    // No pause between sends, so commands reach the wire within one pumpAll without advancing the
    // clock.
    settings.sendPauseMs = 0;
    return settings;
  }

  // Built anew for each run, so turning databaseOn off before a run hands the commands a null
  // database.
  MenuEnvironment environment() {
    MenuEnvironment env;
    env.savedServers = [this]() -> const std::vector<config::SavedServer> & { return saved; };
    env.database = databaseOn ? &database : nullptr;
    env.adminName = [] { return std::string("Tester"); };
    // Scripts and started programs are written into ui.events, so they show up in order among the
    // window calls.
    env.runScript = [this](const std::string &path, const std::string &argument) {
      ui.events.push_back("script:" + path + "|" + argument);
    };
    env.web = kWeb;
    env.updaterPath = dir.file("Update");
    env.startProgram = [this](const std::string &program) { ui.events.push_back("start:" + program); };
    env.location.url = web.baseUrl() + "/iplocation/?ip=";
    return env;
  }

  void run(int number) {
    // A new MenuCommands for each run, so only the rig's own state carries over from one run to
    // the next.
    MenuCommands commands(session, lists, queue, ui, rows, environment());
    commands.run(number);
    pumpAll();
  }

  void pumpAll() {
    // Twenty rounds, each under the session's network mutex, are enough for the scripted wire to
    // take the sends and give its replies.
    for (int i = 0; i < 20; ++i) {
      std::lock_guard lock(session.networkMutex());
      session.pumpNetwork();
    }
  }

  std::vector<std::string> sent() {
    const std::vector<std::string> all = wire->texts();
    // Skips the texts sent before firstCommand, which are the login and its first command.
    return {all.begin() + static_cast<std::ptrdiff_t>(firstCommand), all.end()};
  }

  TempDir dir;
  std::shared_ptr<lists::testing::ScriptedWire> wire;
  session::ManualClock clock;
  session::testing::EventLog sessionEvents;
  session::testing::RecordingWindow sessionWindow;
  lists::testing::RecordingListsWindow listsWindow;
  lists::ServerLists lists;
  lists::ActionQueue queue;
  session::Session session;
  players::PlayersDatabase database;
  bool databaseOn = true;
  korvane::testing::HttpTestServer web;
  RecordingUi ui;
  ScriptedRows rows;
  std::vector<config::SavedServer> saved;
  std::vector<std::string> opened;
  std::size_t firstCommand = 0;
};

struct Case {
  int number;
  std::vector<std::string> ui;    // what the windows were asked to do
  std::vector<std::string> sent;  // commands that reached the server
  // Queued for the lists window's input box; nullopt means the case asks no question.
  std::optional<std::string> answer = std::nullopt;  // to the lists window's input box
};

TEST(MenuCommands, EveryNumberDoesItsOneThing) {
  const std::string annaRow = "Anna Maria\r\n?\r\n?\r\n?\r\n47\r\n10.0.0.7\r\n" + kAnnaGuid;
  const std::string peterRecord = "Peter\r\n" + kPeterGuid + "\r\n192.168.1.10\r\n10.1.2.3:2302\r\n2024-05-01T13:45";
  const std::string germany = "|Location: Germany|info";
  // Numbers 5, 7, 26, 35, 62, 68 and -1 have no window call and send nothing with this rig.
  std::vector<Case> cases = {
      {0, {"open:QuickConnect"}, {}},
      {1, {"open:ServerManager"}, {}},
      {2, {"open:About"}, {}},
      {3, {"open:KickPlayer"}, {}},
      {4, {"open:BanPlayer"}, {}},
      {5, {}, {}},
      {6, {}, {"removeBan 3"}},
      {7, {}, {}},
      {8, {"quit"}, {}},
      {9, {}, {"#reassign"}},
      {10, {}, {"#restart"}},
      {11, {}, {"#shutdown"}},
      {12, {}, {"maxping 250"}, "250"},
      {13, {}, {"players"}},
      {14, {}, {"#lock"}},
      {15, {}, {"#unlock"}},
      {16, {"open:AddBan"}, {}},
      {17, {}, {"loadbans"}},
      {18, {"clipboard:" + peterRecord}, {}},
      {19, {"clipboard:Peter"}, {}},
      {20, {"clipboard:" + kPeterGuid}, {}},
      {21, {"clipboard:192.168.1.10"}, {}},
      {22, {"clipboard:10.1.2.3:2302"}, {}},
      {23, {"database:Peter@10.1.2.3:2302,Peter@10.9.9.9:2302"}, {}},
      {24, {"database:Peter@10.1.2.3:2302,Anna Maria@10.1.2.3:2302,Peter@10.9.9.9:2302"}, {}},
      {25, {"url:https://home.test/"}, {}},
      {26, {}, {}},
      {27, {"open-requester:Import Database...||DB File (*.db)|*.db"}, {}},
      {28, {"save-requester:Export Database...||DB File (*.db)|*.db"}, {}},
      {29, {"clipboard:" + annaRow}, {}},
      {30, {"clipboard:Anna Maria"}, {}},
      {31, {"clipboard:" + kAnnaGuid}, {}},
      {32, {"clipboard:10.0.0.7"}, {}},
      {33, {}, {"#mission co10_escape"}},
      {34, {"quickConnectReturn"}, {}},
      {35, {}, {}},  // the focus is on no gadget Return acts on
      {36, {}, {"players", "say 1 hello"}, "hello"},
      {37, {}, {"loadScripts"}},
      {38, {"copyLog"}, {}},
      {39, {}, {"loadEvents"}},
      {40, {"box:Anna Maria" + germany}, {}},
      {41, {"copyChat"}, {}},
      {42, {"box:Peter" + germany}, {}},
      {43, {"clipboard:" + kAnnaGuid}, {}},
      {44, {"clipboard:127.0.0.1:54321"}, {}},
      {45, {"box:127.0.0.1" + germany}, {}},
      {46, {"open-requester:Run script...|Scripts/|Korvane Script File (*.bs)|*.bs;*.bat|All Files (*.*)|*.*"}, {}},
      {47, {"firstRunReturn"}, {}},
      {48, {"url:https://docs.test/"}, {}},
      {49, {"url:https://videos.test/"}, {}},
      {50, {"url:https://docs.test/license/"}, {}},
      {61, {"open:Settings"}, {}},
      {62, {}, {}},
      {63, {"url:https://docs.test/release-notes/"}, {}},
      {64, {"url:https://docs.test/faq/"}, {}},
      {65, {"url:https://donate.test/"}, {}},
      {67, {"url:https://home.test/privacy-policy/"}, {}},
      {68, {}, {}},
      {-1, {}, {}},
  };
  // Numbers 51 to 60 each only ask for a settings placeholder carrying their own number.
  for (int placeholder = 51; placeholder <= 60; ++placeholder) {
    cases.push_back({placeholder, {"placeholder:" + std::to_string(placeholder)}, {}});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.number));
    // A fresh rig for each case, so no queued answer, database change or connection carries over.
    MenuRig rig;
    if (c.answer) rig.listsWindow.answers.push_back(c.answer);
    rig.run(c.number);
    EXPECT_EQ(rig.ui.events, c.ui);
    EXPECT_EQ(rig.sent(), c.sent);
    // Only the constructor's connection may appear; none of these numbers is the saved-server
    // button.
    EXPECT_EQ(rig.opened.size(), 1u) << "only a saved-server button connects";
  }
}

TEST(MenuCommands, InputBoxesAndLookupsAskForTheRightThing) {
  MenuRig rig;
  // Answers are used in order: nullopt cancels the MaxPing box of 12, and "hello" is the message
  // for 36.
  rig.listsWindow.answers = {std::nullopt, "hello"};
  rig.run(12);  // cancelled: nothing sent
  rig.run(36);
  EXPECT_EQ(rig.listsWindow.questions,
            (std::vector<std::pair<std::string, std::string>>{{"Set MaxPing", "Please enter a value:"},
                                                              {"Message - Anna Maria", "Message:"}}));
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"players", "say 1 hello"}));

  rig.run(40);
  rig.run(42);
  rig.run(45);
  // Each look-up asks for the selected address: the player's, the database record's and the
  // admin's.
  EXPECT_EQ(rig.web.targets(), (std::vector<std::string>{"GET /iplocation/?ip=10.0.0.7", "GET /iplocation/?ip=192.168.1.10",
                                                         "GET /iplocation/?ip=127.0.0.1"}));
}

TEST(MenuCommands, WithoutASelectedRowOnlyTheLookupsAsk) {
  MenuRig rig;
  rig.rows.rows.clear();
  // With no row selected, none of these commands opens, copies, sends or asks anything.
  for (int number : {3, 4, 6, 18, 19, 20, 21, 22, 23, 29, 30, 31, 32, 33, 36, 43, 44}) rig.run(number);
  EXPECT_TRUE(rig.ui.events.empty());
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_TRUE(rig.listsWindow.questions.empty());

  // The look-ups ask for the empty address; the box is titled with the empty name or address.
  for (int number : {40, 42, 45}) rig.run(number);
  // All three boxes are still shown, with an empty title before the location.
  EXPECT_EQ(rig.ui.events, (std::vector<std::string>(3, "box:|Location: Germany|info")));
  EXPECT_EQ(rig.web.targets(), std::vector<std::string>(3, "GET /iplocation/?ip="));
}

TEST(MenuCommands, SavedServerButtonConnectsWithItsStoredServerWhileConnected) {
  MenuRig rig;
  ASSERT_TRUE(rig.session.connected());
  // Pressing the saved-server button while connected opens a second connection to the stored
  // address and password.
  rig.run(kServerButton);
  EXPECT_EQ(rig.opened, (std::vector<std::string>{"10.1.2.3:2302", "127.0.0.9:2310"}));
  EXPECT_TRUE(rig.session.connected());
  EXPECT_EQ(rig.session.currentServer().password, "pw");
  // Mode -1: no dialog is closed and window 0 is left alone.
  for (const std::string &event : rig.sessionEvents.events()) {
    EXPECT_NE(event.rfind("close:", 0), 0u) << event;
    EXPECT_NE(event, "enable") << event;
  }
  // Two logins: the constructor's and the button's.
  EXPECT_EQ(rig.wire->logins, 2);
}

TEST(MenuCommands, UpdaterStartsOnlyWhenItIsAnExecutableBesideTheProgram) {
  MenuRig rig;
  rig.run(66);
  EXPECT_EQ(rig.ui.events, (std::vector<std::string>{"start:" + rig.dir.file("Update")}));

  rig.ui.events.clear();
  ::chmod(rig.dir.file("Update").c_str(), 0644);
  rig.run(66);
  std::filesystem::remove(rig.dir.file("Update"));
  std::filesystem::create_directory(rig.dir.file("Update"));
  rig.run(66);
  EXPECT_TRUE(rig.ui.events.empty());
}

TEST(MenuCommands, ScriptRequesterRunsTheChosenFileOnly) {
  MenuRig rig;
  // The first requester is cancelled, so only the second run's answer reaches runScript, with an
  // empty argument.
  rig.ui.fileAnswers = {"", "Scripts/hello.bs"};
  rig.run(46);
  rig.run(46);
  ASSERT_EQ(rig.ui.events.size(), 3u);
  EXPECT_EQ(rig.ui.events[2], "script:Scripts/hello.bs|");
}

TEST(MenuCommands, ReturnActsByTheFocusedGadget) {
  MenuRig rig;
  rig.ui.boxText = "hi";
  rig.ui.focus = kBanSearchText;
  // The ban search field runs the ban list search without reading or emptying the command box.
  rig.run(35);
  rig.ui.focus = 11;  // the player list
  // Focus 11, the player list, makes Return do nothing.
  rig.run(35);
  EXPECT_EQ(rig.ui.events, (std::vector<std::string>{"findInBanList"}));
  EXPECT_EQ(rig.ui.boxText, "hi");

  rig.ui.focus = kCommandBox;
  rig.run(35);
  rig.ui.boxText = "!players";
  rig.run(35);
  rig.ui.boxText = "!clear";
  rig.run(35);
  // The chat line is sent behind the admin name; "!clear" is not listed again because the history
  // already holds it.
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"say -1 [Tester] hi", "players"}));
  EXPECT_EQ(rig.ui.events, (std::vector<std::string>{"findInBanList", "entry:[Tester] hi|9", "emptyBox",
                                                     "entry:!players|-1", "emptyBox", "clearLog", "emptyBox"}));
}

TEST(MenuCommands, ImportReportsTheResultAndShowsEveryRecord) {
  MenuRig rig;
  std::ofstream(rig.dir.file("notes.db")) << "not a database";
  players::PlayersDatabase other(rig.dir.file("other.db"));
  ASSERT_TRUE(other.open());
  ASSERT_TRUE(other.storePlayerRecord("Zoe", "99999999999999999999999999999999", "1.1.1.1", "x:1", "2024-01-01T00:00"));
  other.close();

  // Cancelled, then a file that is not a database, then a real database with one more record.
  rig.ui.fileAnswers = {"", rig.dir.file("notes.db"), rig.dir.file("other.db")};
  const std::string requester = "open-requester:Import Database...||DB File (*.db)|*.db";
  rig.run(27);
  rig.run(27);
  rig.run(27);
  EXPECT_EQ(rig.ui.events,
            (std::vector<std::string>{
                requester, requester, "box:Korvane|Could not import database!", requester,
                "database:Peter@10.1.2.3:2302,Anna Maria@10.1.2.3:2302,Peter@10.9.9.9:2302,Zoe@x:1",
                "box:Korvane|Database was imported successfully!"}));
}

TEST(MenuCommands, ExportNamesTheFileDotDbAndReportsTheResult) {
  struct Export {
    const char *chosen;
    const char *written;
  };
  const Export exports[] = {
      {"players", "players.db"}, {"x.DB", "x.DB"},         {"x.dB", "x.dB"},
      {"a.db.bak", "a.db.bak.db"}, {"db", "db.db"}, {"donn\xC3\xA9" "es", "donn\xC3\xA9" "es.db"},
  };
  for (const Export &e : exports) {
    SCOPED_TRACE(e.chosen);
    MenuRig rig;
    std::filesystem::create_directory(rig.dir.file("out"));
    rig.ui.fileAnswers = {rig.dir.file("out/") + e.chosen};
    rig.run(28);
    EXPECT_TRUE(std::filesystem::is_regular_file(rig.dir.file("out/") + e.written));
    ASSERT_EQ(rig.ui.events.size(), 2u);
    EXPECT_EQ(rig.ui.events[1], "box:Korvane|Database was exported successfully!");
  }

  MenuRig rig;
  // A cancelled requester shows no box; a path inside missing folders ends in the failure box.
  rig.ui.fileAnswers = {"", rig.dir.file("missing/folder/x")};
  rig.run(28);
  rig.run(28);
  ASSERT_EQ(rig.ui.events.size(), 3u);
  EXPECT_EQ(rig.ui.events[2], "box:Korvane|Could not export database!");
}

TEST(MenuCommands, DatabaseOffForTheRunMakesItsCommandsDoNothing) {
  MenuRig rig;
  rig.databaseOn = false;
  // None of the four database commands opens a requester or shows rows.
  for (int number : {23, 24, 27, 28}) rig.run(number);
  EXPECT_TRUE(rig.ui.events.empty());
}

TEST(MenuCommands, DatabaseSearchByColumnOfTheSearchForList) {
  MenuRig rig;
  MenuCommands commands(rig.session, rig.lists, rig.queue, rig.ui, rig.rows, rig.environment());
  // Column 0 gives no database event; columns 1, 3 and 4 search name, address and server.
  commands.searchDatabase(0, "peter", false);  // "Search for" names no column
  commands.searchDatabase(1, "ann", false);
  // Only this search passes true, and the full address finds Peter's first record only.
  commands.searchDatabase(3, "192.168.1.10", true);
  commands.searchDatabase(4, "10.9", false);
  EXPECT_EQ(rig.ui.events, (std::vector<std::string>{"database:Anna Maria@10.1.2.3:2302",
                                                     "database:Peter@10.1.2.3:2302,Peter@10.9.9.9:2302",
                                                     "database:Peter@10.9.9.9:2302"}));
}

} // namespace
} // namespace korvane::app
