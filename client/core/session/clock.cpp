// The real clock and the manual clock of tests.
#include "session/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace korvane::session {

std::int64_t SystemClock::nowMs() {
  using namespace std::chrono;
  // steady_clock's epoch is unspecified and it never goes back, so only differences between
  // readings mean anything.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(std::int64_t ms) {
  // Zero or negative durations return at once without yielding.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalDateTime SystemClock::localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills a caller-owned tm. tm_year counts from 1900 and tm_mon from 0, hence the
  // +1900 and +1.
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

ManualClock::ManualClock(std::int64_t startMs, LocalDateTime date) : m_now(startMs), m_date(date) {}

std::int64_t ManualClock::nowMs() {
  std::lock_guard lock(m_mutex);
  return m_now;
}

// Only positive durations move simulated time and the slept total. The real pause is read under
// the lock but taken after releasing it, so other threads can read or move the clock meanwhile.
void ManualClock::sleepMs(std::int64_t ms) {
  std::int64_t realUs = 0;
  {
    std::lock_guard lock(m_mutex);
    if (ms > 0) {
      m_now += ms;
      m_slept += ms;
    }
    realUs = m_realSleepUs;
  }
  if (realUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(realUs));
}

LocalDateTime ManualClock::localNow() {
  std::lock_guard lock(m_mutex);
  return m_date;
}

void ManualClock::advance(std::int64_t ms) {
  std::lock_guard lock(m_mutex);
  // Unlike sleepMs, this does not add to the slept total, so sleptMs counts only time passed
  // through sleepMs.
  m_now += ms;
}

void ManualClock::setNow(std::int64_t ms) {
  std::lock_guard lock(m_mutex);
  // Replaces the time outright and leaves the slept total unchanged.
  m_now = ms;
}

void ManualClock::setLocalNow(LocalDateTime date) {
  std::lock_guard lock(m_mutex);
  m_date = date;
}

void ManualClock::setRealSleepUs(std::int64_t us) {
  std::lock_guard lock(m_mutex);
  m_realSleepUs = us;
}

std::int64_t ManualClock::sleptMs() {
  std::lock_guard lock(m_mutex);
  return m_slept;
}

} // namespace korvane::session
