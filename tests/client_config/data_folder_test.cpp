// The data folder under the application-data folder.
#include "config/data_folder.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace korvane::config {
namespace {

using testing::TempDir;

// Returns only the permission bits. The EXPECTs inside fail the calling test when the path is
// missing or is not a folder.
mode_t folderMode(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  return st.st_mode & 07777;
}

TEST(DataFolder, CreatedOwnerOnlyWhenMissingWithMissingParents) {
  TempDir dir;
  // A zero umask makes the check see the mode ensureDataFolder itself requests, not one narrowed
  // by the process mask. The old mask is restored straight after the call.
  mode_t oldMask = ::umask(0);
  DataFolder first = ensureDataFolder(dir.file("appdata/roaming"));
  ::umask(oldMask);
  ASSERT_EQ(first.status, Status::Ok);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.path, dir.file("appdata/roaming/Korvane/"));
  EXPECT_EQ(folderMode(dir.file("appdata/roaming/Korvane")), 0700u);
  // The missing parent "appdata" was also created, with the same mode 0700.
  EXPECT_EQ(folderMode(dir.file("appdata")), 0700u);

  // A second call, given with a trailing slash, finds the folder, reports created false and
  // returns the same path ending in "/".
  DataFolder second = ensureDataFolder(dir.file("appdata/roaming/"));
  EXPECT_EQ(second.status, Status::Ok);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.path, first.path);
}

TEST(DataFolder, FollowsAppDataAndFailsWhenAFileIsInTheWay) {
  TempDir dir;
  const char *old = std::getenv("APPDATA");
  std::string saved = old ? old : "";
  ::setenv("APPDATA", dir.path().c_str(), 1);
  // With no argument, the folder goes under the APPDATA variable. The old value is restored, or
  // unset if there was none, before any check can fail.
  DataFolder folder = ensureDataFolder();
  old ? ::setenv("APPDATA", saved.c_str(), 1) : ::unsetenv("APPDATA");
  EXPECT_EQ(folder.status, Status::Ok);
  EXPECT_EQ(folder.path, dir.path() + "/Korvane/");

  testing::writeBytes(dir.file("blocked"), "");
  // "blocked" is a regular file, so no folder can be made inside it.
  DataFolder blocked = ensureDataFolder(dir.file("blocked"));
  EXPECT_EQ(blocked.status, Status::WriteError);
}

} // namespace
} // namespace korvane::config
