// Appending to the log files.
#include "session/log_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/write_all.h"

namespace korvane::session {

LogFileAppender::LogFileAppender(LogLineSink report) : m_report(std::move(report)) {}

bool LogFileAppender::append(const std::string& path, std::string_view text) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. O_APPEND puts
  // every write at the end of the file. The mode applies only when the file is created, and the
  // process umask still applies to it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kLogFileMode);
  if (fd < 0) {
    reportOnce(path, "open", errno);
    return false;
  }
  const bool written = platform::writeAll(fd, text.data(), text.size());
  // errno is saved before close(), which may change it, so the report names the write's error.
  const int error = errno;
  ::close(fd);
  if (!written) reportOnce(path, "write", error);
  return written;
}

void LogFileAppender::reportOnce(const std::string& path, std::string_view what, int error) {
  {
    std::lock_guard lock(m_mutex);
    // insert() gives false for a path that is already in the set, so each path is reported at most
    // once, even across threads. The sink runs after the lock is released.
    if (!m_reported.insert(path).second) return;
  }
  if (m_report) {
    // The line is, for example, "[Could not open the log file <path>: <message>]", with the
    // message taken from generic_category for the saved errno.
    m_report("[Could not " + std::string(what) + " the log file " + path + ": " +
             std::generic_category().message(error) + "]");
  }
}

} // namespace korvane::session
