// The log files' protections: new files for the owner only, no writing through a symbolic link,
// and one LogView line per file name that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "session/debug_log.h"
#include "session/log_file.h"
#include "session_test_support.h"
#include "support/temp_dir.h"

namespace korvane::session {
namespace {

using test_support::TempDir;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream iterators then read nothing.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the permission bits of the path itself, including the setuid, setgid and sticky bits.
// lstat does not follow a symbolic link, so a link reports its own mode; a failed call gives 0.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two appends to one name both succeed, and the second adds to the first rather than replacing it.
TEST(LogFile, NewFilesAreTheOwnersOnlyAndAppendedTo) {
  TempDir dir;
  const mode_t old = ::umask(0);  // the mode itself, not what a umask leaves of a wider one
  LogFileAppender file;
  EXPECT_TRUE(file.append(dir.file("a.log"), "one\r\n"));
  EXPECT_TRUE(file.append(dir.file("a.log"), "two\r\n"));
  ::umask(old);
  // Checked after the umask is restored; the mode stored when the file was created is what lstat
  // reports.
  EXPECT_EQ(modeOf(dir.file("a.log")), 0600u);
  EXPECT_EQ(readBytes(dir.file("a.log")), "one\r\ntwo\r\n");
}

// Tries three kinds of name that cannot be opened, three times each: a link to an existing file, a
// link to nothing, and a path under a missing directory. The callback collects report lines, and
// exactly one line per name is expected across all nine failures.
TEST(LogFile, SymbolicLinksAreRefusedAndEachFailingNameReportedOnce) {
  TempDir dir;
  // The link target holds known bytes, so any write through the link would show in its content.
  std::ofstream(dir.file("victim")) << "kept";
  fs::create_symlink(dir.file("victim"), dir.file("planted.log"));
  // A dangling link: an open that followed it and created the file would make "nowhere" exist
  // afterwards.
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling.log"));
  std::vector<std::string> lines;
  LogFileAppender file([&lines](std::string_view line) { lines.emplace_back(line); });

  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(file.append(dir.file("planted.log"), "player 1.2.3.4\r\n"));
    EXPECT_FALSE(file.append(dir.file("dangling.log"), "player 1.2.3.4\r\n"));
    EXPECT_FALSE(file.append(dir.file("missing/x.log"), "player 1.2.3.4\r\n"));
  }
  EXPECT_EQ(readBytes(dir.file("victim")), "kept");
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_TRUE(fs::is_symlink(dir.file("planted.log")));
  // The lines come in the order of each name's first failure in the first round. Both link cases
  // carry the system's ELOOP message.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[Could not open the log file " + dir.file("planted.log") + ": Too many levels of symbolic links]",
                       "[Could not open the log file " + dir.file("dangling.log") + ": Too many levels of symbolic links]",
                       "[Could not open the log file " + dir.file("missing/x.log") + ": No such file or directory]"}));
}

// "debug.log" goes the same way; its one line reaches the log view through the session's window.
TEST(LogFile, DebugLogRefusesALinkAndSaysSoOnce) {
  TempDir dir;
  std::ofstream(dir.file("victim")) << "kept";
  fs::create_symlink(dir.file("victim"), dir.file("debug.log"));
  // Harness defaults, with debug logging on and pointed at the planted link.
  SessionSettings settings = testing::Harness::defaults();
  settings.debugMode = 1;
  settings.debugLogPath = dir.file("debug.log");
  testing::Harness h(settings);
  // Connecting and pumping one reply datagram gives the debug log traffic to write.
  h.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  h.net->push(testing::replyDatagram(0, "2.0"));
  h.pump();
  EXPECT_EQ(readBytes(dir.file("victim")), "kept");
  // eventsWith strips the prefix, so a single entry here means a single report for the name.
  EXPECT_EQ(h.eventsWith("log:[Could not open the log file "),
            std::vector<std::string>{dir.file("debug.log") + ": Too many levels of symbolic links]"});
}

} // namespace
} // namespace korvane::session
