/*
 * Repeats write() until the whole buffer is out, moving past each partial write and retrying a
 * write cut short by a signal; any other error ends it with false.
 */
#include "platform/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace korvane::platform {

bool writeAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace korvane::platform
