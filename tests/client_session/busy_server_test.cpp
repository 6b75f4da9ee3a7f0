// The session against a busy loopback test server: a burst of server messages taken in whole and
// in order, each acknowledged in the step that read it, actions sent during the burst, re-sends
// told apart from reused sequences; and replies of 231 and 116 parts sent in one burst.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "fixtures.h"
#include "lists/lists_window.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "rcon_server.h"
#include "session_test_support.h"

namespace korvane::session {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::RecordingWindow;
using testing::shownMessage;

constexpr auto kPatience = 30s;

// The real network module, noting in the event log each server message received ("recv:<seq>"),
// each acknowledgement ("ack:<seq>") and each command ("cmd:<text>") sent.
class NotingTransport final : public Transport {
 public:
  NotingTransport(std::unique_ptr<Transport> inner, EventLog& events) : m_inner(std::move(inner)), m_events(events) {}
  int send(std::span<const std::uint8_t> datagram) override {
    if (datagram.size() >= kMinDatagramSize && datagram[7] == static_cast<std::uint8_t>(PacketType::ServerMessage)) {
      m_events.add("ack:" + std::to_string(datagram[8]));
    } else if (datagram.size() > kMinDatagramSize && datagram[7] == static_cast<std::uint8_t>(PacketType::Command)) {
      m_events.add("cmd:" + std::string(reinterpret_cast<const char*>(datagram.data()) + kMinDatagramSize,
                                        datagram.size() - kMinDatagramSize));
    }
    return m_inner->send(datagram);
  }
  int poll() override { return m_inner->poll(); }
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    const ReceiveResult result = m_inner->receive(buffer);
    if (result.length >= static_cast<int>(kMinDatagramSize) && buffer[7] == static_cast<std::uint8_t>(PacketType::ServerMessage)) {
      m_events.add("recv:" + std::to_string(buffer[8]));
    }
    return result;
  }
  bool writesDebugLog() const override { return m_inner->writesDebugLog(); }
  int descriptor() const override { return m_inner->descriptor(); }

 private:
  std::unique_ptr<Transport> m_inner;
  EventLog& m_events;
};

TEST(BusyServer, BurstOfMessagesTakenInWholeInOrderWithActionsBetween) {
  std::vector<std::string> serverLog;
  rcon_server::RconServerOptions options;
  options.log = [&serverLog](std::string_view line) { serverLog.emplace_back(line); };
  rcon_server::RconServer server(options);
  ASSERT_TRUE(server.start());
  ManualClock clock;
  clock.setRealSleepUs(1000);  // the login wait gives the server real time to answer
  EventLog events;
  RecordingWindow window(events);
  SessionSettings settings;
  settings.sendPauseMs = 100;
  Session session(settings, clock, window);
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists(listsWindow, lists::ListsSettings{});
  lists::ActionQueue queue(session, lists);
  session.setPendingActionSource(&queue);
  int socket = -1;
  session.setTransportFactory([&](int module, std::string_view host, int port) -> std::unique_ptr<Transport> {
    auto inner = openNetworkModule(module, host, port);
    if (!inner) return nullptr;
    socket = inner->descriptor();
    return std::make_unique<NotingTransport>(std::move(inner), events);
  });
  session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
  session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(session.connected());
  ASSERT_TRUE(server.waitForCommands(4, kPatience));
  events.clear();

  // 1,000 messages of 12 texts in turn, at 2,000 a second: sequences are reused with the same text.
  constexpr std::size_t kBurst = 1000;
  server.startChatter(rcon_server::sampleServerMessages(), rcon_server::kMaxChatterRate, kBurst);
  std::size_t shown = 0;
  bool sayQueued = false;
  bool kickQueued = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (shown < kBurst + 1 && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{socket, POLLIN, 0};
    (void)::poll(&entry, 1, 100);
    events.add("step");
    {
      std::lock_guard lock(session.networkMutex());
      session.pumpNetwork();
    }
    shown = 0;
    for (const auto& e : events.events()) shown += shownMessage(e).has_value();
    // Each action more than the pause after the previous command. The "say" comes back as a
    // server message late in the burst, so that messages 0 to 31 and 768 to 799 share their
    // sequences and texts.
    if (!kickQueued && shown >= 300) {
      clock.advance(settings.sendPauseMs + 1);
      queue.queue(lists::kickAction(3, "spam"));
      events.add("queued");
      kickQueued = true;
    } else if (!sayQueued && shown >= 850) {
      clock.advance(settings.sendPauseMs + 1);
      queue.queue(lists::sayToAllAction("Tester", "hello"));
      events.add("queued");
      sayQueued = true;
    }
  }
  ASSERT_TRUE(sayQueued);
  // The server's log once every message has its acknowledgement (read under the server's lock).
  std::vector<std::string> log;
  ASSERT_TRUE(server.waitUntil(
      [&] {
        if (std::count_if(serverLog.begin(), serverLog.end(), [](const auto& l) { return l.starts_with("ack "); }) <
            static_cast<long>(kBurst + 1)) {
          return false;
        }
        log = serverLog;
        return true;
      },
      kPatience));

  // Every message the server sent (the burst and the echo of the "say") shown once, in order.
  std::vector<std::string> sent;
  std::vector<std::uint8_t> sequences;
  std::map<std::string, int> sequenceAndText;
  for (const auto& line : log) {
    if (!line.starts_with("sent ")) continue;
    const std::size_t blank = line.find(' ', 5);
    sequences.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(5, blank - 5))));
    sent.push_back(line.substr(blank + 1));
    ++sequenceAndText[line.substr(5)];
  }
  ASSERT_EQ(sent.size(), kBurst + 1);
  EXPECT_GT(std::count_if(sequenceAndText.begin(), sequenceAndText.end(), [](const auto& p) { return p.second > 1; }), 0)
      << "the burst reuses sequences with the same text";
  std::vector<std::string> shownTexts;
  const std::vector<std::string> all = events.events();
  for (const auto& e : all) {
    if (auto text = shownMessage(e)) shownTexts.push_back(*text);
  }
  EXPECT_EQ(shownTexts, sent);

  // Each message acknowledged at once, before it is shown; each action sent in the first step
  // after it was queued.
  std::size_t actionsSent = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].starts_with("recv:")) {
      ASSERT_LT(i + 1, all.size());
      EXPECT_EQ(all[i + 1], "ack:" + all[i].substr(5)) << i;
    } else if (all[i] == "queued") {
      ASSERT_LT(i + 1, all.size());
      EXPECT_EQ(all[i + 1], "step");
      auto next = std::find_if(all.begin() + static_cast<long>(i) + 2, all.end(),
                               [](const std::string& e) { return e == "step" || e.starts_with("cmd:"); });
      ASSERT_NE(next, all.end());
      EXPECT_EQ(*next, actionsSent == 0 ? "cmd:kick 3 spam" : "cmd:say -1 [Tester] hello");
      ++actionsSent;
    }
  }
  EXPECT_EQ(actionsSent, 2u);

  // A copy of a message taken in 100 messages ago is a re-send: acknowledged, not shown. The same
  // sequence taken in once more after the server reused it was shown above.
  events.clear();
  const std::size_t acknowledgements = server.acknowledgements().size();
  const std::size_t older = sent.size() - 100;
  server.sendRaw(testing::messageDatagram(sequences[older], sent[older]));
  for (int i = 0; i < 100 && server.acknowledgements().size() == acknowledgements; ++i) {
    pollfd entry{socket, POLLIN, 0};
    (void)::poll(&entry, 1, 100);
    std::lock_guard lock(session.networkMutex());
    session.pumpNetwork();
  }
  EXPECT_EQ(server.acknowledgements().size(), acknowledgements + 1);
  for (const auto& e : events.events()) EXPECT_FALSE(shownMessage(e).has_value()) << e;
}

