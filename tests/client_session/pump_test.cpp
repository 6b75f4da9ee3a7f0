// The network pump: replies and tickets, server messages and their acknowledgement, filters,
// keep-alive, the pending action and handlers that end the session or pump again.
#include <gtest/gtest.h>

#include <random>

#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::Harness;
using testing::messageDatagram;
using testing::replyDatagram;

// Records each line handed to the hooks, prefixed with its kind, so the Spy-log and trigger feeds
// can each be compared as one vector.
class RecordingHooks final : public MessageHooks {
 public:
  void writeSpyLog(std::string_view line, LineKind kind) override { spy.push_back(tag(kind) + std::string(line)); }
  void offerToTriggers(std::string_view line, LineKind kind) override {
    triggers.push_back(tag(kind) + std::string(line));
  }
  static std::string tag(LineKind kind) { return kind == LineKind::Chat ? "chat:" : "log:"; }
  std::vector<std::string> spy;
  std::vector<std::string> triggers;
};

// A fixed saved-server list; SpyLogOnlyForSavedServersTriggersAlways shows savedServer() turning
// true only when the current server's host is in it.
class SavedServers final : public SavedServerSource {
 public:
  std::vector<SavedServer> savedServers() const override { return servers; }
  std::vector<SavedServer> servers;
};

TEST(PumpReplies, TicketMatchingStatusEchoAndHandler) {
  Harness h;
  h.connect();
  std::vector<std::pair<std::string, std::int32_t>> handled;
  {
    std::lock_guard lock(h.session.networkMutex());
    while (h.session.sequenceCounter() != 200) (void)h.session.sendCommand("x");
    // A handler ticket: the reply goes to the handler with argument 7, and the ticket's text is
    // logged in brackets.
    h.session.sendCommandWithTicket(
        "bans",
        [&handled](Session&, std::string_view reply, std::int32_t argument) {
          handled.emplace_back(std::string(reply), argument);
          return 0;
        },
        7, "Received ban list.");
    // No handler and kEchoReplyArgument: the reply itself is logged behind "> ".
    h.session.sendCommandWithTicket("#restart", nullptr, kEchoReplyArgument, "");
  }
  h.events.clear();
  // Sequence 199 has no ticket, so its reply reaches neither a handler nor the log.
  h.net->push(replyDatagram(199, "no ticket"));
  h.net->push(replyDatagram(200, "ban text"));
  h.net->push(replyDatagram(201, "Restarting"));
  // One pump per pushed datagram.
  for (int i = 0; i < 3; ++i) h.pump();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], (std::pair<std::string, std::int32_t>{"ban text", 7}));
  EXPECT_EQ(h.eventsWith("log:"), (std::vector<std::string>{"[Received ban list.]", "> Restarting"}));
  // Answered tickets are removed; those left come from the commands connect() sent, all below 199.
  for (const auto& ticket : h.session.pendingRequests()) EXPECT_LT(ticket.sequence, 199);
}

TEST(PumpReplies, VersionAndMaxPingShownOncePerSession) {
  Harness h;
  h.connect();
  // Sequences 0 and 1 are the first two commands after the login ("version", "maxping"); the
  // second reply to 0 must add no line.
  h.net->push(replyDatagram(0, "2.0.1"));
  h.net->push(replyDatagram(1, "250"));
  h.net->push(replyDatagram(0, "again"));
  for (int i = 0; i < 3; ++i) h.pump();
  EXPECT_EQ(h.eventsWith("log:"), (std::vector<std::string>{"Version: 2.0.1", "MaxPing: 250"}));
}

