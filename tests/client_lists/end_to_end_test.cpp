// The lists layer against the loopback test server over 127.0.0.1.
#include "lists/player_commands.h"

#include "list_test_support.h"
#include "rcon_server.h"
#include "reply_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace korvane::lists;
using namespace korvane::lists::testing;
namespace rcon = korvane::rcon_server;

namespace {

// Each simulated millisecond of waiting yields this long in real time, so the server thread can answer.
constexpr std::int64_t kRealYieldUs = 200;
// At 200 µs of real time per simulated millisecond, giving up after 5000 steps means about five
// simulated seconds and about one real second of yielding.
constexpr int kMaxWaitSteps = 5000;

class ListEndToEnd : public ::testing::Test {
protected:
  // start() must succeed before port() is read for the current server, and the lists layer and the
  // queue are attached before any connect.
  void SetUp() override {
    ASSERT_TRUE(m_server.start());
    m_clock.setRealSleepUs(kRealYieldUs);
    m_session.setSessionLists(&m_lists);
    m_session.setPendingActionSource(&m_queue);
    m_session.setCurrentServer({"127.0.0.1", m_server.port(), "secret"});
  }

  // No pause between commands, so the tests do not have to wait out a send pause in simulated
  // time.
  static korvane::session::SessionSettings settings() {
    korvane::session::SessionSettings s;
    s.sendPauseMs = 0;
    return s;
  }

  // Pumps (with the NetworkMutex, as the network thread does) until the condition holds.
  bool pumpUntil(const std::function<bool()> &done) {
    // Each step pumps once, checks the condition outside the mutex, then spends one simulated
    // millisecond; a false result means the condition never held within kMaxWaitSteps.
    for (int step = 0; step < kMaxWaitSteps; ++step) {
      {
        // The lock covers only the pump, so the condition check and the sleep run unlocked, as
        // between network-thread ticks.
        std::lock_guard lock(m_session.networkMutex());
        m_session.pumpNetwork();
      }
      if (done()) return true;
      m_clock.sleepMs(1);
    }
    return false;
  }

  // Done once the queue has drained and the server has logged at least one new command. For an
  // action that sends several commands, the caller waits for the later results separately.
  bool runAction(PendingAction action) {
    const std::size_t before = m_server.commands().size();
    m_queue.queue(std::move(action));
    return pumpUntil([&] { return m_queue.size() == 0 && m_server.commands().size() > before; });
  }

  // The line must be the newest log line, not merely present somewhere in the log.
  bool lastLogLineIs(const std::string &line) {
    return pumpUntil([&] { return !m_sessionWindow.logLines.empty() && m_sessionWindow.logLines.back() == line; });
  }

  rcon::RconServer m_server;
  korvane::session::ManualClock m_clock;
  RecordingSessionWindow m_sessionWindow;
  RecordingListsWindow m_window;
  ServerLists m_lists{m_window, ListsSettings{}};
  ActionQueue m_queue{m_session, m_lists};
  // Members are destroyed in reverse order, so the session goes first, before the queue and lists
  // it points at, and the server outlives them all.
  korvane::session::Session m_session{settings(), m_clock, m_sessionWindow};
};

} // namespace

