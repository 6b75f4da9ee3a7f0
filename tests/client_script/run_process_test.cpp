// Starting programs: argv from the parameter text, working folder, hidden output, documents handed
// to the opener, no inherited descriptors, and reaping.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include "script/run_process.h"
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

// Blanks (spaces and tabs) separate arguments. Quotes group text and are removed, joining onto
// adjacent text: pre"fix mid"post becomes one argument, "prefix midpost". A pair of quotes alone
// gives an empty argument, and an unclosed quote runs to the end of the text. Shell characters are
// kept as plain text.
TEST(RunProcess, ParametersSplitOnBlanksWithQuotesGrouping) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead  trail  ", {"lead", "trail"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix mid\"post", {"prefix midpost"}},
      {"\"\" empty", {"", "empty"}},
      {"\"open quote runs to the end", {"open quote runs to the end"}},
      {"; rm -rf / $(x) `y` | z", {";", "rm", "-rf", "/", "$(x)", "`y`", "|", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitParameters(c.text), c.args);
  }
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.file("work"));
    std::filesystem::create_directory(dir.file("bin"));
    // An unset PATH is saved as an empty string, so TearDown sets PATH to empty rather than
    // unsetting it.
    m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override { ::setenv("PATH", m_oldPath.c_str(), 1); }

  // An executable shell script.
  std::string program(const std::string& name, const std::string& body) {
    // Each script goes in the bin folder with mode 0755, so it can be run by its full path, or by
    // its bare name once bin is prepended to PATH.
    const std::string path = dir.file("bin/" + name);
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  TempDir dir;
  std::string m_oldPath;
};

TEST_F(Processes, ProgramGetsItsArgumentsAndFolderWithoutAShell) {
  const std::string echo = program("args", "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" > args.txt");
  // The child's $# is 4, counting the empty argument, and "$HOME;x" arrives unexpanded and
  // unsplit, so no shell took part in starting the program. $PWD shows that the folder given was
  // used.
  const pid_t pid = startProcess({echo, "one \"two words\" \"\" $HOME;x", dir.file("work"), true, false});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(readFile(dir.file("work/args.txt")), dir.file("work") + "\n4\none\ntwo words\n\n$HOME;x\n");
  // Found on PATH by its bare name as well.
  ::setenv("PATH", (dir.file("bin") + ":" + m_oldPath).c_str(), 1);
  ASSERT_GT(startProcess({"args", "x", dir.file("work"), true, false}), 0);
  EXPECT_EQ(readFile(dir.file("work/args.txt")), dir.file("work") + "\n1\nx\n");
}

TEST_F(Processes, HiddenChildrenWriteToDevNullAndInheritNoOtherDescriptors) {
  // This descriptor is opened without O_CLOEXEC. The probe nevertheless sees only descriptors 0, 1
  // and 2, so startProcess itself keeps any other descriptor from reaching the child.
  const int leaked = ::open(dir.file("work").c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  ASSERT_GT(startProcess({KORVANE_FD_PROBE, "probe.txt", dir.file("work"), true, true}), 0);
  EXPECT_EQ(readFile(dir.file("work/probe.txt")), "/dev/null\n/dev/null\n0\n1\n2\n");
  ::close(leaked);

  // Not hidden: the program's own standard input and output are passed on.
  ASSERT_GT(startProcess({KORVANE_FD_PROBE, "probe.txt", dir.file("work"), true, false}), 0);
  // When the child is not hidden, its descriptors 0 and 1 resolve to the same targets as this test
  // process's own.
  const std::string in = std::filesystem::read_symlink("/proc/self/fd/0").string();
  const std::string out = std::filesystem::read_symlink("/proc/self/fd/1").string();
  EXPECT_EQ(readFile(dir.file("work/probe.txt")), in + "\n" + out + "\n0\n1\n2\n");
}

// A file that is not executable goes to xdg-open, found on PATH, as a single argument: its $# is
// 1. The parameter text is dropped, and the "; rm" in the name is never split. A URL that is not a
// file is passed exactly as written, even though it contains a blank.
TEST_F(Processes, DocumentsGoToTheOpenerAsOneArgument) {
  program("xdg-open", "printf '%s\\n' \"$#\" \"$@\" > \"" + dir.file("opened.txt") + "\"");
  ::setenv("PATH", (dir.file("bin") + ":" + m_oldPath).c_str(), 1);
  writeFile(dir.file("my notes; rm x.txt"), "text");  // not executable
  ASSERT_GT(startProcess({dir.file("my notes; rm x.txt"), "ignored params", dir.file("work"), true, false}), 0);
  EXPECT_EQ(readFile(dir.file("opened.txt")), "1\n" + dir.file("my notes; rm x.txt") + "\n");
  // A URL is no file here: passed as written.
  ASSERT_GT(startProcess({"https://example.org/a b", "", "", true, false}), 0);
  EXPECT_EQ(readFile(dir.file("opened.txt")), "1\nhttps://example.org/a b\n");
}

TEST_F(Processes, AStartThatFailsStartsNothing) {
  const std::string echo = program("args", "echo ran > ran.txt");
  // A folder that does not exist makes the start return -1, and so does an empty program name.
  EXPECT_EQ(startProcess({echo, "", dir.file("no such folder"), true, false}), -1);
  EXPECT_EQ(startProcess({"", "", "", true, false}), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no such folder/ran.txt")));
}

TEST_F(Processes, ChildrenThatAreNotWaitedForAreReaped) {
  const pid_t pid = startProcess({program("quick", "exit 0"), "", "", false, false});
  ASSERT_GT(pid, 0);
  // A zombie still answers kill(pid, 0); a reaped child does not.
  bool reaped = false;
  // This polls up to 2000 times at 5 ms intervals, about ten seconds in all. ESRCH means no
  // process with that id is left, not even a zombie.
  for (int i = 0; i < 2000 && !reaped; ++i) {
    reaped = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(reaped);
}

} // namespace
} // namespace korvane::script::testing
