// Test doubles for the session: a recording window, a scripted transport and a harness.
#pragma once

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "session/packet.h"
#include "session/session.h"
#include "support/event_log.h"

namespace korvane::session::testing {

// One ordered record of what the session did to the window and the network.
using test_support::EventLog;

class RecordingWindow final : public SessionWindow {
 public:
  explicit RecordingWindow(EventLog& log) : m_log(log) {}
  void addLogLine(std::string_view line) override { m_log.add("log:" + std::string(line)); }
  void clearChat() override { m_log.add("clearChat"); }
  void appendChatLine(std::string_view line, Rgb back, Rgb fore) override {
    m_log.add("chat:" + std::string(line) + "|" + colour(back) + "|" + colour(fore));
  }
  void setTitle(std::string_view title) override { m_log.add("title:" + std::string(title)); }
  void setStatusField(int field, std::string_view text) override {
    m_log.add("status" + std::to_string(field) + ":" + std::string(text));
  }
  void showMessageBox(std::string_view text, std::string_view title) override {
    m_log.add("box:" + std::string(title) + ":" + std::string(text));
  }
  void setConnectionControls(bool connected) override {
    m_log.add(connected ? "controls:on" : "controls:off");
    if (connected && duringSetUp) duringSetUp();
  }
  void enableMainWindow(bool enable) override { m_log.add(enable ? "enable" : "disable"); }
  void closeWindow(int windowNumber) override { m_log.add("close:" + std::to_string(windowNumber)); }
  void runConnectScript() override { m_log.add("connectScript"); }
  // Counted, not logged: how often depends on how soon the answer comes.
  void loginWaiting() override { ++loginWaits; }
  std::atomic<int> loginWaits{0};
  // Runs when connectServer switches the controls on, its last window step before the session
  // counts as connected (where the program's window updates take their time).
  std::function<void()> duringSetUp;

  static std::string colour(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }

 private:
  EventLog& m_log;
};

// The network as the fake transport sees it: datagrams waiting for the client and datagrams sent.
struct FakeNetwork {
  struct Incoming {
    std::string bytes;
    bool fromServer = true;
    std::int64_t arrivesAt = 0;
  };
  std::deque<Incoming> incoming;
  std::vector<std::string> sent;
  // With a clock, a datagram waits for the client only from its arrival time on, and each sent
  // datagram's time is noted in sentAt.
  Clock* clock = nullptr;
  std::vector<std::int64_t> sentAt;
  // What the transport gives as its socket for the network thread's wait.
  int descriptor = -1;
  // Answer to a login packet: the byte of the login reply, or nothing for no answer.
  std::optional<std::uint8_t> loginVerdict = 1;
  bool openFails = false;
  int opened = 0;
  int closed = 0;
  EventLog* events = nullptr;

  void push(std::string bytes, bool fromServer = true) { pushAt(0, std::move(bytes), fromServer); }
  // Queued in the order of arrival (after those arriving at the same time).
  void pushAt(std::int64_t arrivesAt, std::string bytes, bool fromServer = true) {
    const auto later = std::find_if(incoming.begin(), incoming.end(),
                                    [arrivesAt](const Incoming& i) { return i.arrivesAt > arrivesAt; });
    incoming.insert(later, {std::move(bytes), fromServer, arrivesAt});
  }
  bool datagramWaits() const {
    return !incoming.empty() && (clock == nullptr || incoming.front().arrivesAt <= clock->nowMs());
  }
};

class FakeTransport final : public Transport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeNetwork> net) : m_net(std::move(net)) { ++m_net->opened; }
  ~FakeTransport() override { ++m_net->closed; }

  int send(std::span<const std::uint8_t> datagram) override {
    std::string bytes(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    if (m_net->events) m_net->events->add("send:" + hexBytes(datagram));
    if (bytes.size() >= 8 && static_cast<std::uint8_t>(bytes[7]) == 0x00 && m_net->loginVerdict) {
      const char verdict = static_cast<char>(*m_net->loginVerdict);
      m_net->push(buildPacket(PacketType::Login, std::string_view(&verdict, 1)));
    }
    m_net->sent.push_back(std::move(bytes));
    if (m_net->clock) m_net->sentAt.push_back(m_net->clock->nowMs());
    return static_cast<int>(datagram.size());
  }
  int poll() override { return m_net->datagramWaits() ? 1 : 0; }
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    if (!m_net->datagramWaits()) return {};
    FakeNetwork::Incoming next = std::move(m_net->incoming.front());
    m_net->incoming.pop_front();
    const std::size_t n = std::min(buffer.size(), next.bytes.size());
    std::copy_n(next.bytes.data(), n, reinterpret_cast<char*>(buffer.data()));
    return {static_cast<int>(next.bytes.size()), next.fromServer};
  }
  bool writesDebugLog() const override { return true; }
  int descriptor() const override { return m_net->descriptor; }

 private:
  std::shared_ptr<FakeNetwork> m_net;
};

