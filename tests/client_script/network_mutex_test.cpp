// The NetworkMutex's GUI-thread waiter: the GUI thread keeps dispatching while another thread holds
// the mutex; every other thread, and every thread without a waiter, simply blocks.
#include <atomic>
#include <future>

#include "session/network_mutex.h"
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

class CountingWaiter final : public session::LockWaiter {
 public:
  explicit CountingWaiter(std::thread::id ui) : m_ui(ui) {}
  bool onUiThread() const override { return std::this_thread::get_id() == m_ui; }
  void dispatchWhileWaiting() override {
    EXPECT_TRUE(onUiThread());
    if (m_onDispatch) m_onDispatch();
    ++dispatches;
  }
  std::atomic<int> dispatches{0};
  std::function<void()> m_onDispatch;

 private:
  std::thread::id m_ui;
};

// The holder keeps the mutex until the GUI thread has answered it from inside its wait, as a
// trigger script in Input keeps it until the console is answered.
TEST(NetworkMutexWaiter, GuiThreadDispatchesUntilTheHolderLetsGo) {
  session::NetworkMutex mutex;
  CountingWaiter waiter(std::this_thread::get_id());
  mutex.setUiWaiter(&waiter);
  std::promise<void> answered;
  std::promise<void> holding;
  std::atomic<bool> answeredOnce{false};
  waiter.m_onDispatch = [&] {
    if (!answeredOnce.exchange(true)) answered.set_value();
  };
  std::thread holder([&] {
    std::lock_guard lock(mutex);
    holding.set_value();
    answered.get_future().wait();
  });
  holding.get_future().wait();
  mutex.lock();  // would never return without the dispatching
  EXPECT_GE(waiter.dispatches.load(), 1);
  mutex.lock();  // re-entrant: no waiting at all
  mutex.unlock();
  mutex.unlock();
  holder.join();
  mutex.setUiWaiter(nullptr);
}

TEST(NetworkMutexWaiter, OtherThreadsAndAnUnsetWaiterBlockWithoutDispatching) {
  session::NetworkMutex mutex;
  CountingWaiter waiter(std::this_thread::get_id());
  mutex.setUiWaiter(&waiter);
  std::atomic<bool> locked{false};
  mutex.lock();
  std::thread other([&] {
    mutex.lock();
    locked = true;
    mutex.unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(locked.load());
  mutex.unlock();
  other.join();
  EXPECT_TRUE(locked.load());
  EXPECT_EQ(waiter.dispatches.load(), 0);

  mutex.setUiWaiter(nullptr);
  std::promise<void> holding;
  std::promise<void> release;
  std::thread holder([&] {
    std::lock_guard lock(mutex);
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  EXPECT_FALSE(mutex.try_lock());
  release.set_value();
  mutex.lock();
  mutex.unlock();
  holder.join();
  EXPECT_EQ(waiter.dispatches.load(), 0);
}

} // namespace
} // namespace korvane::script::testing
