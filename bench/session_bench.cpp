// Datagrams per second through the pump: decoding, checks, ticket matching and message
// classification, with a fake transport, a manual clock and the send pause set to 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "session/packet.h"
#include "session/session.h"

namespace {

using namespace korvane::session;

// Hands out a fixed ring of datagrams forever, `waiting` of them per pump step (one by default);
// sends are counted and dropped.
class RingTransport final : public Transport {
 public:
  // The ring is borrowed, not owned: it must outlive the transport and must not be empty, since
  // receive takes the next index modulo its size.
  explicit RingTransport(std::vector<std::string>* ring) : m_ring(ring) {}
  int send(std::span<const std::uint8_t> datagram) override {
    // An 11-byte datagram whose byte at index 7 is 0 is taken as the login request. The next
    // receive then answers it with a Login reply, ahead of any ring datagram. Every send, login or
    // not, is counted.
    if (datagram.size() == 8 + 3 && datagram[7] == 0x00) m_loginPending = true;
    ++sent;
    return static_cast<int>(datagram.size());
  }
  // Reports data only while a login reply is owed or arrivals set by arrive remain, so a pump step
  // reads just those datagrams.
  int poll() override { return m_loginPending || m_left > 0 ? 1 : 0; }
  // The login reply does not use up an arrival. The buffer is taken to hold the longest ring
  // datagram.
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    if (m_loginPending) {
      m_loginPending = false;
      const std::string reply = buildPacket(PacketType::Login, std::string_view("\x01", 1));
      std::memcpy(buffer.data(), reply.data(), reply.size());
      return {static_cast<int>(reply.size()), true};
    }
    // The count only gates poll; receive hands out the next ring entry even at zero. Example:
    // after arrive(1), poll gives 1, receive returns ring[m_next] and m_left drops to 0, then poll
    // gives 0.
    if (m_left > 0) --m_left;
    const std::string& next = (*m_ring)[m_next];
    // Wraps round: with 256 entries, index 255 is followed by 0, so the sequences repeat every 256
    // datagrams.
    m_next = (m_next + 1) % m_ring->size();
    std::memcpy(buffer.data(), next.data(), next.size());
    return {static_cast<int>(next.size()), true};
  }
  bool writesDebugLog() const override { return true; }
  // Datagrams that wait for the next step.
  void arrive(int count) { m_left = count; }
  std::size_t sent = 0;

 private:
  int m_left = 0;
  std::vector<std::string>* m_ring;
  std::size_t m_next = 0;
  bool m_loginPending = false;
};

class CountingWindow final : public NullSessionWindow {
 public:
  // Both overrides add the line length and count the line, so the checks can tell chat lines from
  // log lines.
  void addLogLine(std::string_view line) override { bytes += line.size(), ++logLines; }
  void appendChatLine(std::string_view line, Rgb, Rgb) override { bytes += line.size(), ++chatLines; }
  std::size_t bytes = 0;
  std::size_t logLines = 0;
  std::size_t chatLines = 0;
};

// The body is the sequence byte followed by the text; sequence 5 with "hi" gives the body
// "\x05hi".
std::string messageDatagram(std::uint8_t sequence, std::string_view text) {
  std::string body(1, static_cast<char>(sequence));
  body.append(text);
  return buildPacket(PacketType::ServerMessage, body);
}

struct Bench {
  // ring is declared before transport and session, so it is filled before the factory can be
  // called. The factory stores the transport it makes, and connectServer below calls it.
  explicit Bench(std::vector<std::string> datagrams) : ring(std::move(datagrams)) {
    SessionSettings settings;
    settings.sendPauseMs = 0;
    session = std::make_unique<Session>(settings, clock, window);
    session->setTransportFactory([this](int, std::string_view, int) {
      auto made = std::make_unique<RingTransport>(&ring);
      transport = made.get();
      return made;
    });
    session->setCurrentServer({"bench", 2302, "pwd"});
    session->connectServer(ConnectOrigin::ScriptOrReconnect);
    // The session must be connected once connectServer returns. RingTransport's Login reply is the
    // only answer the login request gets.
    if (!session->connected()) {
      std::fprintf(stderr, "bench session did not connect\n");
      std::abort();
    }
  }
  // One pump step with one datagram waiting.
  void pumpOne() {
    // Exactly one ring datagram becomes readable for this step.
    transport->arrive(1);
    session->pumpNetwork();
  }

  std::vector<std::string> ring;
  ManualClock clock;
  CountingWindow window;
  RingTransport* transport = nullptr;
  std::unique_ptr<Session> session;
};

