// The Spy log files.
#include "spy/spy_log.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "session/local_time.h"
#include "spy/spy_text.h"

namespace korvane::spy {

SpyLog::SpyLog(const config::SpySettings& settings, session::Clock& clock)
    : m_enabled(settings.logEnabled == 1), m_logPath(settings.logPath), m_fileMask(settings.fileMask),
      m_dateMask(settings.dateMask), m_timeMask(settings.timeMask), m_clock(clock) {}

std::string SpyLog::fileName(session::LineKind kind, std::string_view spyDescription,
                             const session::LocalDateTime& date) const {
  std::string name = replaceNoCase(m_fileMask, "<ServerDescription>", spyDescription);
  name = replaceNoCase(name, "<Date>", session::formatDate(m_dateMask, date));
  return replaceNoCase(name, "<Type>", kind == session::LineKind::Chat ? "Chat" : "Log");
}

void SpyLog::writeSpyLog(session::LineKind kind, std::string_view line, std::string_view spyDescription) {
  if (!m_enabled) return;
  const session::LocalDateTime now = m_clock.localNow();
  const std::string path = m_logPath + fileName(kind, spyDescription, now);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string text = session::formatDate(m_timeMask, now) + validUtf8(line) + "\r\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
}

} // namespace korvane::spy
