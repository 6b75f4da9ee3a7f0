// Commands that wait for their pause during a flood of server messages: the login's first
// requests, the ban list's three commands, commands sent back to back and the player refresh's
// wait. Every message is acknowledged when it arrives and shown once, in order; the commands keep
// their order and their pauses.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>

#include "fixtures.h"
#include "lists/lists_window.h"
#include "lists/pending_actions.h"
#include "lists/player_commands.h"
#include "lists/server_lists.h"
#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::EventLog;
using testing::FakeNetwork;
using testing::RecordingWindow;
using testing::shownMessage;

constexpr std::int64_t kPauseMs = 100;
// One message a millisecond, longer than any of the waits below.
constexpr int kFloodMessages = 700;

// A session of the program's kind (lists, action queue, 100 ms between commands) on the fake
// network, whose datagrams arrive by the manual clock.
struct Rig {
  Rig() {
    net->clock = &clock;
    session.setTransportFactory(testing::fakeFactory(net));
    session.setCurrentServer({"game.example", 2302, "secret"});
    session.setSessionLists(&lists);
    session.setPendingActionSource(&queue);
  }
  static SessionSettings settings() {
    SessionSettings s;
    s.sendPauseMs = kPauseMs;
    return s;
  }
  // One step of the network thread, woken by a datagram a millisecond later.
  void step() {
    clock.advance(1);
    std::lock_guard lock(session.networkMutex());
    session.pumpNetwork();
  }
  // The flood: message i (the sample texts in turn, numbered) arrives 1 + i ms from now.
  void startFlood() {
    const std::vector<std::string> samples = rcon_server::sampleServerMessages();
    floodStart = clock.nowMs();
    for (int i = 0; i < kFloodMessages; ++i) {
      texts.push_back(samples[static_cast<std::size_t>(i) % samples.size()] + " #" + std::to_string(i));
      net->pushAt(floodStart + 1 + i, testing::messageDatagram(static_cast<std::uint8_t>(i), texts.back()));
    }
  }
  // Commands sent from `from` on (their index in the sent datagrams), with their times.
  std::vector<std::pair<std::string, std::int64_t>> commandsFrom(std::size_t from) const {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (std::size_t i = from; i < net->sent.size(); ++i) {
      const std::string& d = net->sent[i];
      if (d.size() > kMinDatagramSize && static_cast<std::uint8_t>(d[7]) == 0x01) {
        out.emplace_back(testing::commandText(d), net->sentAt[i]);
      }
    }
    return out;
  }

  ManualClock clock;
  EventLog events;
  RecordingWindow window{events};
  std::shared_ptr<FakeNetwork> net = std::make_shared<FakeNetwork>();
  Session session{settings(), clock, window};
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists{listsWindow, lists::ListsSettings{}};
  lists::ActionQueue queue{session, lists};
  std::int64_t floodStart = 0;
  std::vector<std::string> texts;
};

