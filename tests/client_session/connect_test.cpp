// Connecting and disconnecting: origins, saved servers, "/c", reconnecting while connected.
#include <gtest/gtest.h>

#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::Harness;

// Two entries share the description "Main" with different hosts and ports, so lookups by
// description show which match wins.
class SavedServers final : public SavedServerSource {
 public:
  std::vector<SavedServer> savedServers() const override { return servers; }
  std::vector<SavedServer> servers{
      {"Main", "main.example", 2302, "one"},
      {"Training", "train.example", 2402, "two"},
      {"Main", "other.example", 2502, "three"},
  };
};

// Notes each lists callback and then sends the matching command, so the expected events show each
// request just before the datagram it causes.
class RecordingLists final : public SessionLists {
 public:
  explicit RecordingLists(testing::EventLog& log) : m_log(log) {}
  void requestPlayers(Session& session, std::int32_t argument) override {
    m_log.add("requestPlayers:" + std::to_string(argument));
    (void)session.sendCommand("players");
  }
  void requestMissions(Session& session) override {
    m_log.add("requestMissions");
    (void)session.sendCommand("missions");
  }
  void clearLists() override { m_log.add("clearLists"); }

 private:
  testing::EventLog& m_log;
};

// Every origin is expected to log in and send the first four requests with sequences 0 to 3, then
// refresh the window and turn controls on. Only QuickConnect and ServerManager also enable and
// close their window (3 or 4). The connect script always comes last.
TEST(ConnectServer, WindowStepsByOrigin) {
  struct Case {
    ConnectOrigin origin;
    std::vector<std::string> closing;
  };
  const Case cases[] = {
      {ConnectOrigin::QuickConnect, {"enable", "close:3"}},
      {ConnectOrigin::ServerManager, {"enable", "close:4"}},
      {ConnectOrigin::ScriptOrReconnect, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.origin));
    Harness h;
    RecordingLists lists(h.events);
    h.session.setSessionLists(&lists);
    h.session.connectServer(c.origin);
    // The packets are built with sequences 0 to 3, so the counter is expected to start at 0 after
    // the login. The players request goes through requestPlayers with argument 1, and the missions
    // request through requestMissions.
    std::vector<std::string> expected{"send:" + hexBytes(asBytes(buildLoginPacket("secret"))),
                                      "send:" + hexBytes(asBytes(buildCommandPacket(0, "version"))),
                                      "send:" + hexBytes(asBytes(buildCommandPacket(1, "maxping"))),
                                      "requestPlayers:1",
                                      "send:" + hexBytes(asBytes(buildCommandPacket(2, "players"))),
                                      "requestMissions",
                                      "send:" + hexBytes(asBytes(buildCommandPacket(3, "missions"))),
                                      "clearChat",
                                      "log:Connected to game.example:2302",
                                      "title:game.example : 2302 | Korvane",
                                      "status0:Host: game.example : 2302",
                                      "controls:on"};
    expected.insert(expected.end(), c.closing.begin(), c.closing.end());
    expected.push_back("connectScript");
    EXPECT_EQ(h.events.events(), expected);
    EXPECT_TRUE(h.session.connected());
  }
}

// The second connect must close the first socket itself: two opens and one close, with clearLists
// as the very first event.
TEST(ConnectServer, ConnectingWhileConnectedDisconnectsFirst) {
  Harness h;
  RecordingLists lists(h.events);
  h.session.setSessionLists(&lists);
  h.connect();
  {
    std::lock_guard lock(h.session.networkMutex());
    h.session.sendCommandWithTicket("bans", nullptr, 0, "");
  }
  h.events.clear();
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  EXPECT_TRUE(h.session.connected());
  EXPECT_EQ(h.net->opened, 2);
  EXPECT_EQ(h.net->closed, 1);
  const auto events = h.events.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "clearLists");
  const auto off = std::find(events.begin(), events.end(), "controls:off");
  const auto on = std::find(events.begin(), events.end(), "controls:on");
  ASSERT_NE(off, events.end());
  EXPECT_LT(off, on);
  // The title reset is expected as the event right after "controls:off".
  EXPECT_EQ(std::find(events.begin(), events.end(), "title:Korvane") - events.begin(), off - events.begin() + 1);
  // The new session starts over: counter from 0, only its own tickets.
  for (const auto& ticket : h.session.pendingRequests()) EXPECT_LE(ticket.sequence, 3);
  // In the first session the four login requests took 0 to 3 and "bans" took 4. Tickets bounded by
  // 3, and a counter at 4 after four new requests, show the old ticket was dropped.
  EXPECT_EQ(h.session.sequenceCounter(), 4);
}

