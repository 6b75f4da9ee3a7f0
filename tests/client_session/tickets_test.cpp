// Tickets: expiry, the five-in-a-row rule, reuse of a sequence number, the network thread's
// reconnect and auto refresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::Harness;
using testing::replyDatagram;

// Adds a ticket sent now on the next sequence number and returns that number.
std::uint8_t addTicket(Harness& h, ReplyHandler handler = nullptr) {
  // The lock is held while sending because the network thread shares the session's ticket table.
  // The returned sequence is narrowed to the one-byte type that replyDatagram and the tests
  // compare against.
  std::lock_guard lock(h.session.networkMutex());
  return static_cast<std::uint8_t>(h.session.sendCommandWithTicket("cmd", std::move(handler), 0, ""));
}

// A session with no tickets left from the login.
void connectClean(Harness& h) {
  h.connect();
  // Moving the clock one millisecond past the ticket lifetime makes every ticket left from the
  // login stale, so the next scan drops all of them.
  h.clock.advance(kTicketLifetimeMs + 1);
  // A return of 1 means the session is still responding; the tests below show that 0 means the
  // five-in-a-row rule ended it.
  ASSERT_EQ(h.session.expirePendingRequests(), 1);  // drops "players" and "missions"
  h.net->push(replyDatagram(0, "v"));  // a matched reply would reset the count; version has no ticket
  h.pump();
  // Count back to 0 through a matched reply.
  const std::uint8_t sequence = addTicket(h);
  h.net->push(replyDatagram(sequence, ""));
  h.pump();
  // The matched reply brought the expiry count back to 0, even though two login tickets were
  // dropped just above.
  ASSERT_EQ(h.session.expiryCount(), 0);
  ASSERT_TRUE(h.session.pendingRequests().empty());
  // Events and sent datagrams from the login are cleared, so each test sees only what it causes
  // itself.
  h.events.clear();
  h.net->sent.clear();
}