// Drives a full run of actions, then compares the exact command texts the server received, in
// order.
TEST_F(ListEndToEnd, ListsAndCommandsReachTheServer) {
  m_session.connectServer(korvane::session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(m_session.connected());
  // The login sends version, maxping, players and missions, and both views fill from those
  // replies.
  ASSERT_TRUE(pumpUntil([&] { return !m_window.playerViews.empty() && !m_window.missionViews.empty(); }));
  EXPECT_EQ(m_window.playerViews[0].playersStatus, "Players: 3");
  EXPECT_EQ(m_window.missionViews[0], (std::vector<std::string>{"co10_escape.Altis", "wasteland.Stratis"}));

  // Refresh, then the ban list (three commands) and the admins.
  ASSERT_TRUE(runAction(PendingAction{.code = ActionCode::RequestPlayers}));
  // The second player view comes from the refresh; the first came from the login.
  ASSERT_TRUE(pumpUntil([&] { return m_window.playerViews.size() == 2; }));
  ASSERT_TRUE(runAction(PendingAction{.code = ActionCode::RequestBans}));
  ASSERT_TRUE(pumpUntil([&] { return !m_window.banViews.empty(); }));
  EXPECT_EQ(m_window.banViews[0].bansStatus, "Bans: 3");

  // Kick and ban with texts in the ANSI code page; the ban from the dialog finds Anna's current number.
  ASSERT_TRUE(runAction(kickAction(3, "Caf\xC3\xA9")));
  // "2" days become 2880 minutes. The dialog sends players first and bans the number the GUID has
  // in that reply, 1 here.
  ASSERT_EQ(banPlayerFromDialog(m_session, m_lists, m_queue,
                                {"fedcba9876543210fedcba9876543210", "Spawn killing", false, "2"}),
            BanDialogResult::Queued);
  ASSERT_TRUE(pumpUntil([&] { return m_queue.size() == 0; }));

  ASSERT_TRUE(runAction(addBanAction("198.51.100.7", 0, "Proxy")));
  EXPECT_TRUE(lastLogLineIs("[GUID/IP has been banned.]"));
  // The action copies the ban number found in the model, 2 for this address, and the view row is
  // removed by its GUID/IP.
  const auto remove = removeBanAction(m_lists.models(), "203.0.113.5");
  ASSERT_TRUE(remove.has_value());
  ASSERT_TRUE(runAction(*remove));
  EXPECT_EQ(m_window.removedBanRows, std::vector<std::string>{"203.0.113.5"});

  ASSERT_TRUE(runAction(PendingAction{.code = ActionCode::Lock}));
  EXPECT_TRUE(lastLogLineIs("[The server has been locked.]"));
  ASSERT_TRUE(runAction(PendingAction{.code = ActionCode::Unlock}));
  EXPECT_TRUE(lastLogLineIs("[The server has been unlocked.]"));

  ASSERT_TRUE(runAction(sayToAllAction("Admin", "Restart in 5")));
  // The scripted answer for the message dialog. Sending it refreshes players first to find the
  // recipient's number, hence "players" before "say 1".
  m_window.answers.push_back("Hi Anna");
  ASSERT_TRUE(sendPlayerMessage(m_session, m_lists, "Anna Maria", "fedcba9876543210fedcba9876543210"));

  // Only the part before the first dot is sent as the mission name.
  const auto mission = loadMissionAction(m_lists.models().missions().at(0));
  ASSERT_TRUE(runAction(*mission));
  EXPECT_TRUE(lastLogLineIs("[Mission(co10_escape) has been loaded.]"));

  // One entry per command: the ban-list request sends three, and the kick goes out in the
  // single-byte code page.
  const std::vector<std::string> expected = {
      "version", "maxping", "players", "missions",
      "players",
      "writeBans", "loadBans", "bans",
      "kick 3 Caf\xE9",
      "players", "ban 1 2880 Spawn killing",
      "addban 198.51.100.7 0 Proxy",
      "removeBan 2",
      "#lock", "#unlock",
      "say -1 [Admin] Restart in 5",
      "players", "say 1 Hi Anna",
      "#mission co10_escape",
  };
  EXPECT_EQ(m_server.commandTexts(), expected);
}

// 60 rows of roughly 70 bytes each make the server split the reply; the view and model must still
// show all 60, down to the last name.
TEST_F(ListEndToEnd, LongPlayersReplyArrivesInPartsAndIsParsedWhole) {
  std::string reply = korvane::lists::fixtures::kPlayersHeader;
  for (int i = 0; i < 60; ++i) {
    reply += std::to_string(i) + "   10.0.0." + std::to_string(i) + ":2304   30   " + std::string(32, 'a') +
             "(OK) Player " + std::to_string(i) + "\n";
  }
  reply += "(60 players in total)";
  m_server.setReply("players", reply);  // several thousand bytes: a multi-part reply
  m_session.connectServer(korvane::session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(m_session.connected());
  ASSERT_TRUE(pumpUntil([&] { return !m_window.playerViews.empty(); }));
  EXPECT_EQ(m_window.playerViews[0].playersStatus, "Players: 60");
  EXPECT_EQ(m_lists.models().players().back().name, "Player 59");
}

// Here the session's own network thread runs. The test only queues actions and blocks in
// refreshPlayersSync, as the GUI thread would.
TEST_F(ListEndToEnd, NetworkThreadRunsQueuedActionsWhileTheGuiThreadWaits) {
  // Ten simulated milliseconds per network-thread tick: give each a real millisecond, so tickets do
  // not expire in simulated time before the server had a chance to answer.
  m_clock.setRealSleepUs(1000);
  m_session.connectServer(korvane::session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(m_session.connected());
  {
    // The jthread stops and joins when this scope ends, before the command texts are read.
    std::jthread network = m_session.startNetworkThread();
    m_queue.queue(PendingAction{.code = ActionCode::Lock});
    EXPECT_EQ(refreshPlayersSync(m_session, m_lists), WaitResult::Received);
    EXPECT_EQ(m_lists.models().playerCount(), 3u);
    m_queue.queue(PendingAction{.code = ActionCode::Unlock});
    // Seven commands: the login's four, then #lock, players and #unlock.
    EXPECT_TRUE(m_server.waitForCommands(7, std::chrono::seconds(20)));
  }
  const std::vector<std::string> texts = m_server.commandTexts();
  // Only the login's four have a fixed order; the other three may interleave across the two
  // threads, so they are compared sorted.
  const std::vector<std::string> first(texts.begin(), texts.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::string>{"version", "maxping", "players", "missions"}));
  std::vector<std::string> rest(texts.begin() + 4, texts.end());
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"#lock", "#unlock", "players"}));
  EXPECT_TRUE(m_session.connected());
}

