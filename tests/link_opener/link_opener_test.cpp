// Link opener: which links are handed on, the argv they become, and a real spawn of a stand-in
// xdg-open (one argv element, descriptors closed, child reaped).
#include "platform/link_opener.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

// Concatenates unit times times and gives an empty string for zero. Here it builds links of an
// exact code-point length from two-byte units.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// Replaces the spawner with a lambda that records every argv and returns spawnResult, so no
// process starts. TearDown hands setLinkSpawner an empty function so that the lambda, which
// captures this, does not outlive the fixture.
class RecordingSpawner : public ::testing::Test {
protected:
  void SetUp() override {
    setLinkSpawner([this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return spawnResult;
    });
  }
  void TearDown() override { setLinkSpawner({}); }

  std::vector<std::vector<std::string>> calls;
  bool spawnResult = true;
};

TEST_F(RecordingSpawner, OnlyHttpAndHttpsLinksWithinTheLimitAreHandedOnAsOneArgument) {
  // "https://x/" is 10 code points; "é" is 2 bytes but one code point.
  const std::string at255 = "https://x/" + repeat("\xC3\xA9", 245);
  // 10 + 246 code points = 256, which is refused, while at255 (500 bytes) opens. The code-point
  // count decides, not the byte count.
  const std::string at256 = "https://x/" + repeat("\xC3\xA9", 246);
  struct Case {
    std::string name;
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"http", "http://example.com/path?q=1", true},
      {"https upper-case scheme", "HTTPS://Example.com/", true},
      {"mixed-case scheme", "hTtP://example.com", true},
      {"shell characters stay inside the one argument", "https://x/$(touch y);`id`|&' \"", true},
      {"255 code points in 500 bytes", at255, true},
      {"256 code points", at256, false},
      {"file", "file:///etc/passwd", false},
      {"javascript", "javascript:alert(1)", false},
      {"leading dash", "--help", false},
      {"dash before a scheme", "-https://example.com", false},
      {"no slashes", "http:example.com", false},
      {"other scheme", "ftp://example.com", false},
      {"scheme only inside", " https://example.com", false},
      {"empty", "", false},
      {"line feed", "https://x/\nsecond", false},
      {"NUL", std::string("https://x/\0tail", 15), false},
      {"invalid UTF-8", "https://x/\xC3", false},
      {"overlong UTF-8", "https://x/\xC0\xAF", false},
  };
  // openLink and isOpenableLink must agree on every case. An accepted link reaches the spawner
  // exactly once as {"xdg-open", url}, with the url unchanged as one element. A refused link never
  // reaches it. calls is cleared because the fixture keeps it across cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    EXPECT_EQ(openLink(c.url), c.opened);
    EXPECT_EQ(isOpenableLink(c.url), c.opened);
    if (c.opened) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

// The link is valid but the spawner reports failure, so openLink must return false even though the
// spawner was still called once.
TEST_F(RecordingSpawner, AFailedStartIsReported) {
  spawnResult = false;
  EXPECT_FALSE(openLink("https://example.com"));
  EXPECT_EQ(calls.size(), 1u);
}

// Waits (bounded) until `done` holds; the child runs on its own clock.
template <class Predicate>
bool waitFor(Predicate done) {
  // Polls every 10 ms for at most 1000 rounds, about ten seconds. It then checks once more, so a
  // condition that became true during the last sleep still counts.
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Children of this process that have ended but were not waited for.
int zombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (const dirent* entry = readdir(proc)) {
    // Only numeric /proc entries are processes. A process that vanished before its stat file was
    // read gives no line and is skipped.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold blanks, so read after the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    // After the last ')' come the state letter and the parent pid. A child of this test that has
    // ended but was not waited for shows state 'Z' with parent getpid().
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  closedir(proc);
  return zombies;
}

TEST(LinkOpenerSpawn, StartsXdgOpenFromPathWithTheLinkAsOneArgumentAndReapsIt) {
  // The pid in the directory name keeps concurrent runs of this test apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvane_link_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path out = dir / "argv.txt";
  // Stand-in for xdg-open: records its argument count, whether the test's open descriptor
  // reached it, and its first argument.
  {
    std::ofstream script(dir / "xdg-open");
    // The script writes to a .tmp file and then renames it. The test waits only for the final name
    // to appear, so it never reads a half-written file.
    script << "#!/bin/sh\n"
              "{ printf '%s\\n' \"$#\"\n"
              "  if [ -e /proc/self/fd/$KORVANE_TEST_FD ]; then echo inherited; else echo closed; fi\n"
              "  printf '%s' \"$1\"; } > \"$KORVANE_TEST_OUT.tmp\"\n"
              "mv \"$KORVANE_TEST_OUT.tmp\" \"$KORVANE_TEST_OUT\"\n";
  }
  // owner_all makes the script executable, which the PATH lookup requires before it will run it.
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  int fds[2];
  // The write end is left open and inheritable. A "closed" line from the script therefore shows
  // that the spawn itself closed descriptors the child would otherwise inherit.
  ASSERT_EQ(pipe(fds), 0);  // without O_CLOEXEC on purpose

  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  // Putting the temporary directory first on PATH makes xdg-open resolve to the script. PATH is
  // restored right after openLink, because the child already has the environment it was started
  // with.
  setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);
  setenv("KORVANE_TEST_OUT", out.c_str(), 1);
  setenv("KORVANE_TEST_FD", std::to_string(fds[1]).c_str(), 1);
  // The link holds a space, $(...), & and quotes. The output is compared byte for byte, so any
  // word splitting or shell expansion would show up.
  const std::string url = "https://korvane.org/a b?x=$(id)&y='1'";
  const bool started = openLink(url);
  setenv("PATH", savedPath.c_str(), 1);

  EXPECT_TRUE(started);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out); }));
  std::ifstream result(out);
  std::stringstream text;
  text << result.rdbuf();
  EXPECT_EQ(text.str(), "1\nclosed\n" + url);
  // The opener must wait for its child. No ended-but-unwaited child may remain within the wait
  // bound.
  EXPECT_TRUE(waitFor([] { return zombieChildren() == 0; }));

  close(fds[0]);
  close(fds[1]);
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace korvane::platform