TEST(PumpMessages, AcknowledgedBeforeTheViewWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Chat lines, recognised by their prefix, get the colours the session picks and lose CR and LF;
  // other messages become log lines behind the clock's date; text stops at a zero byte.
  const Case cases[] = {
      {"chat line", "(Side) Peter: hello", "chat:(Side) Peter: hello|251,211,69|0,0,0"},
      {"chat line loses line breaks", "(Group) a\r\nb", "chat:(Group) ab|165,254,216|0,0,0"},
      {"admin chat line", "RCon admin #1: (Global) hi", "chat:RCon admin #1: (Global) hi|255,255,255|0,0,0"},
      {"log line with date", "Player #3 Peter (1.2.3.4:2304) connected",
       "log:(2024-05-01 | 13:45:07) : Player #3 Peter (1.2.3.4:2304) connected"},
      {"empty message", "", "log:(2024-05-01 | 13:45:07) : "},
      {"text ends at a zero byte", std::string("(Side) a\0junk", 13), "chat:(Side) a|251,211,69|0,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.connect();
    // Sequence 17 is arbitrary; the acknowledgement must carry the same number.
    h.net->push(messageDatagram(17, c.text));
    h.pump();
    const auto events = h.events.events();
    // Exactly two events, and their order is the point: the acknowledgement goes out before the
    // window is written.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "send:" + hexBytes(asBytes(buildAcknowledgement(17))));
    EXPECT_EQ(events[1], c.shown);
    // lastServerMessage holds the text up to any zero byte, with CR LF still in it; with no zero
    // byte, find gives npos and substr keeps the whole text.
    EXPECT_EQ(h.session.lastServerMessage(), c.text.substr(0, c.text.find('\0')));
  }
}

// A message is a re-send while its sequence has not been reused since it was taken in, however
// long ago that was and whatever its text; every copy is acknowledged.
TEST(PumpMessages, ResentMessageAcknowledgedEveryTimeShownOnce) {
  struct Delivery {
    std::int64_t afterMs;  // clock advance before this copy arrives
    std::uint8_t sequence;
    const char* text;
  };
  // Sequences 5 to 255 and 0 to 3 in turn: sequence 4 is next in line again afterwards.
  std::vector<Delivery> fullRound;
  // s runs from 5 to 259, and masking to a byte gives 5 to 255 then 0 to 3: 255 deliveries.
  for (int s = 5; s < 256 + 4; ++s) fullRound.push_back({0, static_cast<std::uint8_t>(s & 0xFF), "(Side) other"});
  // Joins three delivery lists into one case.
  const auto with = [](std::vector<Delivery> head, const std::vector<Delivery>& middle, std::vector<Delivery> tail) {
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* name;
    std::vector<Delivery> deliveries;
    std::size_t shown;
  };
  // Shown counts: sequence 4, re-sent after any delay, shows once; new sequences show even with
  // equal text; after a full round has reused 4, the same text under 4 shows again.
  const Case cases[] = {
      {"re-sent after 1000 ms", {{0, 4, "(Side) a: one"}, {1000, 4, "(Side) a: one"}}, 1},
      {"re-sent 10001 ms later", {{0, 4, "(Side) a: one"}, {10001, 4, "(Side) a: one"}}, 1},
      {"re-sent after newer messages", {{0, 4, "(Side) a: one"}, {0, 5, "(Side) b"}, {0, 60, "(Side) c"},
                                        {0, 4, "(Side) a: one"}, {0, 60, "(Side) c"}}, 3},
      {"another sequence, same text", {{0, 4, "(Side) a: one"}, {0, 5, "(Side) a: one"}}, 2},
      {"late message taken in after a newer one", {{0, 4, "(Side) a"}, {0, 6, "(Side) c"}, {0, 5, "(Side) b"},
                                                   {0, 5, "(Side) b"}}, 3},
      {"sequence reused with the same text", with({{0, 4, "(Side) a: one"}}, fullRound, {{0, 4, "(Side) a: one"}}),
       fullRound.size() + 2},
      {"a sequence skipped over in a later round comes late",
       with({{0, 4, "(Side) a: one"}}, fullRound, {{0, 10, "(Side) ten"}, {0, 6, "(Side) six"}}),
       fullRound.size() + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    RecordingHooks hooks;
    h.session.setMessageHooks(&hooks);
    h.connect();
    for (const Delivery& d : c.deliveries) {
      // The 10001 ms case shows that time alone never ends a message's re-send status.
      h.clock.advance(d.afterMs);
      h.net->push(messageDatagram(d.sequence, d.text));
      h.pump();
    }
    // Each copy, first or repeated, gets its own acknowledgement.
    EXPECT_EQ(h.eventsWith("send:").size(), c.deliveries.size()) << "every copy is acknowledged";
    EXPECT_EQ(h.eventsWith("chat:").size(), c.shown);
    // The triggers see exactly the messages the view shows, so repeats never reach them.
    EXPECT_EQ(hooks.triggers.size(), c.shown);
  }
}

TEST(PumpMessages, SpyLogOnlyForSavedServersTriggersAlways) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved server" : "unsaved server");
    Harness h;
    RecordingHooks hooks;
    SavedServers servers;
    // Only in the saved case does the saved host match the host the Harness sets as the current
    // server.
    servers.servers.push_back({"Main", saved ? "game.example" : "other.example", 2302, "secret"});
    h.session.setMessageHooks(&hooks);
    h.session.setSavedServerSource(&servers);
    h.connect();
    EXPECT_EQ(h.session.savedServer(), saved);
    h.net->push(messageDatagram(0, "(Direct) x: y"));
    h.net->push(messageDatagram(1, "Server restart"));
    h.net->push(messageDatagram(2, "(Group) a\r\nb"));  // a chat line reaches the hooks as shown
    for (int i = 0; i < 3; ++i) h.pump();
    const std::vector<std::string> expected{"chat:(Direct) x: y", "log:Server restart", "chat:(Group) ab"};
    EXPECT_EQ(hooks.triggers, expected);
    // The Spy log only receives lines for a saved server; triggers get them either way.
    EXPECT_EQ(hooks.spy, saved ? expected : std::vector<std::string>{});
  }
}

