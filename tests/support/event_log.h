// One ordered record of what a test double saw, as texts, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace korvane::test_support {

class EventLog {
public:
  void add(std::string event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
  }

private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_events;
};

} // namespace korvane::test_support
