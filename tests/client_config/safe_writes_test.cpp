// The writers of "settings.ini", "kvspysettings.ini" and "favs.dat": line breaks refused, files
// replaced whole or not at all, modes kept, read-only files left alone, temporaries not left over.
#include "config/file_io.h"
#include "config/ini_file.h"
#include "config/saved_servers.h"
#include "config/settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace korvane::config {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// The three old contents are written by Fixture and compared by expectUnchanged after every
// refused or failed write.
const std::string kOldSettings = "[General]\r\nAdminName = Old\r\n; keep me\r\n[GUI]\r\nSplitter = 5\r\n";
const std::string kOldSpy = "class kvSpySettings{\r\n}\r\n";
const std::string kOldFavs = "Main\r\nhost\r\n2302\r\npw\r\n";

// Ignores every call, for tests that check only the files. insertServerButton returns the fixed id
// 1.
class NullView : public SavedServersView {
public:
  int32_t insertServerButton(const std::string &) override { return 1; }
  void changeServerButton(int32_t, const std::string &) override {}
  void removeServerButton(size_t) override {}
  void showServersBand(bool) override {}
  void fillServerManagerList(const std::vector<std::string> &) override {}
  void selectServerManagerItem(size_t) override {}
  void setServerManagerItemText(size_t, const std::string &) override {}
  void postServerManagerSelection() override {}
};

