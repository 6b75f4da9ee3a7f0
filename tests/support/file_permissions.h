// File permissions that hold in a test also when it runs as root.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::test_support {

// While it lives, this thread obeys file permissions even as root: the effective capabilities that
// override them are dropped (capabilities are per thread on Linux) and restored at the end.
class ObeyFilePermissions {
public:
  ObeyFilePermissions() {
    if (::geteuid() != 0) {
      m_active = true;
      return;
    }
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    m_active = m_dropped;
  }
  ~ObeyFilePermissions() {
    if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
  }
  ObeyFilePermissions(const ObeyFilePermissions &) = delete;
  ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;

  // False when permissions cannot be made to hold here; the caller then skips.
  bool active() const { return m_active; }

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
  bool m_active = false;
};

} // namespace korvane::test_support