// With no session, disconnecting still returns kSessionEnded. It only turns the controls off,
// resets the title and clears the four status fields, and it opens no socket.
TEST(ConnectServer, DisconnectWithoutSessionOnlyResetsTheWindow) {
  Harness h;
  EXPECT_EQ(h.session.disconnectServer(), kSessionEnded);
  EXPECT_EQ(h.events.events(), (std::vector<std::string>{"controls:off", "title:Korvane", "status0:", "status1:",
                                                         "status2:", "status3:"}));
  EXPECT_EQ(h.net->opened, 0);
}

// Verdicts 0, 2 and 0xFF, a missing answer and a failed open all fail alike. Each gives exactly
// one error box and no title, and closes every socket it opened.
TEST(ConnectServer, FailuresShowOneMessageBox) {
  struct Case {
    const char* name;
    bool openFails;
    std::optional<std::uint8_t> verdict;
  };
  const Case cases[] = {
      {"connection not made", true, 1},
      {"login refused", false, 0},
      {"login verdict 2", false, 2},
      {"login verdict 0xFF", false, 0xFF},
      {"no answer", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.net->openFails = c.openFails;
    h.net->loginVerdict = c.verdict;
    h.session.connectServer(ConnectOrigin::QuickConnect);
    EXPECT_FALSE(h.session.connected());
    EXPECT_EQ(h.eventsWith("box:"), (std::vector<std::string>{"Error:Could not connect!"}));
    EXPECT_TRUE(h.eventsWith("title:").empty());
    EXPECT_EQ(h.net->opened, h.net->closed) << "a failed login closes its socket";
    // No "extra" datagram after the login, and nothing pumps.
    EXPECT_LE(h.net->sent.size(), 1u);
    // A chat message pushed after the failure must not be shown, because no session is left to
    // pump it.
    h.net->push(testing::messageDatagram(0, "(Side) x"));
    h.pump();
    EXPECT_TRUE(h.eventsWith("chat:").empty());
  }
}

// Before the real acceptance the queue holds a server message and a reply with byte 8 equal to 1,
// a refusal from a foreign sender and a refusal with byte 2 altered. Only the last, intact login
// reply from the server may decide.
TEST(ConnectServer, OtherDatagramsDuringTheLoginWaitAreIgnored) {
  Harness h;
  h.net->loginVerdict.reset();
  // Byte 8 of each is 1 (the accepted verdict) or a refusal from elsewhere; only the server's
  // type-0x00 reply decides.
  h.net->push(testing::messageDatagram(1, "(Side) early"));
  h.net->push(testing::replyDatagram(1, ""));
  h.net->push(buildPacket(PacketType::Login, std::string_view("\x00", 1)), false);  // refusal, foreign sender
  std::string corrupt = buildPacket(PacketType::Login, std::string_view("\x00", 1));
  corrupt[2] ^= 0x01;
  h.net->push(corrupt);
  h.net->push(buildPacket(PacketType::Login, std::string_view("\x01", 1)));
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  EXPECT_TRUE(h.session.connected());
  EXPECT_LT(h.clock.sleptMs(), kLoginWaitMs);
  // Every queued datagram is consumed during the login wait, which ends before kLoginWaitMs; the
  // pump afterwards shows none of them as chat.
  EXPECT_TRUE(h.net->incoming.empty());
  h.pump();
  EXPECT_TRUE(h.eventsWith("chat:").empty());
}

// A login reply that becomes ready a given time after the login was sent.
class LateLoginReplyTransport final : public Transport {
 public:
  // When a datagram with type byte 0x00 is sent, a reply is scheduled delayMs later by the given
  // clock. A ready time of -1 means nothing is pending.
  LateLoginReplyTransport(Clock& clock, std::int64_t delayMs) : m_clock(clock), m_delayMs(delayMs) {}
  int send(std::span<const std::uint8_t> datagram) override {
    if (datagram.size() >= 8 && datagram[7] == 0x00) m_readyAt = m_clock.nowMs() + m_delayMs;
    return static_cast<int>(datagram.size());
  }
  // Nothing is ready until the scheduled time is reached, so the session must keep polling for the
  // whole delay.
  int poll() override { return m_readyAt >= 0 && m_clock.nowMs() >= m_readyAt ? 1 : 0; }
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    // Each read clears the schedule and yields an accepting login reply, so at most one reply is
    // seen per login sent.
    m_readyAt = -1;
    const std::string reply = buildPacket(PacketType::Login, std::string_view("\x01", 1));
    std::copy(reply.begin(), reply.end(), reinterpret_cast<char*>(buffer.data()));
    return {static_cast<int>(reply.size()), true};
  }
  bool writesDebugLog() const override { return false; }

 private:
  Clock& m_clock;
  std::int64_t m_delayMs;
  std::int64_t m_readyAt = -1;
};