// Large replies sent in one burst through the network thread (real clock and socket) arrive whole:
// 10,000 bans in 231 parts and 3,000 players in 116 parts of nearly 2,048 bytes.
std::string banListOf(int count) {
  std::string bans = "GUID Bans:\n[#] [GUID] [Minutes left] [Reason]\n" + std::string(39, '-') + "\n";
  for (int i = 0; i < count; ++i) bans += std::to_string(i) + " 0123456789abcdef0123456789abcdef perm xyz\n";
  return bans;
}

std::string playerListOf(int count) {
  std::string players = "Players on server:\n[#] [IP Address]:[Port] [Ping] [GUID] [Name]\n" + std::string(50, '-') + "\n";
  for (int i = 0; i < count; ++i)
    players += std::to_string(i) + "   10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
               ":2302 142   0123456789abcdef0123456789abcdef(OK) Player #" + std::to_string(i) +
               (i % 40 == 0 ? " (Lobby)\n" : "\n");
  return players + "(" + std::to_string(count) + " players in total)";
}

TEST(BusyServer, LargeRepliesSentInOneBurstComplete) {
  const struct {
    const char* command;
    std::string text;
    std::size_t parts;
  } cases[] = {{"bans", banListOf(10000), 231}, {"players", playerListOf(3000), 116}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    rcon_server::RconServerOptions options;
    options.partBytes = kPacketBufferSize - kPartHeaderSize;
    ASSERT_EQ((c.text.size() + options.partBytes - 1) / options.partBytes, c.parts);
    rcon_server::RconServer server(options);
    server.setReply(c.command, c.text);
    ASSERT_TRUE(server.start());
    SystemClock clock;
    EventLog events;
    RecordingWindow window(events);
    SessionSettings settings;
    settings.sendPauseMs = 0;
    Session session(settings, clock, window);
    session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
    session.connectServer(ConnectOrigin::ScriptOrReconnect);
    ASSERT_TRUE(session.connected());
    std::mutex mutex;
    std::optional<std::string> reply;
    std::jthread network = session.startNetworkThread();
    {
      std::lock_guard lock(session.networkMutex());
      session.sendCommandWithTicket(
          c.command,
          [&](Session&, std::string_view text, std::int32_t) {
            std::lock_guard replyLock(mutex);
            reply = std::string(text);
            return 0;
          },
          0, "");
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    auto received = [&] {
      std::lock_guard lock(mutex);
      return reply.has_value();
    };
    while (!received() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    network.request_stop();
    network.join();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->size(), c.text.size());
    EXPECT_TRUE(*reply == c.text);
  }
}

} // namespace
} // namespace korvane::session
