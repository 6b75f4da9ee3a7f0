// The program's clock: real time, with sleeps that a quit wakes at once.
#pragma once

#include "session/clock.h"

#include <condition_variable>
#include <mutex>

namespace korvane::app {

// Wraps another clock (the system clock in the program). After requestStop every sleep, running or
// later, returns at once, so the network thread's tick, reconnect delay and login polls end.
class StoppableClock final : public session::Clock {
public:
  explicit StoppableClock(session::Clock &base) : m_base(base) {}

  std::int64_t nowMs() override { return m_base.nowMs(); }
  void sleepMs(std::int64_t ms) override;
  session::LocalDateTime localNow() override { return m_base.localNow(); }

  void requestStop();
  bool stopRequested() const;

private:
  session::Clock &m_base;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
};

} // namespace korvane::app
