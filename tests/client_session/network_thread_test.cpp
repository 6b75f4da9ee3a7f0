// The network thread's waits with a fake poller and the manual clock: it sleeps until its next due
// time (ticket expiry, keep-alive) and no step comes between; a queued action, a command sent by
// another thread and a stop request each wake it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "lists/lists_window.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "session_test_support.h"

namespace korvane::session {
namespace {

using namespace std::chrono_literals;
using testing::Harness;

// Records every wait. Simulated: a wait that no wake-up ended moves the clock on by its time-out,
// and after `stopAfter` waits the thread is asked to stop. Blocking: a wait lasts (in real time)
// until a wake-up, bounded by kPatience, which counts as a failure.
class FakePoller final : public Poller {
 public:
  struct Wait {
    int socket = -1;
    std::int64_t timeoutMs = 0;
    std::int64_t startedAt = 0;
  };
  static constexpr auto kPatience = 20s;

  FakePoller(ManualClock& clock, bool blocking) : m_clock(clock), m_blocking(blocking) {}

  void wait(int socket, std::int64_t timeoutMs) override {
    std::unique_lock lock(m_mutex);
    m_waits.push_back({socket, timeoutMs, m_clock.nowMs()});
    m_changed.notify_all();
    if (m_blocking) {
      if (!m_changed.wait_for(lock, kPatience, [this] { return m_woken; })) ++m_unwoken;
    } else if (!m_woken && timeoutMs >= 0) {
      m_clock.advance(timeoutMs);
    }
    m_woken = false;
    if (!m_blocking && m_stop && m_waits.size() >= m_stopAfter) {
      lock.unlock();
      m_stop->request_stop();
    }
  }

  void wake() override {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    ++m_wakes;
    m_changed.notify_all();
  }

  void stopAfter(std::size_t waits, std::stop_source& stop) {
    m_stopAfter = waits;
    m_stop = &stop;
  }
  std::vector<Wait> waits() const {
    std::lock_guard lock(m_mutex);
    return m_waits;
  }
  int unwoken() const {
    std::lock_guard lock(m_mutex);
    return m_unwoken;
  }
  // Waits (real time) until the thread has begun its n-th wait.
  bool waitForWaits(std::size_t n) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_waits.size() >= n; });
  }

 private:
  ManualClock& m_clock;
  const bool m_blocking;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Wait> m_waits;
  bool m_woken = false;
  int m_wakes = 0;
  int m_unwoken = 0;
  std::size_t m_stopAfter = 0;
  std::stop_source* m_stop = nullptr;
};

TEST(NetworkThreadWaits, IdleThreadSleepsFromOneDueTimeToTheNext) {
  Harness h;
  h.connect();  // "players" and "missions" wait for replies that never come
  auto poller = std::make_unique<FakePoller>(h.clock, false);
  FakePoller& fake = *poller;
  h.session.setPoller(std::move(poller));
  const std::int64_t login = h.clock.nowMs();
  std::stop_source stop;
  fake.stopAfter(5, stop);
  h.session.networkThread(stop.get_token());

  // Each wait ends at the next due time, and each step does what fell due then: the two tickets
  // expire 10001 ms after the login, keep-alives follow every 30001 ms.
  const std::vector<std::int64_t> expected{10001, 20000, 30001, 30001, 30001};
  std::vector<std::int64_t> timeouts;
  for (const auto& wait : fake.waits()) timeouts.push_back(wait.timeoutMs);
  EXPECT_EQ(timeouts, expected);
  EXPECT_EQ(h.session.pendingRequests().size(), 3u) << "the keep-alives' tickets only";
  std::vector<std::string> keepAlives;
  for (std::uint8_t sequence : {4, 5, 6}) keepAlives.push_back("send:" + hexBytes(asBytes(buildCommandPacket(sequence, ""))));
  EXPECT_EQ(h.events.events(), keepAlives);
  EXPECT_EQ(h.clock.nowMs() - login, 10001 + 20000 + 3 * 30001);
}

TEST(NetworkThreadWaits, WithoutASessionTheWaitHasNoTimeLimit) {
  Harness h;
  auto poller = std::make_unique<FakePoller>(h.clock, false);
  FakePoller& fake = *poller;
  h.session.setPoller(std::move(poller));
  std::stop_source stop;
  fake.stopAfter(1, stop);
  h.session.networkThread(stop.get_token());
  ASSERT_EQ(fake.waits().size(), 1u);
  EXPECT_EQ(fake.waits()[0].timeoutMs, -1);
  EXPECT_EQ(fake.waits()[0].socket, -1);
}

TEST(NetworkThreadWaits, QueuedActionCommandFromAnotherThreadAndStopWakeItAtOnce) {
  Harness h;
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists(listsWindow, lists::ListsSettings{});
  lists::ActionQueue queue(h.session, lists);
  h.session.setPendingActionSource(&queue);
  h.connect();
  h.clock.advance(kTicketLifetimeMs + 1);  // past the login's tickets: the keep-alive is the only due time
  auto poller = std::make_unique<FakePoller>(h.clock, true);
  FakePoller& fake = *poller;
  h.session.setPoller(std::move(poller));
  std::jthread network = h.session.startNetworkThread();
  ASSERT_TRUE(fake.waitForWaits(1));

  // A queued action: the step after the wake-up sends it.
  queue.queue(lists::sayToAllAction("Tester", "hello"));
  ASSERT_TRUE(fake.waitForWaits(2));
  ASSERT_EQ(h.eventsWith("send:").size(), 1u);
  EXPECT_EQ(h.eventsWith("send:").back(), hexBytes(asBytes(buildCommandPacket(4, "say -1 [Tester] hello"))));

  // A command with a ticket, sent by another thread as a script does: the next wait ends at its expiry.
  std::int64_t sentAt = 0;
  {
    std::lock_guard lock(h.session.networkMutex());
    sentAt = h.clock.nowMs();
    h.session.sendCommandWithTicket("players", nullptr, 0, "");
  }
  ASSERT_TRUE(fake.waitForWaits(3));
  const FakePoller::Wait third = fake.waits()[2];
  EXPECT_EQ(third.startedAt + third.timeoutMs, sentAt + kTicketLifetimeMs + 1);

  // A stop request ends the wait and the thread.
  network.request_stop();
  network.join();
  EXPECT_EQ(fake.waits().size(), 3u);
  EXPECT_EQ(fake.unwoken(), 0) << "a wait ended only by the patience bound";
}

// From the accepted login to the end of connectServer (the window's set-up) the thread already
// waits on the new socket, so that server messages are taken in and acknowledged meanwhile.
TEST(NetworkThreadWaits, WaitsOnTheSocketWhileTheConnectSetsTheWindowUp) {
  Harness h;
  h.net->descriptor = 42;
  auto poller = std::make_unique<FakePoller>(h.clock, true);
  FakePoller& fake = *poller;
  h.session.setPoller(std::move(poller));
  std::jthread network = h.session.startNetworkThread();
  ASSERT_TRUE(fake.waitForWaits(1));
  std::optional<FakePoller::Wait> duringSetUp;
  h.window.duringSetUp = [&] {
    if (fake.waitForWaits(2)) duringSetUp = fake.waits()[1];
  };
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(duringSetUp.has_value());
  EXPECT_EQ(duringSetUp->socket, 42);
  EXPECT_EQ(duringSetUp->timeoutMs, -1) << "nothing falls due before the session counts as connected";
  network.request_stop();
  network.join();
}

} // namespace
} // namespace korvane::session