// Invalid UTF-8 of the server becomes U+FFFD once, where replies and messages come in: the views,
// the hooks (Spy log, triggers), handlers and the last server message all get the same text. A
// log line keeps to one line in the view.
TEST(PumpServerText, DecodedOnceWhereItComesIn) {
  Harness h;
  RecordingHooks hooks;
  SavedServers servers;
  servers.servers.push_back({"Main", "game.example", 2302, "secret"});
  h.session.setMessageHooks(&hooks);
  h.session.setSavedServerSource(&servers);
  h.connect();
  std::vector<std::string> handled;
  // Keeps the reply text each handler receives.
  const auto record = [&handled](Session&, std::string_view reply, std::int32_t) {
    handled.emplace_back(reply);
    return 0;
  };
  int players = 0, split = 0;
  {
    std::lock_guard lock(h.session.networkMutex());
    // The returned sequences are the ones the replies must carry to reach these tickets.
    players = h.session.sendCommandWithTicket("players", record, 1, "");
    split = h.session.sendCommandWithTicket("missions", record, 1, "");
    (void)h.session.sendCommandWithTicket("#debug", nullptr, kEchoReplyArgument, "");
  }
  h.events.clear();
  h.net->push(messageDatagram(0, "repro B \xFF end"));
  h.net->push(messageDatagram(1, "(Global) X: chat \xFF end"));
  // The CR LF followed by a timestamp-like text checks that a message cannot draw a second log
  // line.
  h.net->push(messageDatagram(2, "forged\r\n(2024-05-01 | 13:45:07) : fake"));
  h.net->push(replyDatagram(static_cast<std::uint8_t>(players), "0 1.2.3.4:2304 30 abc(OK) Bad\xFFName\n"));
  // A character split between two parts is whole again once they are joined.
  h.net->push(testing::partDatagram(static_cast<std::uint8_t>(split), 2, 0, "Caf\xC3"));
  h.net->push(testing::partDatagram(static_cast<std::uint8_t>(split), 2, 1, "\xA9"));
  // split + 1 is the "#debug" ticket, whose reply is echoed to the log behind "> ".
  h.net->push(replyDatagram(static_cast<std::uint8_t>(split + 1), "on \x80"));
  // Seven datagrams, one pump for each.
  for (int i = 0; i < 7; ++i) h.pump();

  // In the view the invalid byte becomes U+FFFD and CR LF become two blanks, so the forged stamp
  // stays inside one log line.
  EXPECT_EQ(h.eventsWith("log:"), (std::vector<std::string>{"(2024-05-01 | 13:45:07) : repro B \xEF\xBF\xBD end",
                                                           "(2024-05-01 | 13:45:07) : forged  (2024-05-01 | 13:45:07) : fake",
                                                           "> on \xEF\xBF\xBD"}));
  EXPECT_EQ(h.eventsWith("chat:"), std::vector<std::string>{"(Global) X: chat \xEF\xBF\xBD end|254,229,177|0,0,0"});
  const std::vector<std::string> lines{"log:repro B \xEF\xBF\xBD end", "chat:(Global) X: chat \xEF\xBF\xBD end",
                                       "log:forged\r\n(2024-05-01 | 13:45:07) : fake"};
  // The hooks get the repaired text but keep the CR LF, unlike the view.
  EXPECT_EQ(hooks.spy, lines);
  EXPECT_EQ(hooks.triggers, lines);
  EXPECT_EQ(h.session.lastServerMessage(), "forged\r\n(2024-05-01 | 13:45:07) : fake");
  // The handlers get repaired text, and the two joined parts form one whole character instead of
  // two replacements.
  EXPECT_EQ(handled, (std::vector<std::string>{"0 1.2.3.4:2304 30 abc(OK) Bad\xEF\xBF\xBDName\n", "Caf\xC3\xA9"}));
}