mode_t fileMode(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Counts entries in the temp folder. Any count above the three fixture files means a temporary was
// left behind.
size_t fileCount(const TempDir &dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// Values that pass every check: a refresh time, an admin name and one Chat trigger, none with a
// line break or quote.
SettingsWindowValues someValues() {
  SettingsWindowValues v;
  v.autoRefreshTime = 30;
  v.adminName = "Boss";
  v.spy.triggers = {{"Chat", "x", "", "", ""}};
  return v;
}

// A folder with the three files as they were before a write.
struct Fixture {
  TempDir dir;
  std::string settings = dir.file("settings.ini");
  std::string spy = dir.file("kvspysettings.ini");
  std::string favs = dir.file("favs.dat");
  Fixture() {
    writeBytes(settings, kOldSettings);
    writeBytes(spy, kOldSpy);
    writeBytes(favs, kOldFavs);
  }
  // Compares the bytes of all three files and the file count, so a failed write must neither alter
  // nor add anything.
  void expectUnchanged() const {
    EXPECT_EQ(readBytes(settings), kOldSettings);
    EXPECT_EQ(readBytes(spy), kOldSpy);
    EXPECT_EQ(readBytes(favs), kOldFavs);
    EXPECT_EQ(fileCount(dir), 3u) << "a temporary file was left behind";
  }
};

TEST(SafeWrites, LineBreaksAreRefusedBeforeAnythingIsWritten) {
  // Each text holds a CR or LF. The third would add a new group and key line if it were written
  // raw.
  for (const char *bad : {"a\rb", "a\nb", "Boss\r\n[General]\r\nDebugMode = 1"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
    IniFile ini;
    ini.parse(kOldSettings);
    const std::string before = ini.serialize();
    // The check covers value, key and group name alike, and the serialized document stays as it
    // was.
    EXPECT_EQ(ini.writeText("General", "AdminName", bad), Status::LineBreakInValue);
    EXPECT_EQ(ini.writeText("General", bad, "v"), Status::LineBreakInValue);
    EXPECT_EQ(ini.writeText(bad, "Key", "v"), Status::LineBreakInValue);
    EXPECT_EQ(ini.serialize(), before);

    Fixture f;
    EXPECT_EQ(saveAdminName(f.settings, bad), Status::LineBreakInValue);
    SettingsWindowValues v = someValues();
    v.adminName = bad;
    // saveSettings writes two files, and the bad admin name stops both writes.
    EXPECT_EQ(saveSettings(f.settings, f.spy, v), Status::LineBreakInValue);

    NullView view;
    SavedServers servers(f.favs, view);
    ASSERT_EQ(servers.load(), Status::Ok);
    // Puts the bad text into one of the four fields at a time, so each field's check is tested on
    // its own.
    for (int field = 0; field < 4; ++field) {
      SavedServerFields fields{"Main", "host", "2302", "pw"};
      std::string *target[] = {&fields.description, &fields.host, &fields.port, &fields.password};
      *target[field] = bad;
      EXPECT_EQ(servers.updateSavedServer(0, fields), Status::LineBreakInValue) << "field " << field;
    }
    // The refused update leaves the in-memory entry unchanged as well as the file.
    EXPECT_EQ(servers.servers()[0].description, "Main");
    f.expectUnchanged();
  }
}

TEST(SafeWrites, ModesAreKeptAndNewFilesAreOwnerOnly) {
  Fixture f;
  ASSERT_EQ(::chmod(f.settings.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(f.spy.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(f.favs.c_str(), 0644), 0);
  // All three writers of settings.ini keep its mode 0640, the spy file keeps 0644, and the comment
  // line survives the rewrite.
  ASSERT_EQ(saveSettings(f.settings, f.spy, someValues()), Status::Ok);
  ASSERT_EQ(saveAdminName(f.settings, "Other"), Status::Ok);
  ASSERT_EQ(saveGuiLayout(f.settings, GuiLayout{}), Status::Ok);
  EXPECT_EQ(fileMode(f.settings), 0640u);
  EXPECT_EQ(fileMode(f.spy), 0644u);
  EXPECT_NE(readBytes(f.settings).find("; keep me"), std::string::npos);

  // "favs.dat" holds passwords: Add makes it owner-only whatever it was.
  NullView view;
  SavedServers servers(f.favs, view);
  ASSERT_EQ(servers.load(), Status::Ok);
  ASSERT_EQ(servers.addSavedServer(), Status::Ok);
  EXPECT_EQ(fileMode(f.favs), 0600u);
  // Add appends "New Server (0)", an empty host, port 2302 and an empty password after the old
  // record.
  EXPECT_EQ(readBytes(f.favs), kOldFavs + "New Server (0)\r\n\r\n2302\r\n\r\n");

  TempDir empty;
  // In an empty folder, both files are created with mode 0600.
  ASSERT_EQ(saveSettings(empty.file("settings.ini"), empty.file("kvspysettings.ini"), someValues()), Status::Ok);
  EXPECT_EQ(fileMode(empty.file("settings.ini")), 0600u);
  EXPECT_EQ(fileMode(empty.file("kvspysettings.ini")), 0600u);
}

TEST(SafeWrites, ReadOnlyFilesAreNotReplaced) {
  // A file without write bits is read-only for the program, also when it runs privileged and
  // could rename over it.
  {
    Fixture f;
    ASSERT_EQ(::chmod(f.settings.c_str(), 0444), 0);
    // All three writers refuse a read-only settings.ini. saveSettings then writes the spy file
    // neither, as expectUnchanged shows.
    EXPECT_EQ(saveSettings(f.settings, f.spy, someValues()), Status::WriteError);
    EXPECT_EQ(saveAdminName(f.settings, "New"), Status::WriteError);
    EXPECT_EQ(saveGuiLayout(f.settings, GuiLayout{}), Status::WriteError);
    f.expectUnchanged();
  }
  {
    Fixture f;
    ASSERT_EQ(::chmod(f.spy.c_str(), 0444), 0);
    // A read-only spy file likewise stops saveSettings from changing settings.ini.
    EXPECT_EQ(saveSettings(f.settings, f.spy, someValues()), Status::WriteError);
    f.expectUnchanged();
  }
}

// Each writer runs with a fault at the k-th write or fsync, for k = 1, 2, ... until it succeeds.
// Every failing run must return WriteError and leave all three files and the file count as they
// were.
TEST(SafeWrites, AFailedWriteLeavesEveryFileAsItWas) {
  struct Writer {
    const char *name;
    std::function<Status(Fixture &)> run;
  };
  const Writer writers[] = {
      {"settings window", [](Fixture &f) { return saveSettings(f.settings, f.spy, someValues()); }},
      {"admin name", [](Fixture &f) { return saveAdminName(f.settings, "New"); }},
      {"quit layout", [](Fixture &f) { return saveGuiLayout(f.settings, GuiLayout{}); }},
      {"spy file", [](Fixture &f) { return writeSpySettings(f.spy, someValues().spy); }},
      {"server add",
       [](Fixture &f) {
         NullView view;
         SavedServers servers(f.favs, view);
         if (servers.load() != Status::Ok) return Status::ReadError;
         return servers.addSavedServer();
       }},
      {"server save",
       [](Fixture &f) {
         NullView view;
         SavedServers servers(f.favs, view);
         if (servers.load() != Status::Ok) return Status::ReadError;
         return servers.updateSavedServer(0, {"Renamed", "h", "1", "p"});
       }},
  };
  // A write of the data, or its flush to disk before the rename.
  const struct {
    const char *name;
    void (*failNth)(int);
  } faults[] = {{"write", failNthWriteForTests}, {"fsync", failNthFsyncForTests}};
  for (const Writer &w : writers) {
    for (const auto &fault : faults) {
      // The k-th one fails, for every k until the writer gets through.
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(w.name) + ", " + fault.name + " " + std::to_string(k));
        Fixture f;
        fault.failNth(k);
        const Status s = w.run(f);
        // Injection is turned off right after the run, so the checks below and the next Fixture do
        // not hit the fault.
        fault.failNth(0);
        if (s == Status::Ok) {
          // A success at k = 1 would mean the writer made no call of that kind, so a failing one
          // was never exercised.
          EXPECT_GT(k, 1) << "the first " << fault.name << " cannot fail unnoticed";
          break;
        }
        EXPECT_EQ(s, Status::WriteError);
        f.expectUnchanged();
        // Bounds the loop to nine faults, so a writer that never succeeds cannot hang the test.
        ASSERT_LT(k, 10);
      }
    }
  }
}

// A run killed between writing the new files and renaming them leaves their temporaries beside the
// old files; the clean-up at the next start removes them and nothing else.
TEST(SafeWrites, TemporariesOfAnInterruptedSaveAreRemovedLater) {
  Fixture f;
  // The child process can exit in the middle of a save without ending the test itself.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileReplacement settings, spy;
    // The two prepare calls and the before-rename hook of replaceFileAtomically, which exits with
    // 0, leave three temporaries beside the old files. Codes 1 to 3 tell which step failed
    // instead.
    if (settings.prepare(f.settings, "new", 0600, true) != Status::Ok) ::_exit(1);
    if (spy.prepare(f.spy, "new", 0600, true) != Status::Ok) ::_exit(2);
    (void)replaceFileAtomically(f.favs, "new", 0600, [] { ::_exit(0); });
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Three old files plus three temporaries.
  ASSERT_EQ(fileCount(f.dir), 6u);

  // After the clean-up for each path, only the three old files remain, with their old bytes.
  for (const std::string &path : {f.settings, f.spy, f.favs}) removeLeftoverTemporaries(path);
  f.expectUnchanged();
}

} // namespace
} // namespace korvane::config