// The window is kept answering between the polls of the wait (every kLoginPollMs).
TEST(ConnectServer, LoginReplyCountsUntilTheWaitIsOver) {
  struct Case {
    std::int64_t delayMs;
    bool connected;
    int loginWaits;
  };
  // The 2,995 ms delay and the full kLoginWaitMs delay both connect after 300 window waits. So a
  // reply that lands exactly at the end of the wait still counts, while one arriving a millisecond
  // later is refused after the same number of waits.
  const Case cases[] = {{0, true, 0}, {2995, true, 300}, {kLoginWaitMs, true, 300}, {kLoginWaitMs + 1, false, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayMs);
    Harness h;
    h.session.setTransportFactory([&h, &c](int, std::string_view, int) -> std::unique_ptr<Transport> {
      return std::make_unique<LateLoginReplyTransport>(h.clock, c.delayMs);
    });
    h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
    EXPECT_EQ(h.session.connected(), c.connected);
    EXPECT_EQ(h.eventsWith("box:").empty(), c.connected);
    EXPECT_EQ(h.window.loginWaits, c.loginWaits);
  }
}

// A server is saved only if both host and port match. Port 9999 on the same host is not saved, and
// the descriptions keep "Training" from before, while the trigger host and port follow the new
// current server.
TEST(ConnectServer, SavedServerDescriptionAndTriggerTarget) {
  Harness h;
  SavedServers saved;
  h.session.setSavedServerSource(&saved);
  h.session.setCurrentServer({"train.example", 2402, "two"});
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  EXPECT_TRUE(h.session.savedServer());
  EXPECT_EQ(h.session.serverDescription(), "Training");
  EXPECT_EQ(h.session.spyDescription(), "Training");
  // Same host, other port: not saved; descriptions keep their values; trigger target follows.
  h.session.setCurrentServer({"train.example", 9999, "two"});
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  EXPECT_FALSE(h.session.savedServer());
  EXPECT_EQ(h.session.serverDescription(), "Training");
  EXPECT_EQ(h.session.triggerHost(), "train.example");
  EXPECT_EQ(h.session.triggerPort(), 9999);
}

TEST(ConnectServer, SavedServerAndCommandLineEntryPoints) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // empty name: connectSavedServer with args[0]
    bool savedServerEntry;
    std::optional<std::string> host;
    int closedWindow;
  };
  // Descriptions match case-sensitively, so "main" finds nothing, and the first "Main" entry wins.
  // Only a lowercase "/c" followed by a known description connects.
  const Case cases[] = {
      {"server manager, first match wins", {"Main"}, true, "main.example", kServerManagerWindow},
      {"server manager, no match", {"main"}, true, std::nullopt, 0},
      {"/c with a description", {"/c", "Training"}, false, "train.example", kQuickConnectWindow},
      {"/C is not the switch", {"/C", "Training"}, false, std::nullopt, 0},
      {"/c with an unknown description", {"/c", "Nowhere"}, false, std::nullopt, 0},
      {"/c alone", {"/c"}, false, std::nullopt, 0},
      {"no parameters", {}, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    SavedServers saved;
    h.session.setSavedServerSource(&saved);
    std::string seenHost;
    h.session.setTransportFactory([&](int, std::string_view host, int) -> std::unique_ptr<Transport> {
      seenHost = host;
      return std::make_unique<testing::FakeTransport>(h.net);
    });
    // Both entry points return 0 whether or not they connect.
    if (c.savedServerEntry) {
      EXPECT_EQ(h.session.connectSavedServer(c.args[0]), 0);
    } else {
      EXPECT_EQ(h.session.connectFromCommandLine(c.args), 0);
    }
    EXPECT_EQ(h.session.connected(), c.host.has_value());
    if (!c.host) {
      // A failed lookup leaves the event log empty: unlike a failed connection, it shows no error
      // box.
      EXPECT_TRUE(h.events.events().empty());
      continue;
    }
    EXPECT_EQ(seenHost, *c.host);
    // Each entry point closes only its own window: the server manager or the quick-connect window.
    EXPECT_EQ(h.eventsWith("close:"), (std::vector<std::string>{std::to_string(c.closedWindow)}));
  }
}

} // namespace
} // namespace korvane::session