TEST(PumpFilters, DroppedDatagramsChangeNothing) {
  std::string badCrc = messageDatagram(3, "(Side) forged");
  // Byte 2 is inside the checksum field.
  badCrc[2] ^= 0x01;
  // With its header the datagram is longer than kPacketBufferSize.
  std::string oversized = messageDatagram(3, std::string(kPacketBufferSize, 'a'));
  std::string notBe = messageDatagram(3, "(Side) x");
  notBe[1] = 'F';
  // "BE" and a checksum that matches, but no 0xFF marker at byte 6.
  std::string noMarker = messageDatagram(3, "(Side) x");
  noMarker[6] = static_cast<char>(0xFE);
  const std::uint32_t crc = crc32Of(asBytes(std::string_view(noMarker).substr(6)));
  // Writes the recomputed CRC over bytes 6 onward into bytes 2 to 5, low byte first, so only the
  // marker check can reject the datagram.
  for (int i = 0; i < 4; ++i) noMarker[2 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    bool fromServer;
  };
  const Case cases[] = {
      {"foreign sender", messageDatagram(3, "(Side) forged"), false},
      {"bad checksum", badCrc, true},
      {"longer than 2048 bytes", oversized, true},
      {"shorter than 9 bytes", messageDatagram(3, "").substr(0, 8), true},
      {"not BE", notBe, true},
      {"byte 6 not 0xFF", noMarker, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.connect();
    // fromServer false stands for a datagram from another sender.
    h.net->push(c.bytes, c.fromServer);
    h.pump();
    // A dropped datagram gets no acknowledgement and no view line.
    EXPECT_TRUE(h.events.events().empty());
    EXPECT_EQ(h.session.lastServerMessage(), "");
  }
}

// Random datagrams with valid checksums (random type, sequence, part header and length) go through
// the pump without reading outside the datagram; sanitizer builds check the bounds.
TEST(PumpFilters, RandomValidDatagramsAreHandledSafely) {
  Harness h;
  h.connect();
  // A fixed seed makes every run feed the same datagrams.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 20000; ++i) {
    std::string body(static_cast<std::size_t>(length(random)), '\0');
    // About 200 in 256 bytes are 0 to 3, so small counts, indexes and zero bytes in part headers
    // come up often.
    for (char& c : body) c = static_cast<char>(byte(random) < 200 ? byte(random) % 4 : byte(random));
    const auto type = static_cast<PacketType>(byte(random) % 4);
    h.net->push(buildPacket(type, body));
    h.pump();
    if (i % 1000 == 0) {
      std::lock_guard lock(h.session.networkMutex());
      // Keeps some tickets pending so random replies can hit real ones; with kEchoReplyArgument
      // and no handler, a hit is only echoed.
      for (int k = 0; k < 3; ++k) h.session.sendCommandWithTicket("x", nullptr, kEchoReplyArgument, "s");
    }
  }
  // The session stays connected and every datagram has been taken in.
  EXPECT_TRUE(h.session.connected());
  EXPECT_TRUE(h.net->incoming.empty());
}

