// The real session under a busy server: the loopback test server sends server messages at a set
// rate and the session takes them in on its own network thread, with the system clock, the real
// UDP socket and the program's command pacing.
//   Intake: how many messages a second are shown, and how many are lost or shown twice.
//   Command latency: a "say" queued during a 1,000/s flood, from queuing to its arrival at the
//   server (the loopback hop is a few microseconds).
//   Acknowledgement delay during a connect and during a Load Bans under a 1,000/s flood: the
//   largest delay the server saw, and the messages whose sequence it reused before their
//   acknowledgement came (at 1,000/s a sequence comes round again after 256 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "lists/lists_window.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "rcon_server.h"
#include "session/session.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark check failed: %s\n", what);
    std::abort();
  }
}

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// Counts every line shown, by the number at its end (" #<n>").
class CountingWindow final : public session::NullSessionWindow {
 public:
  void addLogLine(std::string_view line) override { count(line); }
  void appendChatLine(std::string_view line, session::Rgb, session::Rgb) override { count(line); }

  std::map<long, int> shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
  }
  Clock::time_point lastShown() const {
    std::lock_guard lock(m_mutex);
    return m_last;
  }

 private:
  void count(std::string_view line) {
    const std::size_t mark = line.rfind(" #");
    if (mark == std::string_view::npos) return;
    const long n = std::strtol(std::string(line.substr(mark + 2)).c_str(), nullptr, 10);
    std::lock_guard lock(m_mutex);
    ++m_shown[n];
    m_last = Clock::now();
  }

  mutable std::mutex m_mutex;
  std::map<long, int> m_shown;
  Clock::time_point m_last{};
};

// N server messages, the test server's 12 samples in turn, each numbered.
std::vector<std::string> numberedMessages(std::size_t count) {
  const std::vector<std::string> samples = rcon_server::sampleServerMessages();
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) texts.push_back(samples[i % samples.size()] + " #" + std::to_string(i));
  return texts;
}

// The server's log lines with the time each was written.
class ServerLog {
 public:
  struct Line {
    Clock::time_point at;
    std::string text;
  };
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back({Clock::now(), std::string(line)});
    };
  }
  std::vector<Line> lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};

struct AckFigures {
  double maxDelayMs = 0;
  std::size_t messages = 0;
  // Sent again under the same sequence before the first was acknowledged: lost or mistaken for a re-send.
  std::size_t overrun = 0;
  std::size_t givenUp = 0;
};

// Acknowledgement figures of the messages first sent within [from, to], read from the server's log.
AckFigures ackFigures(const std::vector<ServerLog::Line>& lines, Clock::time_point from, Clock::time_point to) {
  struct Pending {
    Clock::time_point sent;
    bool waiting = false;
  };
  std::map<int, Pending> bySequence;
  AckFigures figures;
  const auto inWindow = [&](Clock::time_point t) { return t >= from && t <= to; };
  for (const auto& line : lines) {
    const std::string& text = line.text;
    const auto sequenceAt = [&](std::size_t pos) { return std::atoi(text.c_str() + pos); };
    if (text.starts_with("sent ")) {
      Pending& p = bySequence[sequenceAt(5)];
      if (p.waiting && inWindow(p.sent)) ++figures.overrun;
      p = {line.at, true};
      if (inWindow(line.at)) ++figures.messages;
    } else if (text.starts_with("ack ")) {
      Pending& p = bySequence[sequenceAt(4)];
      if (p.waiting && inWindow(p.sent)) figures.maxDelayMs = std::max(figures.maxDelayMs, msBetween(p.sent, line.at));
      p.waiting = false;
    } else if (text.starts_with("gave up ")) {
      Pending& p = bySequence[sequenceAt(8)];
      if (p.waiting && inWindow(p.sent)) ++figures.givenUp;
      p.waiting = false;
    }
  }
  return figures;
}

void reportAcks(benchmark::State& state, const AckFigures& figures) {
  state.counters["messages"] = static_cast<double>(figures.messages);
  state.counters["ack_max_ms"] = figures.maxDelayMs;
  state.counters["overrun"] = static_cast<double>(figures.overrun);
  state.counters["given_up"] = static_cast<double>(figures.givenUp);
}

// A session of the program's kind with its network thread, the action queue and lists; connected
// unless asked not to (then the network thread runs already, as in the program).
struct Rig {
  explicit Rig(bool connect = true) {
    require(server.start(), "test server starts");
    session.setSessionLists(&lists);
    session.setPendingActionSource(&queue);
    session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
    if (!connect) {
      network = session.startNetworkThread();
      return;
    }
    this->connect();
    network = session.startNetworkThread();
  }
  void connect() {
    session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    require(session.connected(), "session connects");
    require(server.waitForCommands(4, 10s), "first requests arrive");
  }
  ~Rig() {
    network.request_stop();
    network.join();
  }

  // Waits until the chatter has sent everything and the server has nothing left to re-send.
  void waitForChatter(std::size_t count, Clock::duration bound) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline && (server.chatterSent() < count || server.unacknowledgedMessages() > 0)) {
      std::this_thread::sleep_for(10ms);
    }
  }

  ServerLog log;
  rcon_server::RconServer server{rcon_server::RconServerOptions{.log = log.sink()}};
  session::SystemClock clock;
  CountingWindow window;
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists{listsWindow, lists::ListsSettings{}};
  // The program's settings: 100 ms between commands.
  session::Session session{session::SessionSettings{}, clock, window};
  lists::ActionQueue queue{session, lists};
  std::jthread network;
};

