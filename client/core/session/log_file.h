// The log files that hold players' addresses and GUIDs ("debug.log", the Spy log files): appended
// to, created readable by the owner only, never written through a symbolic link.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace korvane::session {

// Takes a LogView line.
using LogLineSink = std::function<void(std::string_view line)>;

// New log files get this mode, as db.db and the crash report do.
inline constexpr unsigned kLogFileMode = 0600;

class LogFileAppender {
 public:
  explicit LogFileAppender(LogLineSink report = {});

  // Appends `text` to the file at `path`, creating it with kLogFileMode. A symbolic link as the
  // path's last component is refused: planted in a shared folder it would redirect the lines. The
  // first failure of each path is reported as one LogView line; later ones are skipped silently.
  // False when nothing was written. Any thread.
  bool append(const std::string& path, std::string_view text);

 private:
  void reportOnce(const std::string& path, std::string_view what, int error);

  LogLineSink m_report;
  std::mutex m_mutex;
  std::set<std::string, std::less<>> m_reported;
};

} // namespace korvane::session
