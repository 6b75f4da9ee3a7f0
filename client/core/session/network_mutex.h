// The NetworkMutex: one re-entrant lock per session around the pump, the sequence counter,
// the shared buffers and the ticket list. A thread that holds it may take it again.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace korvane::session {

// Keeps the GUI thread working while it waits for the mutex: another thread may hold the mutex
// while it waits for the GUI (a script on the network thread reading console input).
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  // Whether the calling thread is the GUI thread.
  virtual bool onUiThread() const = 0;
  // Runs the jobs the GUI thread owes other threads; called between attempts to take the mutex.
  virtual void dispatchWhileWaiting() = 0;
};

// BasicLockable, so std::lock_guard and std::unique_lock work with it.
class NetworkMutex {
 public:
  void lock() {
    LockWaiter* waiter = m_waiter.load(std::memory_order_acquire);
    if (waiter == nullptr || !waiter->onUiThread()) {
      m_mutex.lock();
      return;
    }
    while (!m_mutex.try_lock()) {
      waiter->dispatchWhileWaiting();
      std::this_thread::sleep_for(kUiPollInterval);
    }
  }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

  // Without a waiter (the default) lock() simply blocks. Set and cleared while no other thread
  // uses the mutex; the waiter must outlive its use.
  void setUiWaiter(LockWaiter* waiter) { m_waiter.store(waiter, std::memory_order_release); }

 private:
  // Pause between two attempts of the GUI thread, so its wait does not spin.
  static constexpr std::chrono::microseconds kUiPollInterval{500};

  std::recursive_mutex m_mutex;
  std::atomic<LockWaiter*> m_waiter{nullptr};
};

} // namespace korvane::session
