// The Spy log files.
#include "spy/spy_log.h"

#include "session/local_time.h"
#include "session/server_text.h"
#include "spy/spy_text.h"

namespace korvane::spy {

// Logging is on only when logEnabled is exactly 1. Every other value leaves writeSpyLog doing
// nothing.
SpyLog::SpyLog(const config::SpySettings& settings, session::Clock& clock, session::LogLineSink report)
    : m_enabled(settings.logEnabled == 1), m_logPath(settings.logPath), m_fileMask(settings.fileMask),
      m_dateMask(settings.dateMask), m_timeMask(settings.timeMask), m_clock(clock), m_file(std::move(report)) {}

std::string SpyLog::fileName(session::LineKind kind, std::string_view spyDescription,
                             const session::LocalDateTime& date) const {
  // Each replacement scans the previous result, so a "<Date>" or "<Type>" inside the description
  // is also replaced by the later passes.
  std::string name = replaceNoCase(m_fileMask, "<ServerDescription>", spyDescription);
  name = replaceNoCase(name, "<Date>", session::formatDate(m_dateMask, date));
  return replaceNoCase(name, "<Type>", kind == session::LineKind::Chat ? "Chat" : "Log");
}

void SpyLog::writeSpyLog(session::LineKind kind, std::string_view line, std::string_view spyDescription) {
  if (!m_enabled) return;
  // One clock reading serves both the file name and the time stamp, so a line written at midnight
  // goes to the file whose date matches its stamp.
  const session::LocalDateTime now = m_clock.localNow();
  // LogPath is prefixed as it stands, with no separator added between it and the file name.
  const std::string path = m_logPath + fileName(kind, spyDescription, now);
  (void)m_file.append(path, session::formatDate(m_timeMask, now) + session::singleLine(line) + "\r\n");
}

} // namespace korvane::spy