TEST(PumpKeepAlive, SentAfterMoreThan30Seconds) {
  Harness h;
  h.connect();
  // Exactly 30000 ms is not enough for a keep-alive.
  h.clock.advance(30000);
  h.pump();
  EXPECT_TRUE(h.net->sent.empty());
  h.clock.advance(1);
  // The keep-alive uses the counter's current value as its sequence.
  const std::uint8_t sequence = h.session.sequenceCounter();
  h.pump();
  ASSERT_EQ(h.net->sent.size(), 1u);
  // A keep-alive is a command packet with empty text.
  EXPECT_EQ(h.net->sent[0], buildCommandPacket(sequence, ""));
  // Its ticket never expires.
  h.clock.advance(1'000'000);
  EXPECT_EQ(h.session.expirePendingRequests(), 1);
  // The keep-alive's ticket is still pending, with sendTime kNeverExpires.
  const auto tickets = h.session.pendingRequests();
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].sequence, sequence);
  EXPECT_EQ(tickets[0].sendTime, kNeverExpires);
  // The next one follows 30 s later, also while other traffic is handled.
  h.net->sent.clear();
  h.clock.advance(30001);
  h.net->push(messageDatagram(1, "busy"));
  h.pump();
  // Both datagrams are 9 bytes: the message's acknowledgement and the keep-alive.
  ASSERT_EQ(h.net->sent.size(), 2u);
  EXPECT_EQ(h.net->sent[1].size(), 9u);
}

TEST(PumpHandlers, ShutdownReplyEndsTheSessionAndTheStep) {
  Harness h;
  h.connect();
  {
    std::lock_guard lock(h.session.networkMutex());
    h.session.sendCommandWithTicket(
        "#shutdown", [](Session& s, std::string_view, std::int32_t arg) { return s.disconnectServer(arg); }, 0,
        "The server is shutting down now. Please reconnect.");
  }
  // The counter already moved past the "#shutdown" command, so minus one is its sequence.
  const auto sequence = static_cast<std::uint8_t>(h.session.sequenceCounter() - 1);
  h.net->sent.clear();
  h.events.clear();
  // Puts a keep-alive due, so any step continuing after the handler would send one.
  h.clock.advance(40000);  // a keep-alive would be due
  h.net->push(replyDatagram(sequence, ""));
  h.pump();
  EXPECT_FALSE(h.session.connected());
  EXPECT_TRUE(h.net->sent.empty());
  EXPECT_TRUE(h.session.pendingRequests().empty());
  // Every transport opened has been closed.
  EXPECT_EQ(h.net->opened, h.net->closed);
  const auto events = h.events.events();
  ASSERT_GE(events.size(), 2u);
  // The ticket's text is logged first, then the connection controls go off.
  EXPECT_EQ(events[0], "log:[The server is shutting down now. Please reconnect.]");
  EXPECT_EQ(events[1], "controls:off");
  EXPECT_EQ(h.eventsWith("title:"), (std::vector<std::string>{"Korvane"}));
  // Once ended, the pump does nothing.
  h.net->push(messageDatagram(0, "late"));
  h.pump();
  EXPECT_EQ(h.session.lastServerMessage(), "");
}