// Invalid UTF-8 of a hostile server: names in the lists, models and database rows, log lines and
// chat lines all come through with U+FFFD in place of the bad bytes, nothing empty or lost.
TEST_F(ListEndToEnd, HostileBytesReachTheListsAsReplacementCharacters) {
  namespace fx = korvane::lists::fixtures;
  // One player row whose name holds a byte that is not valid UTF-8.
  m_server.setReply("players", fx::kPlayersHeader + "0   10.0.0.1:2304  25   " + fx::kGuidA + "(OK) Bad\xFFName\n" +
                                   "(1 players in total)");
  m_session.connectServer(korvane::session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(m_session.connected());
  ASSERT_TRUE(pumpUntil([&] { return !m_window.playerViews.empty(); }));
  ASSERT_EQ(m_window.playerViews[0].rows.size(), 1u);
  // EF BF BD is U+FFFD in UTF-8, taking the place of the single bad byte.
  EXPECT_EQ(m_window.playerViews[0].rows[0].columns[0], "Bad\xEF\xBF\xBDName");
  EXPECT_EQ(m_lists.models().players().at(0).name, "Bad\xEF\xBF\xBDName");

  // Two unsolicited server messages: the first only reaches the log, the second becomes a chat
  // line.
  ASSERT_TRUE(m_server.sendMessage("repro B \xFF end"));
  ASSERT_TRUE(m_server.sendMessage("(Global) X: chat \xFF end"));
  ASSERT_TRUE(pumpUntil([&] { return m_sessionWindow.chatLines.size() == 1; }));
  EXPECT_EQ(m_sessionWindow.chatLines[0], "(Global) X: chat \xEF\xBF\xBD end");
  // The log line has a prefix ending in ") : " before the message text.
  EXPECT_TRUE(std::any_of(m_sessionWindow.logLines.begin(), m_sessionWindow.logLines.end(),
                          [](const std::string &line) { return line.ends_with(") : repro B \xEF\xBF\xBD end"); }));
}
