// How the network thread waits: until the session's socket has a datagram, another thread wakes
// it, or its next due time comes.
#pragma once

#include <cstdint>

namespace korvane::session {

// Waits of one thread, wake-ups from any thread. A wake-up that comes while no wait runs ends the
// next wait at once, so none is lost.
class Poller {
 public:
  virtual ~Poller() = default;
  // Returns when `socket` (a descriptor, or -1 for none) is readable, wake() was called, or
  // timeoutMs milliseconds have passed (-1: no time limit).
  virtual void wait(int socket, std::int64_t timeoutMs) = 0;
  // Any thread: ends the current or the next wait.
  virtual void wake() = 0;
};

// poll() on the socket and an eventfd that wake() signals.
class SocketPoller final : public Poller {
 public:
  SocketPoller();
  ~SocketPoller() override;
  SocketPoller(const SocketPoller&) = delete;
  SocketPoller& operator=(const SocketPoller&) = delete;

  void wait(int socket, std::int64_t timeoutMs) override;
  void wake() override;

 private:
  int m_wakeFd = -1;
};

} // namespace korvane::session