// Offered rate (messages a second) for 2 seconds of chatter.
void BM_Intake(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const auto count = static_cast<std::size_t>(rate * 2);
  double takenPerSecond = 0, lost = 0, twice = 0, ackP50 = 0, ackP99 = 0, givenUp = 0;
  for (auto _ : state) {
    Rig rig;
    const auto start = Clock::now();
    rig.server.startChatter(numberedMessages(count), rate, count);
    // The server re-sends for 5 seconds before it gives a message up.
    rig.waitForChatter(count, 60s);
    std::this_thread::sleep_for(200ms);
    const std::map<long, int> shown = rig.window.shown();
    std::size_t unique = 0, extra = 0;
    for (const auto& [n, times] : shown) {
      if (n >= 0 && static_cast<std::size_t>(n) < count) ++unique, extra += static_cast<std::size_t>(times - 1);
    }
    const double seconds = msBetween(start, rig.window.lastShown()) / 1000;
    takenPerSecond = seconds > 0 ? static_cast<double>(unique) / seconds : 0;
    lost = static_cast<double>(count - unique);
    twice = static_cast<double>(extra);
    givenUp = static_cast<double>(rig.server.givenUp());
    std::vector<double> delays;
    for (const auto& a : rig.server.acknowledged()) delays.push_back(static_cast<double>(a.delay.count()) / 1000);
    ackP50 = percentile(delays, 0.5);
    ackP99 = percentile(delays, 0.99);
    state.SetIterationTime(seconds);
  }
  state.counters["offered_per_s"] = rate;
  state.counters["taken_per_s"] = takenPerSecond;
  state.counters["lost"] = lost;
  state.counters["shown_twice"] = twice;
  state.counters["given_up"] = givenUp;
  state.counters["ack_p50_ms"] = ackP50;
  state.counters["ack_p99_ms"] = ackP99;
}
BENCHMARK(BM_Intake)->Arg(100)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten "say" commands queued 300 ms apart during a 1,000/s flood; a command that has not arrived
// 2 s after the flood counts as not sent.
void BM_CommandLatencyDuringFlood(benchmark::State& state) {
  constexpr double kRate = 1000;
  constexpr int kCommands = 10;
  std::vector<double> latencies;
  int notSent = 0;
  for (auto _ : state) {
    Rig rig;
    const auto count = static_cast<std::size_t>(kRate * 4);
    rig.server.startChatter(numberedMessages(count), kRate, count);
    std::this_thread::sleep_for(300ms);
    std::vector<Clock::time_point> queued;
    for (int i = 0; i < kCommands; ++i) {
      queued.push_back(Clock::now());
      rig.queue.queue(lists::sayToAllAction("Bench", "ping " + std::to_string(i)));
      std::this_thread::sleep_for(300ms);
    }
    rig.waitForChatter(count, 10s);
    std::this_thread::sleep_for(2s);
    std::map<std::string, Clock::time_point> arrived;
    for (const auto& command : rig.server.commands()) arrived.emplace(command.bytes, command.received);
    latencies.clear();
    notSent = 0;
    for (int i = 0; i < kCommands; ++i) {
      const auto it = arrived.find("say -1 [Bench] ping " + std::to_string(i));
      if (it == arrived.end()) {
        ++notSent;
      } else {
        latencies.push_back(msBetween(queued[static_cast<std::size_t>(i)], it->second));
      }
    }
    state.SetIterationTime(1);
  }
  state.counters["sent"] = kCommands - notSent;
  state.counters["not_sent"] = notSent;
  state.counters["latency_p50_ms"] = percentile(latencies, 0.5);
  state.counters["latency_max_ms"] = latencies.empty() ? -1 : *std::max_element(latencies.begin(), latencies.end());
}
BENCHMARK(BM_CommandLatencyDuringFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 1,000/s flood that starts with the login: the messages sent from the connect's start until
// 500 ms after its last first request. Manual time: the connect up to that request's arrival.
void BM_AckDelayDuringConnect(benchmark::State& state) {
  constexpr double kRate = 1000;
  AckFigures figures;
  for (auto _ : state) {
    Rig rig(false);
    const auto count = static_cast<std::size_t>(kRate * 2);
    rig.server.startChatter(numberedMessages(count), kRate, count);
    const auto start = Clock::now();
    rig.connect();
    const auto lastRequest = rig.server.commands().at(3).received;
    rig.waitForChatter(count, 20s);
    figures = ackFigures(rig.log.lines(), start, lastRequest + 500ms);
    state.SetIterationTime(msBetween(start, lastRequest) / 1000);
  }
  reportAcks(state, figures);
}
BENCHMARK(BM_AckDelayDuringConnect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Load Bans ("writeBans", "loadBans", "bans") queued during a 1,000/s flood: the messages sent from
// queuing until 500 ms after "bans" arrived. Manual time: queuing to the arrival of "bans".
void BM_AckDelayDuringLoadBans(benchmark::State& state) {
  constexpr double kRate = 1000;
  AckFigures figures;
  for (auto _ : state) {
    Rig rig;
    const auto count = static_cast<std::size_t>(kRate * 3);
    rig.server.startChatter(numberedMessages(count), kRate, count);
    std::this_thread::sleep_for(500ms);
    const auto queued = Clock::now();
    rig.queue.queue(lists::ActionCode::RequestBans);
    require(rig.server.waitForCommands(7, 10s), "the ban list's three commands arrive");
    const auto bans = rig.server.commands().at(6);
    require(bans.bytes == "bans", "\"bans\" comes last");
    rig.waitForChatter(count, 20s);
    figures = ackFigures(rig.log.lines(), queued, bans.received + 500ms);
    state.SetIterationTime(msBetween(queued, bans.received) / 1000);
  }
  reportAcks(state, figures);
}
BENCHMARK(BM_AckDelayDuringLoadBans)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
