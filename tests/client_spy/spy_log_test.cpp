// The Spy log with a fixed clock: file names from the masks, the written lines, and the cases
// that write nothing.
#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

#include "session/clock.h"
#include "spy/spy_log.h"
#include "spy_test_support.h"

namespace korvane::spy {
namespace {

using session::LineKind;
using testing::TempDir;

// Builds log settings with logging on, a fixed date mask and, by default, a time mask ending in a
// blank.
config::SpySettings logSettings(const std::string& folder, std::string fileMask, std::string timeMask = "%hh:%ii:%ss ") {
  config::SpySettings settings;
  settings.logEnabled = 1;
  settings.logPath = folder;
  settings.fileMask = std::move(fileMask);
  settings.dateMask = "%yyyy-%mm-%dd";
  settings.timeMask = std::move(timeMask);
  return settings;
}

// Placeholders match regardless of case ("<TYPE>", "<date>"), a placeholder without its closing
// bracket stays literal, and a mask with no placeholder makes chat and log lines share one file.
TEST(SpyLogName, MasksTable) {
  session::ManualClock clock; // 2024-05-01 13:45:07
  struct Case {
    const char* mask;
    LineKind kind;
    const char* description;
    const char* name;
  };
  const Case cases[] = {
      {"<ServerDescription>_<Type>_<Date>.log", LineKind::Chat, "Main", "Main_Chat_2024-05-01.log"},
      {"<ServerDescription>_<Type>_<Date>.log", LineKind::Log, "Main", "Main_Log_2024-05-01.log"},
      {"<serverdescription>_<TYPE>_<date>.log", LineKind::Chat, "Main", "Main_Chat_2024-05-01.log"},
      {"<Date>-<Date>.txt", LineKind::Log, "Main", "2024-05-01-2024-05-01.txt"},
      {"all.log", LineKind::Chat, "Main", "all.log"}, // chat and log lines share the file
      {"<Type", LineKind::Chat, "Main", "<Type"},
      // Replacements go in order: a description holding a later placeholder has it replaced too.
      {"<ServerDescription>.log", LineKind::Chat, "A<Type>", "AChat.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // fileName only builds the name, so the folder path is never opened.
    const SpyLog log(logSettings("/unused/", c.mask), clock);
    EXPECT_EQ(log.fileName(c.kind, c.description, clock.localNow()), c.name);
  }
}

TEST(SpyLogWrite, AppendsTimedLinesInUtf8WithCrLf) {
  TempDir dir;
  session::ManualClock clock;
  SpyLog log(logSettings(dir.folder(), "<ServerDescription>_<Type>_<Date>.log", "[%hh:%ii:%ss] "), clock);

  log.writeSpyLog(LineKind::Chat, "(Side) Peter: hello", "Main");
  // Moving the clock changes the time prefix of later lines but not the date, so they go to the
  // same file.
  clock.setLocalNow({2024, 5, 1, 13, 46, 0});
  log.writeSpyLog(LineKind::Chat, "(Global) Zo\xC3\xAB: caf\xC3\xA9", "Main");
  log.writeSpyLog(LineKind::Log, "Player #3 Peter connected", "Main");
  // The invalid byte is replaced rather than copied, so the file stays valid UTF-8.
  log.writeSpyLog(LineKind::Chat, "(Global) bad \xFF byte", "Main");

  EXPECT_EQ(testing::readBytes(dir.file("Main_Chat_2024-05-01.log")),
            "[13:45:07] (Side) Peter: hello\r\n"
            "[13:46:00] (Global) Zo\xC3\xAB: caf\xC3\xA9\r\n"
            "[13:46:00] (Global) bad \xEF\xBF\xBD byte\r\n");
  // Log lines go to their own file because <Type> differs.
  EXPECT_EQ(testing::readBytes(dir.file("Main_Log_2024-05-01.log")), "[13:46:00] Player #3 Peter connected\r\n");

  // A new day starts a new file.
  clock.setLocalNow({2024, 5, 2, 0, 0, 1});
  log.writeSpyLog(LineKind::Chat, "next day", "Main");
  EXPECT_EQ(testing::readBytes(dir.file("Main_Chat_2024-05-02.log")), "[00:00:01] next day\r\n");
}

TEST(SpyLogWrite, TimeMaskEndingInABlankAndAnEmptyTimeMask) {
  TempDir dir;
  session::ManualClock clock;
  // The time mask can hold a date too; its trailing blank separates the prefix from the line.
  SpyLog blank(logSettings(dir.folder(), "a.log", "%yyyy-%mm-%dd %hh:%ii "), clock);
  blank.writeSpyLog(LineKind::Log, "line", "Main");
  EXPECT_EQ(testing::readBytes(dir.file("a.log")), "2024-05-01 13:45 line\r\n");

  // An empty time mask writes the line with no prefix at all.
  SpyLog none(logSettings(dir.folder(), "b.log", ""), clock);
  none.writeSpyLog(LineKind::Log, "line", "Main");
  EXPECT_EQ(testing::readBytes(dir.file("b.log")), "line\r\n");
}

TEST(SpyLogWrite, WritesNothingWhenOffOrTheFolderIsMissing) {
  TempDir dir;
  session::ManualClock clock;
  config::SpySettings off = logSettings(dir.folder(), "off.log");
  off.logEnabled = 0;
  SpyLog(off, clock).writeSpyLog(LineKind::Chat, "line", "Main");
  EXPECT_FALSE(std::filesystem::exists(dir.file("off.log")));

  SpyLog missing(logSettings(dir.folder() + "no-such-folder/", "x.log"), clock);
  missing.writeSpyLog(LineKind::Chat, "line", "Main");
  // A missing folder is not created, and the write fails without an error.
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-folder")));
}

// A server line cannot forge lines of its own or carry terminal controls into the file.
TEST(SpyLogWrite, ALineWithLineBreaksOrControlsStaysOneLine) {
  TempDir dir;
  session::ManualClock clock;
  SpyLog log(logSettings(dir.folder(), "a.log", "[%hh:%ii:%ss] "), clock);
  // Each CR and LF becomes a blank, so "\r\n" leaves two blanks and the forged timestamp stays
  // inside one line.
  log.writeSpyLog(LineKind::Log, "real\r\n[13:45:07] forged\nend", "Main");
  // The escape control is replaced, while the tab is kept as it is.
  log.writeSpyLog(LineKind::Chat, "(Side) \x1B[2Jx\ty", "Main");
  EXPECT_EQ(testing::readBytes(dir.file("a.log")),
            "[13:45:07] real  [13:45:07] forged end\r\n"
            "[13:45:07] (Side) \xEF\xBF\xBD[2Jx\ty\r\n");
}

// Players' addresses and chat: a new file is the owner's only, and a symbolic link planted under
// the next file name is refused with one log view line, however many lines follow.
TEST(SpyLogWrite, NewFilesAreTheOwnersOnlyAndAPlantedLinkIsRefused) {
  TempDir dir;
  session::ManualClock clock;
  testing::writeBytes(dir.file("victim"), "kept");
  // The symbolic link sits under the exact name the first chat write will use.
  std::filesystem::create_symlink(dir.file("victim"), dir.file("Main_Chat_2024-05-01.log"));
  std::vector<std::string> reported;
  SpyLog log(logSettings(dir.folder(), "<ServerDescription>_<Type>_<Date>.log"), clock,
             [&reported](std::string_view line) { reported.emplace_back(line); });
  for (int i = 0; i < 3; ++i) {
    log.writeSpyLog(LineKind::Chat, "(Global) secret", "Main");
    log.writeSpyLog(LineKind::Log, "Player #1 Anna (1.2.3.4:2304) connected", "Main");
  }
  EXPECT_EQ(testing::readBytes(dir.file("victim")), "kept");
  // Three refused chat writes report only one line, carrying the system's error text for the link.
  EXPECT_EQ(reported, std::vector<std::string>{"[Could not open the log file " + dir.file("Main_Chat_2024-05-01.log") +
                                               ": Too many levels of symbolic links]"});
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("Main_Log_2024-05-01.log").c_str(), &st), 0);
  // The log file created next to it has no group or other permission bits.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(SpyLogWrite, ConcurrentWritersNeverSplitALine) {
  TempDir dir;
  session::ManualClock clock;
  // Each line is 3000 bytes plus CR LF, with no time prefix, so every line is exactly 3002 bytes.
  constexpr int kLines = 200;
  const std::string long1(3000, 'a'), long2(3000, 'b');
  {
    // Two separate log objects write to one file, so nothing shared inside a single object keeps
    // their lines apart.
    SpyLog first(logSettings(dir.folder(), "shared.log", ""), clock);
    SpyLog second(logSettings(dir.folder(), "shared.log", ""), clock);
    std::jthread a([&] {
      for (int i = 0; i < kLines; ++i) first.writeSpyLog(LineKind::Chat, long1, "Main");
    });
    std::jthread b([&] {
      for (int i = 0; i < kLines; ++i) second.writeSpyLog(LineKind::Chat, long2, "Main");
    });
  }
  // Both jthreads joined at the end of the block above, so all writes are finished before the file
  // is read.
  const std::string text = testing::readBytes(dir.file("shared.log"));
  // 2 × 200 × 3002 = 1,200,800 bytes means no line was lost or cut short.
  ASSERT_EQ(text.size(), 2u * kLines * (3000 + 2));
  // Stepping by 3002 only works if every line is whole, so any interleaving shows up as a slice
  // that matches neither line.
  for (std::size_t at = 0; at < text.size(); at += 3002) {
    const std::string line = text.substr(at, 3002);
    ASSERT_TRUE(line == long1 + "\r\n" || line == long2 + "\r\n") << "line at byte " << at;
  }
}

} // namespace
} // namespace korvane::spy