TEST(CommandPauses, MessagesDuringAWaitingCommandAreAcknowledgedAtOnceAndShownOnceInOrder) {
  struct Case {
    const char* name;
    bool connectFirst;
    // Starts the commands; the rig's steps carry out the rest.
    std::function<void(Rig&)> start;
    // The commands that follow and their times after the first of them.
    std::vector<std::pair<std::string, std::int64_t>> commands;
  };
  const Case cases[] = {
      {"login and its first requests, the network thread stepping while the window is set up", false,
       [](Rig& rig) {
         rig.window.duringSetUp = [&rig] {
           for (int i = 0; i < 30; ++i) rig.step();
         };
         rig.session.connectServer(ConnectOrigin::ScriptOrReconnect);
         ASSERT_TRUE(rig.session.connected());
       },
       {{"version", 0}, {"maxping", 100}, {"players", 200}, {"missions", 300}}},
      {"ban list queued for the pump", true, [](Rig& rig) { rig.queue.queue(lists::ActionCode::RequestBans); },
       {{"writeBans", 0}, {"loadBans", 200}, {"bans", 400}}},
      {"commands sent back to back, as a script does", true,
       [](Rig& rig) {
         std::lock_guard lock(rig.session.networkMutex());
         for (const char* text : {"one", "two", "three"}) {
           rig.session.sendCommandWithTicket(text, nullptr, kEchoReplyArgument, "", false);
         }
       },
       {{"one", 0}, {"two", 100}, {"three", 200}}},
      {"player refresh waiting for its reply", true,
       [](Rig& rig) {
         rig.net->pushAt(rig.clock.nowMs() + 300, testing::replyDatagram(rig.session.sequenceCounter(), "Players:\n"));
         EXPECT_EQ(lists::refreshPlayersSync(rig.session, rig.lists), lists::WaitResult::Received);
       },
       {{"players", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.connectFirst) {
      rig.session.connectServer(ConnectOrigin::ScriptOrReconnect);
      rig.clock.advance(1000);
    }
    const std::size_t firstSent = rig.net->sent.size();
    rig.events.clear();
    rig.startFlood();
    c.start(rig);
    while (rig.clock.nowMs() <= rig.floodStart + kFloodMessages + 1) rig.step();

    // The commands in their order, with their pauses.
    auto commands = rig.commandsFrom(firstSent);
    ASSERT_FALSE(commands.empty());
    if (!c.connectFirst) {
      ASSERT_EQ(static_cast<std::uint8_t>(rig.net->sent[firstSent][7]), 0x00) << "the login comes first";
      EXPECT_EQ(commands.front().second - rig.net->sentAt[firstSent], kPauseMs);
    }
    const std::int64_t first = commands.front().second;
    for (auto& command : commands) command.second -= first;
    EXPECT_EQ(commands, c.commands);

    // Each message acknowledged once, in order, in the step or wait that read it.
    std::vector<std::int64_t> ackDelays;
    for (std::size_t i = 0; i < rig.net->sent.size(); ++i) {
      const std::string& d = rig.net->sent[i];
      if (d.size() != kMinDatagramSize || static_cast<std::uint8_t>(d[7]) != 0x02) continue;
      const std::size_t n = ackDelays.size();
      ASSERT_LT(n, rig.texts.size());
      EXPECT_EQ(static_cast<std::uint8_t>(d[8]), static_cast<std::uint8_t>(n)) << n;
      ackDelays.push_back(rig.net->sentAt[i] - (rig.floodStart + 1 + static_cast<std::int64_t>(n)));
    }
    ASSERT_EQ(ackDelays.size(), rig.texts.size());
    EXPECT_LE(*std::max_element(ackDelays.begin(), ackDelays.end()), kCommandWaitPollMs);

    // Shown once each, in order; after "Connected to ..." when they came during the login.
    std::vector<std::string> shown;
    bool connectedLine = c.connectFirst;
    for (const std::string& e : rig.events.events()) {
      if (e == "log:Connected to game.example:2302") connectedLine = true;
      if (auto text = shownMessage(e)) {
        EXPECT_TRUE(connectedLine) << "shown before \"Connected to ...\": " << *text;
        shown.push_back(*text);
      }
    }
    EXPECT_EQ(shown, rig.texts);
  }
}

// Messages taken in while a command waits are handled by later steps only while their session
// lasts: not after a reply handler ended it, nor after a disconnect, nor in the next session.
TEST(CommandPauses, DatagramsTakenInDuringAWaitEndWithTheirSession) {
  struct Case {
    const char* name;
    bool shutdownReply;  // else the session is ended from outside the pump
    std::size_t shown;
  };
  constexpr int kMessages = 50;
  constexpr int kReplyAfter = 20;
  const Case cases[] = {
      {"\"#shutdown\" reply among them", true, kReplyAfter},
      {"disconnect from another thread", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.session.connectServer(ConnectOrigin::ScriptOrReconnect);
    rig.clock.advance(1000);
    rig.events.clear();
    const std::int64_t start = rig.clock.nowMs();
    {
      std::lock_guard lock(rig.session.networkMutex());
      const int shutdown = rig.session.sendCommandWithTicket(
          "#shutdown", [](Session& s, std::string_view, std::int32_t) { return s.disconnectServer(); }, 0, "");
      for (int i = 0; i < kMessages; ++i) {
        rig.net->pushAt(start + 1 + i, testing::messageDatagram(static_cast<std::uint8_t>(i), "line #" + std::to_string(i)));
        if (i + 1 == kReplyAfter && c.shutdownReply) {
          rig.net->pushAt(start + 1 + i, testing::replyDatagram(static_cast<std::uint8_t>(shutdown), ""));
        }
      }
      rig.session.sendCommand("say -1 hello");  // waits 100 ms: everything is taken in meanwhile
    }
    ASSERT_TRUE(rig.net->incoming.empty());
    if (!c.shutdownReply) rig.session.disconnectServer();
    rig.step();
    EXPECT_FALSE(rig.session.connected());
    rig.session.connectServer(ConnectOrigin::ScriptOrReconnect);
    for (int i = 0; i < 10; ++i) rig.step();

    std::vector<std::string> shown;
    for (const std::string& e : rig.events.events()) {
      if (auto text = shownMessage(e)) shown.push_back(*text);
    }
    ASSERT_EQ(shown.size(), c.shown);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], "line #" + std::to_string(i));
  }
}

} // namespace
} // namespace korvane::session
