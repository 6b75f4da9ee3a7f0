// The Spy log: chat and log lines of saved servers appended to files named from a pattern.
#pragma once

#include <string>
#include <string_view>

#include "config/class_config_files.h"
#include "session/clock.h"
#include "session/log_file.h"
#include "session/session_hooks.h"

namespace korvane::spy {

class SpyLog {
 public:
  // Keeps the Log settings; the clock gives the local date of names and lines. A file that cannot
  // be opened is reported to `report` once per file name.
  SpyLog(const config::SpySettings& settings, session::Clock& clock, session::LogLineSink report = {});

  // FileMask with "<ServerDescription>", "<Date>" (DateMask) and "<Type>" ("Chat"/"Log")
  // replaced in that order, in any letter case.
  std::string fileName(session::LineKind kind, std::string_view spyDescription, const session::LocalDateTime& date) const;

  // Appends TimeMask's date, the line and CR LF, in UTF-8 without a byte-order mark, to
  // LogPath + fileName, as a LogFileAppender does (a new file is the owner's only, a symbolic link
  // is refused). The line is kept on one line (session::singleLine): CR and LF become blanks, so a
  // server cannot forge lines. Does nothing when logging is off. Each line is one write() on a
  // file opened with O_APPEND, so lines of concurrent writers never interleave.
  void writeSpyLog(session::LineKind kind, std::string_view line, std::string_view spyDescription);

 private:
  bool m_enabled;
  std::string m_logPath, m_fileMask, m_dateMask, m_timeMask;
  session::Clock& m_clock;
  session::LogFileAppender m_file;
};

} // namespace korvane::spy