inline TransportFactory fakeFactory(std::shared_ptr<FakeNetwork> net) {
  return [net](int, std::string_view, int) -> std::unique_ptr<Transport> {
    if (net->openFails) return nullptr;
    return std::make_unique<FakeTransport>(net);
  };
}

// Server-side datagrams.
inline std::string replyDatagram(std::uint8_t sequence, std::string_view text) {
  return buildCommandPacket(sequence, text);
}
inline std::string partDatagram(std::uint8_t sequence, std::uint8_t count, std::uint8_t index, std::string_view share) {
  std::string body;
  body.push_back(static_cast<char>(sequence));
  body.push_back('\0');
  body.push_back(static_cast<char>(count));
  body.push_back(static_cast<char>(index));
  body.append(share);
  return buildPacket(PacketType::Command, body);
}
inline std::string messageDatagram(std::uint8_t sequence, std::string_view text) {
  std::string body;
  body.push_back(static_cast<char>(sequence));
  body.append(text);
  return buildPacket(PacketType::ServerMessage, body);
}

// The text of a server message as the recording window shows it (a chat line, or a log line with
// the manual clock's date), or nothing for other window events.
inline std::optional<std::string> shownMessage(const std::string& event) {
  if (event.starts_with("chat:")) return event.substr(5, event.find('|') - 5);
  const std::string logPrefix = "log:(2024-05-01 | 13:45:07) : ";
  if (event.starts_with(logPrefix)) return event.substr(logPrefix.size());
  return std::nullopt;
}

// The text of a command datagram the client sent (after the sequence byte).
inline std::string commandText(const std::string& datagram) { return datagram.substr(kMinDatagramSize); }

// A session on a fake network with a manual clock; connect() logs in.
struct Harness {
  explicit Harness(SessionSettings settings = defaults()) : session(std::move(settings), clock, window) {
    net->events = &events;
    session.setTransportFactory(fakeFactory(net));
    session.setCurrentServer({"game.example", 2302, "secret"});
  }

  static SessionSettings defaults() {
    SessionSettings settings;
    settings.sendPauseMs = 0;
    return settings;
  }

  void connect() {
    session.connectServer(ConnectOrigin::ScriptOrReconnect);
    events.clear();
    net->sent.clear();
  }

  void pump() {
    std::lock_guard lock(session.networkMutex());
    session.pumpNetwork();
  }

  // The events that start with the prefix, prefix removed.
  std::vector<std::string> eventsWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events.events()) {
      if (e.starts_with(prefix)) out.push_back(e.substr(prefix.size()));
    }
    return out;
  }

  ManualClock clock;
  EventLog events;
  RecordingWindow window{events};
  std::shared_ptr<FakeNetwork> net = std::make_shared<FakeNetwork>();
  Session session;
};

} // namespace korvane::session::testing