// Server messages: chat lines of every channel, admin lines and log lines, each acknowledged.
void BM_PumpServerMessages(benchmark::State& state) {
  const char* texts[] = {
      "(Global) Peter: hello everyone",     "(Side) Anna: moving to the north ridge",
      "(Vehicle) Max: get in",              "RCon admin #1: (Global) restart in 10 minutes",
      "Player #3 Peter (1.2.3.4:2304) connected",
      "Verified GUID (0123456789abcdef0123456789abcdef) of player #3 Peter",
      "(Direct) Lena: over here",           "Player #7 Lena disconnected",
  };
  std::vector<std::string> ring;
  for (int i = 0; i < 256; ++i) ring.push_back(messageDatagram(static_cast<std::uint8_t>(i), texts[i % 8]));
  Bench bench(std::move(ring));
  // The network mutex is held for the whole benchmark, warm-up and timed loop alike.
  std::lock_guard lock(bench.session->networkMutex());
  // Check before timing: one round shows every message once, chat and log alike (plus "Connected to").
  for (int i = 0; i < 256; ++i) bench.pumpOne();
  // Each of the 8 texts appears 32 times in 256 datagrams. Five are chat lines (Global, Side,
  // Vehicle, RCon admin, Direct), giving 5 × 32 = 160. Three are log lines, giving 3 × 32 = 96,
  // plus the one "Connected to" line.
  if (bench.window.chatLines != 160 || bench.window.logLines != 96 + 1) {
    std::fprintf(stderr, "unexpected lines: %zu chat, %zu log\n", bench.window.chatLines, bench.window.logLines);
    std::abort();
  }
  for (auto _ : state) {
    bench.pumpOne();
  }
  // kIsRate divides the iteration count by the elapsed seconds; each iteration pumps one datagram.
  state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpServerMessages);

// Command replies matched to tickets: a ticket is added for each reply before it is pumped.
void BM_PumpReplies(benchmark::State& state) {
  std::vector<std::string> ring;
  for (int i = 0; i < 256; ++i) {
    // Reply i carries sequence i and ticket i gets sequence i. Both wrap at 256, so after the 256
    // warm-up steps the ring index and the ticket counter are both back at 0 and stay aligned.
    ring.push_back(buildCommandPacket(static_cast<std::uint8_t>(i), "reply text of a command " + std::to_string(i)));
  }
  Bench bench(std::move(ring));
  std::size_t handled = 0;
  ReplyHandler handler = [&handled](Session&, std::string_view reply, std::int32_t) {
    handled += reply.size() > 0;
    return 0;
  };
  std::lock_guard lock(bench.session->networkMutex());
  bench.clock.advance(20);
  std::uint8_t sequence = 0;
  auto step = [&] {
    PendingRequest ticket;
    ticket.sequence = sequence++;
    ticket.handler = handler;
    ticket.sendTime = bench.clock.nowMs();
    bench.session->addTicket(std::move(ticket));
    bench.pumpOne();
  };
  for (int i = 0; i < 256; ++i) step();
  // Every ticket must have been consumed by its reply, and every handler call must have received a
  // non-empty reply.
  if (handled != 256 || !bench.session->pendingRequests().empty()) {
    std::fprintf(stderr, "replies not matched: %zu\n", handled);
    std::abort();
  }
  for (auto _ : state) step();
  state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpReplies);

// Multi-part replies of four parts each.
void BM_PumpMultipartReplies(benchmark::State& state) {
  std::vector<std::string> ring;
  // Gives 64 replies of 4 parts each, 256 ring entries in all. Each part carries 200 bytes, so an
  // assembled reply has 800 bytes, which is what the handler counts.
  for (int i = 0; i < 64; ++i) {
    for (int part = 0; part < 4; ++part) {
      std::string body;
      body.push_back(static_cast<char>(i));
      body.push_back('\0');
      body.push_back(4);
      body.push_back(static_cast<char>(part));
      body.append(200, static_cast<char>('a' + part));
      ring.push_back(buildPacket(PacketType::Command, body));
    }
  }
  Bench bench(std::move(ring));
  std::size_t complete = 0;
  ReplyHandler handler = [&complete](Session&, std::string_view reply, std::int32_t) {
    complete += reply.size() == 800;
    return 0;
  };
  std::lock_guard lock(bench.session->networkMutex());
  std::uint8_t sequence = 0;
  auto reply = [&] {
    PendingRequest ticket;
    ticket.sequence = sequence;
    // Wraps at 64 to match the ring's 64 replies: after ticket 63 comes 0, just as the ring
    // returns to entry 0.
    sequence = static_cast<std::uint8_t>((sequence + 1) % 64);
    ticket.handler = handler;
    ticket.sendTime = bench.clock.nowMs();
    bench.session->addTicket(std::move(ticket));
    // Four pump steps, one part each, complete the reply for this ticket.
    for (int part = 0; part < 4; ++part) bench.pumpOne();
  };
  for (int i = 0; i < 64; ++i) reply();
  if (complete != 64) {
    std::fprintf(stderr, "multi-part replies not assembled: %zu\n", complete);
    std::abort();
  }
  for (auto _ : state) reply();
  // Multiplied by 4 because each iteration pumps four datagrams.
  state.counters["datagrams/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpMultipartReplies);

} // namespace
