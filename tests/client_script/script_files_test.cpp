// The file table behind the scripts' file functions.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

class Files : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptFiles files;
  std::string path = dir.file("data.txt");
};

TEST_F(Files, CreateEmptiesAndOpenOverwritesFromTheStart) {
  writeFile(path, "old content");
  std::int32_t h = files.open(path, FileOpenMode::Create);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(files.length(h), 0);
  files.write(h, "abcdef");
  EXPECT_EQ(files.length(h), 6);  // pending bytes written first
  files.close(h);
  EXPECT_EQ(readFile(path), "abcdef");

  h = files.open(path, FileOpenMode::ReadWrite);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(files.length(h), 6);
  files.write(h, "XY");
  files.close(h);
  EXPECT_EQ(readFile(path), "XYcdef");

  // OpenFile creates a missing file; ReadFile does not.
  EXPECT_EQ(files.open(dir.file("none.txt"), FileOpenMode::ReadOnly), kNoFile);
  h = files.open(dir.file("new.txt"), FileOpenMode::ReadWrite);
  EXPECT_NE(h, kNoFile);
  EXPECT_EQ(files.length(h), 0);
}

TEST_F(Files, LinesEndAtLfCrOrCrLf) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF CR is two ends", "one\n\rtwo", {"one", "", "two"}},
      {"last line without end", "one\ntwo", {"one", "two"}},
      {"empty lines", "\n\nx", {"", "", "x"}},
      {"CR LF across the read-ahead block", std::string(64 * 1024 - 1, 'a') + "\r\nb", {std::string(64 * 1024 - 1, 'a'), "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, c.content);
    const std::int32_t h = files.open(path, FileOpenMode::ReadOnly);
    ASSERT_NE(h, kNoFile);
    std::vector<std::string> lines;
    while (!files.endOfFile(h)) lines.push_back(files.readLine(h));
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(files.endOfFile(h));
    EXPECT_EQ(files.readLine(h), "");  // past the end
    EXPECT_EQ(files.read(h, 4), "");
    files.close(h);
  }
}

TEST_F(Files, WritesAndReadsMeetAtAnyPosition) {
  const std::int32_t h = files.open(path, FileOpenMode::Create);
  ASSERT_NE(h, kNoFile);
  std::string big;
  for (int i = 0; i < 30000; ++i) big += static_cast<char>('a' + i % 26);
  for (std::size_t at = 0; at < big.size(); at += 1000) files.write(h, std::string_view(big).substr(at, 1000));
  files.seek(h, 0);
  EXPECT_EQ(files.read(h, 5), "abcde");
  files.write(h, "XYZ");  // after a read, at the position the read left
  files.seek(h, 26 * 1000);
  EXPECT_EQ(files.read(h, 3), "abc");
  files.seek(h, 4);
  EXPECT_EQ(files.read(h, 5), "eXYZi");
  files.seek(h, -7);  // counts as 0
  EXPECT_EQ(files.read(h, 1), "a");
  EXPECT_EQ(files.length(h), static_cast<std::int64_t>(big.size()));
  files.seek(h, static_cast<std::int64_t>(big.size()) + 10);  // writing past the end leaves a zero gap
  files.write(h, "!");
  files.close(h);
  const std::string back = readFile(path);
  ASSERT_EQ(back.size(), big.size() + 11);
  EXPECT_EQ(back.substr(0, 10), "abcdeXYZij");
  EXPECT_EQ(back.substr(big.size()), std::string(10, '\0') + "!");
}

TEST_F(Files, HandlesThatAreNotOpenActAsZero) {
  const std::int32_t h = files.open(path, FileOpenMode::Create);
  files.write(h, "data");
  files.close(h);
  for (const std::int32_t handle : {kNoFile, 12345, h}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(files.length(handle), -1);
    EXPECT_FALSE(files.endOfFile(handle));
    EXPECT_EQ(files.readLine(handle), "");
    EXPECT_EQ(files.read(handle, 4), "");
    files.write(handle, "lost");
    files.seek(handle, 2);
    files.close(handle);
  }
  EXPECT_EQ(readFile(path), "data");
  // Handles are never reused.
  const std::int32_t again = files.open(path, FileOpenMode::ReadOnly);
  EXPECT_GT(again, h);
  EXPECT_NE(again, kAllFiles);
}

TEST_F(Files, CloseAllWritesAndClosesEverything) {
  const std::int32_t a = files.open(dir.file("a.txt"), FileOpenMode::Create);
  const std::int32_t b = files.open(dir.file("b.txt"), FileOpenMode::Create);
  files.write(a, "left open by one run");
  files.write(b, "and by another");
  EXPECT_EQ(readFile(dir.file("a.txt")), "");  // still buffered
  files.close(kAllFiles);
  EXPECT_EQ(files.openCount(), 0u);
  EXPECT_EQ(readFile(dir.file("a.txt")), "left open by one run");
  EXPECT_EQ(readFile(dir.file("b.txt")), "and by another");
  EXPECT_EQ(files.length(a), -1);
  // Closed files can be opened again.
  EXPECT_NE(files.open(dir.file("a.txt"), FileOpenMode::ReadOnly), kNoFile);
}

TEST_F(Files, AFileInUseCannotBeOpenedAgain) {
  writeFile(path, "keep me");
  const std::int32_t first = files.open(path, FileOpenMode::ReadWrite);
  ASSERT_NE(first, kNoFile);
  for (const FileOpenMode mode : {FileOpenMode::ReadWrite, FileOpenMode::ReadOnly, FileOpenMode::Create}) {
    EXPECT_EQ(files.open(path, mode), kNoFile);
  }
  // Through another name of the same file too.
  const std::string link = dir.file("link.txt");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(files.open(link, FileOpenMode::Create), kNoFile);
  files.close(first);
  EXPECT_EQ(readFile(path), "keep me");  // the refused CreateFile emptied nothing

  // A lock held by another opener (flock locks belong to the open file, as another process's would).
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(files.open(path, FileOpenMode::Create), kNoFile);
  EXPECT_EQ(readFile(path), "keep me");
  ::close(other);
  EXPECT_NE(files.open(path, FileOpenMode::ReadOnly), kNoFile);
}

TEST_F(Files, FoldersAreNoFiles) {
  EXPECT_EQ(files.open(dir.path(), FileOpenMode::ReadOnly), kNoFile);
  EXPECT_EQ(files.open(dir.path(), FileOpenMode::ReadWrite), kNoFile);
  EXPECT_EQ(files.open("", FileOpenMode::ReadWrite), kNoFile);
}

// A file its owner may write but not read: CreateFile's first attempt (read and write) fails, the
// second empties it for writing only. Root may read anything, so the check drops to "nobody" in a
// child process.
TEST_F(Files, CreateFallsBackToWriteOnly) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  writeFile(path, "previous");
  ASSERT_EQ(::chmod(path.c_str(), 0222), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    if (::open(path.c_str(), O_RDWR) >= 0) ::_exit(11);  // the first attempt must fail
    ScriptFiles inChild;
    const std::int32_t h = inChild.open(path, FileOpenMode::Create);
    if (h == kNoFile) ::_exit(12);
    inChild.write(h, "new");
    if (inChild.read(h, 1) != "") ::_exit(13);  // write-only: nothing to read
    inChild.close(h);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(readFile(path), "new");
}

} // namespace
} // namespace korvane::script::testing
