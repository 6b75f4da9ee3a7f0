// The NetworkMutex: one re-entrant lock per session around the pump, the sequence counter,
// the shared buffers and the ticket list. A thread that holds it may take it again.
#pragma once

#include <mutex>

namespace korvane::session {

// BasicLockable, so std::lock_guard and std::unique_lock work with it.
class NetworkMutex {
 public:
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

 private:
  std::recursive_mutex m_mutex;
};

} // namespace korvane::session
