// The session's sense of time: a monotonic millisecond clock, sleeps and the local date.
#pragma once

#include <cstdint>
#include <mutex>

namespace korvane::session {

// Local date and time, as shown in log lines and "debug.log".
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Injected into the session so that tests never wait for the real 100 ms, 3 s, 10 s or 30 s.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock; only differences matter.
  virtual std::int64_t nowMs() = 0;
  virtual void sleepMs(std::int64_t ms) = 0;
  virtual LocalDateTime localNow() = 0;
};

// The real clock: steady_clock, this_thread::sleep_for and the local time zone.
class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() override;
  void sleepMs(std::int64_t ms) override;
  LocalDateTime localNow() override;
};

// A clock that only moves when told to. sleepMs advances it by the time asked for and then
// yields the thread for realSleepUs microseconds (0 by default), so that loopback tests give a
// peer on another thread time to answer while simulated seconds pass quickly. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t startMs = 1'000'000, LocalDateTime date = {2024, 5, 1, 13, 45, 7});

  std::int64_t nowMs() override;
  void sleepMs(std::int64_t ms) override;
  LocalDateTime localNow() override;

  void advance(std::int64_t ms);
  void setNow(std::int64_t ms);
  void setLocalNow(LocalDateTime date);
  void setRealSleepUs(std::int64_t us);
  // Total simulated time spent in sleepMs.
  std::int64_t sleptMs();

 private:
  std::mutex m_mutex;
  std::int64_t m_now;
  std::int64_t m_slept = 0;
  std::int64_t m_realSleepUs = 0;
  LocalDateTime m_date;
};

} // namespace korvane::session