TEST(PumpHandlers, HandlerThatPumpsAgainKeepsItsReplyText) {
  Harness h;
  h.connect();
  std::string seenBefore;
  std::string seenAfter;
  {
    std::lock_guard lock(h.session.networkMutex());
    h.session.sendCommandWithTicket(
        "players",
        [&](Session& s, std::string_view reply, std::int32_t) {
          seenBefore = reply;
          // The nested pump takes in the next datagram; the outer handler's reply text must not
          // change.
          s.pumpNetwork();  // receives the next datagram into the shared buffer
          seenAfter = reply;
          return 0;
        },
        0, "");
  }
  const auto sequence = static_cast<std::uint8_t>(h.session.sequenceCounter() - 1);
  h.net->push(replyDatagram(sequence, "the players reply"));
  // The long text is there so any reuse of the received reply's bytes would show.
  h.net->push(messageDatagram(9, "(Side) ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"));
  h.pump();
  EXPECT_EQ(seenBefore, "the players reply");
  EXPECT_EQ(seenAfter, "the players reply");
  // The nested pump handled the message in full.
  EXPECT_EQ(h.session.lastServerMessage(), "(Side) ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
}

// Counts calls to runOne; a nonzero queued means an action waits, and running it sends "#lock" and
// empties the queue.
class CountingActions final : public PendingActionSource {
 public:
  bool runOne(Session& session) override {
    ++runs;
    // Called with nothing queued, it still counts the call and returns false.
    if (queued == 0) return false;
    queued = 0;
    (void)session.sendCommand("#lock");
    return true;
  }
  bool hasAction() const override { return queued != 0; }
  bool playersRequestQueued() const override { return queued == 1; }
  void queuePlayersRequest() override { queued = 1; }
  int queued = 0;
  int runs = 0;
};

// A step takes in what waits (at most kMaxDatagramsPerStep), then carries out one action when a
// command may go; an action that must wait for the pause stays queued and nothing sleeps.
TEST(PumpActions, DatagramsFirstThenOneActionWhenACommandMayGo) {
  SessionSettings settings = Harness::defaults();
  settings.sendPauseMs = 100;
  Harness h(settings);
  CountingActions actions;
  h.session.setPendingActionSource(&actions);
  // 10 marks an action waiting that is not a players request, which is only 1.
  actions.queued = 10;
  // Not connected, so runOne is never called.
  h.pump();  // not connected: nothing at all
  EXPECT_EQ(actions.runs, 0);
  h.connect();  // its last command leaves 400 ms after the login
  // The total sleep so far; the pump must not add to it.
  const std::int64_t slept = h.clock.sleptMs();

  h.net->push(messageDatagram(0, "x"));
  h.net->push(messageDatagram(1, "y"));
  // The pause since the last command is not over, so only the two acknowledgements go out.
  h.pump();  // right after the login's last command: the messages only
  EXPECT_EQ(actions.runs, 0);
  EXPECT_EQ(h.net->sent.size(), 2u);
  // 99 ms is still 1 ms short of the pause.
  h.clock.advance(99);
  h.pump();
  EXPECT_EQ(actions.runs, 0);
  EXPECT_EQ(h.clock.sleptMs(), slept) << "the pump never waits for the pause";

  // Now 100 ms have passed, so this step may run the action.
  h.clock.advance(1);
  for (int i = 0; i < kMaxDatagramsPerStep + 3; ++i) h.net->push(messageDatagram(static_cast<std::uint8_t>(2 + i), "z"));
  h.pump();
  EXPECT_EQ(actions.runs, 1);
  // The earlier two acknowledgements, one for each of the kMaxDatagramsPerStep messages taken in
  // this step, and "#lock".
  ASSERT_EQ(h.net->sent.size(), 2u + kMaxDatagramsPerStep + 1);
  EXPECT_EQ(testing::commandText(h.net->sent.back()), "#lock");
  // The three over the limit wait for the next step.
  EXPECT_EQ(h.net->incoming.size(), 3u);
  h.pump();  // the rest
  EXPECT_TRUE(h.net->incoming.empty());
  // Every message, having no chat prefix, became a log line.
  EXPECT_EQ(h.eventsWith("log:").size(), 2u + kMaxDatagramsPerStep + 3);
}

} // namespace
} // namespace korvane::session
