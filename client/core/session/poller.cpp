// The network thread's wait on poll() and an eventfd.
#include "session/poller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace korvane::session {

// The eventfd counter starts at 0. EFD_NONBLOCK makes a read of a zero counter return at once
// instead of blocking.
SocketPoller::SocketPoller() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketPoller::~SocketPoller() {
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void SocketPoller::wait(int socket, std::int64_t timeoutMs) {
  pollfd entries[2] = {{m_wakeFd, POLLIN, 0}, {socket, POLLIN, 0}};
  // With no socket, only the eventfd entry is polled.
  const nfds_t count = socket >= 0 ? 2 : 1;
  // A negative timeout becomes -1, which means no time limit. Larger values are clamped to INT_MAX
  // because poll() takes an int of milliseconds.
  const int timeout = timeoutMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX));
  // Reading the eventfd resets its counter to zero, so several wake() calls end only this one
  // wait. A wake that arrives while no wait runs leaves the counter non-zero, so the next poll
  // returns at once.
  if (::poll(entries, count, timeout) > 0 && (entries[0].revents & POLLIN)) {
    eventfd_t value = 0;
    (void)::eventfd_read(m_wakeFd, &value);
  }
}

// Each call adds 1 to the eventfd counter, which makes it readable.
void SocketPoller::wake() { (void)::eventfd_write(m_wakeFd, 1); }

} // namespace korvane::session
