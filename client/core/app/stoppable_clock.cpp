// Sleeps that a quit wakes.
#include "app/stoppable_clock.h"

#include <chrono>

namespace korvane::app {

void StoppableClock::sleepMs(std::int64_t ms) {
  if (ms <= 0) return;
  // Waits by the base clock's time, so a test clock decides when a sleep is over.
  const std::int64_t end = m_base.nowMs() + ms;
  std::unique_lock lock(m_mutex);
  while (!m_stop) {
    const std::int64_t left = end - m_base.nowMs();
    if (left <= 0) return;
    m_wake.wait_for(lock, std::chrono::milliseconds(left));
  }
}

void StoppableClock::requestStop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
}

bool StoppableClock::stopRequested() const {
  std::lock_guard lock(m_mutex);
  return m_stop;
}

} // namespace korvane::app