TEST(TicketExpiry, DroppedAfterMoreThanTenSeconds) {
  SessionSettings settings = Harness::defaults();
  settings.debugMode = 1;
  // The folder is named after the process id, so parallel test processes never share one debug
  // log.
  const auto dir = std::filesystem::temp_directory_path() / ("korvane_tickets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  settings.debugLogPath = dir / "debug.log";
  // Any file left from an earlier run is removed before the harness starts writing to this path.
  std::filesystem::remove(settings.debugLogPath);
  Harness h(settings);
  connectClean(h);
  // Removed again after the login, so the file holds only the entries written for the ticket added
  // next.
  std::filesystem::remove(settings.debugLogPath);
  const std::uint8_t sequence = addTicket(h);
  // At exactly 10000 ms old the ticket survives: the scan still returns 1, the table keeps it and
  // the count stays 0.
  h.clock.advance(10000);
  EXPECT_EQ(h.session.expirePendingRequests(), 1);
  EXPECT_EQ(h.session.pendingRequests().size(), 1u);
  EXPECT_EQ(h.session.expiryCount(), 0);
  // One more millisecond makes it 10001 ms old, which is past the limit, so it is dropped and the
  // count becomes 1.
  h.clock.advance(1);
  EXPECT_EQ(h.session.expirePendingRequests(), 1);
  EXPECT_TRUE(h.session.pendingRequests().empty());
  EXPECT_EQ(h.session.expiryCount(), 1);
  // The file is read in binary so the "\r\n" separators are compared exactly as written.
  std::ifstream file(settings.debugLogPath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // The command's [SEND] entry, then the expiry.
  EXPECT_TRUE(text.str().ends_with("\r\n\r\n[TCKTEXPIRED] (2024-05-01T13:45:07) : " +
                                   hexBytes(std::span(&sequence, 1)) + "\r\n\r\n"))
      << text.str();
  std::filesystem::remove_all(dir);
}

// The count of dropped tickets grows across scans and goes back to 0 only on a matched reply.
// Tracing the cases: 4, then a match, then 4 peaks at 4 and the session lives; 2 + 1 + 2 reaches 5
// over three scans and ends it.
TEST(TicketExpiry, FiveDropsWithoutAMatchedReplyEndTheSession) {
  struct Case {
    const char* name;
    std::vector<int> expiryRuns;  // tickets dropped per scan; -1 = a matched reply in between
    bool stillResponding;
  };
  const Case cases[] = {
      {"four, a match, four", {4, -1, 4}, true},
      {"five in one scan", {5}, false},
      {"five over several scans", {2, 1, 2}, false},
      {"four, a match, five", {4, -1, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    connectClean(h);
    // The result starts at 1, so a case whose last step is a matched reply still counts as
    // responding.
    int result = 1;
    for (int run : c.expiryRuns) {
      if (run < 0) {
        const std::uint8_t sequence = addTicket(h);
        h.net->push(replyDatagram(sequence, ""));
        h.pump();
        continue;
      }
      // All of this run's tickets are sent at the same moment and expire together in a single
      // scan.
      for (int i = 0; i < run; ++i) addTicket(h);
      h.clock.advance(kTicketLifetimeMs + 1);
      result = h.session.expirePendingRequests();
      // A return of 0 means the session has ended, so no further scans are made for this case.
      if (result == 0) break;
    }
    EXPECT_EQ(result == 1, c.stillResponding);
    if (!c.stillResponding) {
      // Ending the session also resets the expiry count.
      EXPECT_EQ(h.session.expiryCount(), 0);
    }
  }
}

TEST(TicketExpiry, NewTicketOnASequenceReplacesTheOldOne) {
  Harness h;
  connectClean(h);
  int oldCalls = 0;
  int newCalls = 0;
  {
    std::lock_guard lock(h.session.networkMutex());
    PendingRequest stale;
    stale.sequence = 42;
    // kNeverExpires keeps the old ticket from ever expiring on its own, so only its replacement
    // can remove it.
    stale.sendTime = kNeverExpires;
    stale.handler = [&oldCalls](Session&, std::string_view, std::int32_t) { return ++oldCalls, 0; };
    h.session.addTicket(std::move(stale));
    PendingRequest fresh;
    fresh.sequence = 42;
    fresh.sendTime = h.clock.nowMs();
    fresh.handler = [&newCalls](Session&, std::string_view, std::int32_t) { return ++newCalls, 0; };
    // A second ticket on sequence 42 takes the place of the first, leaving one entry in the table.
    h.session.addTicket(std::move(fresh));
  }
  EXPECT_EQ(h.session.pendingRequests().size(), 1u);
  // Replacing a ticket is not counted as an expiry.
  EXPECT_EQ(h.session.expiryCount(), 0);
  h.net->push(replyDatagram(42, ""));
  h.pump();
  // The reply for 42 reaches only the handler of the newer ticket.
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
}

// The status text is cut to at most 255 UTF-16 units without splitting a surrogate pair. For
// example, 253 units plus a two-unit pair is exactly 255 and is kept whole, while 254 plus a pair
// would be 256, so the pair and everything after it are dropped.
TEST(TicketExpiry, StatusTextKeepsAtMost255Units) {
  const std::string pair = "\xF0\x9F\x98\x80";  // U+1F600: D83D DE00
  const std::string last = "\xF4\x8F\xBF\xBF";  // U+10FFFF: DBFF DFFF
  struct Case {
    const char* name;
    std::string text;  // 300 UTF-16 units each
    std::string kept;
  };
  const Case cases[] = {
      {"plain text", std::string(300, 'm'), std::string(255, 'm')},
      {"pair ends at unit 255", std::string(253, 'a') + pair + std::string(45, 'b'), std::string(253, 'a') + pair},
      {"pair straddles unit 255", std::string(254, 'a') + pair + std::string(44, 'b'), std::string(254, 'a')},
      {"U+10FFFF straddles unit 255", std::string(254, 'a') + last + std::string(44, 'b'), std::string(254, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    connectClean(h);
    {
      std::lock_guard lock(h.session.networkMutex());
      h.session.sendCommandWithTicket("#mission x", nullptr, 0, c.text);
    }
    // connectClean left the table empty, so index 0 is the ticket just sent.
    EXPECT_EQ(h.session.pendingRequests().at(0).statusText, c.kept);
  }
}

// Five tickets pushed past their lifetime together, so the next scan drops five in a row and ends
// the session.
void expireFive(Harness& h) {
  for (int i = 0; i < 5; ++i) addTicket(h);
  h.clock.advance(kTicketLifetimeMs + 1);
}

TEST(NetworkThreadStep, NotRespondingDisconnectsAndReconnects) {
  struct Case {
    const char* name;
    int reConnect;
    int delay;
    std::vector<std::string> lines;
    std::int64_t sleptMs;
  };
  // The delay is in seconds. The clock sleeps for delay × 1000 ms only when reconnecting: "no
  // reconnect" with a delay of 5 sleeps 0, and a delay of 0 logs "[Reconnecting...]" with no wait.
  const Case cases[] = {
      {"no reconnect", 0, 5, {"[Server is not responding. Please reconnect.]"}, 0},
      {"reconnect at once", 1, 0, {"[Server is not responding. Please reconnect.]", "[Reconnecting...]"},
       0},
      {"reconnect after 5 s", 1, 5,
       {"[Server is not responding. Please reconnect.]", "[Reconnecting in 5 seconds...]"},
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionSettings settings = Harness::defaults();
    settings.reConnect = c.reConnect;
    settings.reConnectDelay = c.delay;
    Harness h(settings);
    connectClean(h);
    expireFive(h);
    const std::int64_t sleptBefore = h.clock.sleptMs();
    h.session.networkThreadStep();
    EXPECT_EQ(h.clock.sleptMs() - sleptBefore, c.sleptMs);
    auto lines = h.eventsWith("log:");
    // On a reconnect the last log line is the new connection's line; it is popped so the rest
    // compares with c.lines.
    if (c.reConnect) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "Connected to game.example:2302");
      lines.pop_back();
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(h.session.connected(), c.reConnect != 0);
    // The connection count includes the first login: 1 without a reconnect, 2 with one.
    EXPECT_EQ(h.net->opened, c.reConnect ? 2 : 1);
    const auto events = h.events.events();
    // The session ends first; the main window is disabled before the reconnect line and enabled
    // again just before the new login is sent.
    std::vector<std::string> steps{"log:" + c.lines[0], "controls:off", "title:Korvane",
                                   "status0:", "status1:", "status2:", "status3:"};
    if (c.reConnect) {
      steps.insert(steps.end(), {"disable", "log:" + c.lines[1], "enable",
                                 "send:" + hexBytes(asBytes(buildLoginPacket("secret")))});
    }
    // The expected steps must appear back to back, starting at the first "not responding" log
    // line.
    const auto first = std::find(events.begin(), events.end(), steps[0]);
    ASSERT_GE(events.end() - first, static_cast<std::ptrdiff_t>(steps.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(steps.size())), steps);
    // std::find gives the first occurrence, so the check below is that the window is disabled
    // before it is enabled again.
    const auto disable = std::find(events.begin(), events.end(), "disable");
    const auto enable = std::find(events.begin(), events.end(), "enable");
    if (c.reConnect) {
      ASSERT_NE(disable, events.end());
      EXPECT_LT(disable, enable);
    } else {
      EXPECT_EQ(disable, events.end());
    }
  }
}

TEST(NetworkThreadStep, FailedReconnectIsNotRetried) {
  SessionSettings settings = Harness::defaults();
  settings.reConnect = 1;
  Harness h(settings);
  connectClean(h);
  h.net->loginVerdict.reset();  // the server no longer answers
  expireFive(h);
  h.session.networkThreadStep();
  EXPECT_FALSE(h.session.connected());
  // The failed login shows exactly one error box.
  EXPECT_EQ(h.eventsWith("box:"), (std::vector<std::string>{"Error:Could not connect!"}));
  // Five more lifetimes of network steps open no further connection: the count stays at the first
  // login plus the single failed attempt.
  for (int i = 0; i < 5; ++i) {
    h.clock.advance(kTicketLifetimeMs + 1);
    h.session.networkThreadStep();
  }
  EXPECT_EQ(h.net->opened, 2);
}

// An action source that never runs anything and only records requests to refresh players. The
// request stays queued until the test clears the flag, standing in for the request having run.
class QueueingActions final : public PendingActionSource {
 public:
  bool runOne(Session&) override { return false; }
  bool hasAction() const override { return false; }
  bool playersRequestQueued() const override { return queued; }
  void queuePlayersRequest() override {
    queued = true;
    ++queuedCount;
  }
  bool queued = false;
  int queuedCount = 0;
};

TEST(NetworkThreadStep, AutoRefreshOnlyWhileConnected) {
  SessionSettings settings = Harness::defaults();
  settings.autoRefreshEnable = 1;
  settings.autoRefreshTime = 10;
  Harness h(settings);
  QueueingActions actions;
  h.session.setPendingActionSource(&actions);
  // Without a connection, even 20 s steps never queue a refresh.
  for (int i = 0; i < 3; ++i) {
    h.clock.advance(20000);
    h.session.networkThreadStep();
  }
  EXPECT_EQ(actions.queuedCount, 0);

  h.connect();  // sets the last refresh time
  h.clock.advance(10000);
  h.session.networkThreadStep();  // exactly 10 s after the login: not yet
  EXPECT_EQ(actions.queuedCount, 0);
  h.clock.advance(1);
  h.session.networkThreadStep();
  EXPECT_EQ(actions.queuedCount, 1);
  h.clock.advance(10000);
  h.session.networkThreadStep();  // still queued: not queued again
  EXPECT_EQ(actions.queuedCount, 1);
  // Clearing the flag lets the next due refresh be queued again.
  actions.queued = false;
  h.clock.advance(10000);
  h.session.networkThreadStep();
  EXPECT_EQ(actions.queuedCount, 2);

  // After a disconnect nothing is queued, even with the flag cleared and 60 s gone by.
  h.session.disconnectServer();
  actions.queued = false;
  h.clock.advance(60000);
  h.session.networkThreadStep();
  EXPECT_EQ(actions.queuedCount, 2);
}

} // namespace
} // namespace korvane::session
