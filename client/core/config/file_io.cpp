// POSIX file access for the configuration files.
#include "config/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace korvane::config {
namespace {

// Closes a descriptor on every path out of a function.
class Fd {
public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return m_fd; }
  // Closes now and reports whether the close succeeded (a failed close may mean lost data).
  bool close() {
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

private:
  int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

} // namespace

Status readWholeFile(const std::string &path, std::string &bytes) {
  bytes.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? Status::NotFound : Status::ReadError;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return Status::ReadError;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return Status::ReadError;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return Status::Ok;
}

Status writeWholeFile(const std::string &path, std::string_view bytes, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return Status::WriteError;
  if (!writeAll(fd.get(), bytes)) return Status::WriteError;
  return fd.close() ? Status::Ok : Status::WriteError;
}

Status appendOnNewLine(const std::string &path, std::string_view bytes, mode_t mode) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, mode));
  if (fd.get() < 0) return Status::WriteError;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Status::WriteError;
  std::string out;
  if (st.st_size > 0) {
    char last = 0;
    if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1) return Status::WriteError;
    if (last != '\n' && last != '\r') out = "\r\n";
  }
  out.append(bytes);
  if (!writeAll(fd.get(), out)) {
    if (::ftruncate(fd.get(), st.st_size) != 0) return Status::WriteError;
    return Status::WriteError;
  }
  return fd.close() ? Status::Ok : Status::WriteError;
}

Status replaceFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                             const std::function<void()> &beforeRename) {
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return Status::WriteError;
  std::string tmpPath(name.data());
  bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  if (ok && beforeRename) beforeRename();
  if (ok && ::rename(tmpPath.c_str(), path.c_str()) == 0) return Status::Ok;
  ::unlink(tmpPath.c_str());
  return Status::WriteError;
}

} // namespace korvane::config
