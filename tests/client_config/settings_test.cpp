// "settings.ini": every key's default and range rule, and the three writers.
#include "config/settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace korvane::config {
namespace {

using testing::dataFile;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Each call truncates and rewrites the same settings.ini before reading it, so cases that share a
// folder never see each other's keys.
Settings readFrom(const TempDir &dir, const std::string &bytes) {
  writeBytes(dir.file("settings.ini"), bytes);
  return readSettings(dir.file("settings.ini"));
}

// Worked rules from the table. A negative AutoRefreshTime falls back to 10, but 0 and unreadable
// text stay 0, and "7s" reads its leading 7. A negative ReConnectDelay becomes 0. Any nonzero
// EnableGrid becomes kGridLinesFlag. WindowState 536870912 reads as 0, while 16777216 is kept.
// Without a Splitter key the splitter is WindowHeight minus 150: 800 gives 650, and the default
// 640 gives 490. Subtracting from INT_MIN saturates instead of wrapping. Group and key names match
// case-insensitively.
TEST(ReadSettings, IntegerKeysFollowTheirDefaultsAndRules) {
  struct Case {
    const char *name;
    const char *file;
    // The pointer-to-member lets one Case type and one loop check any int32_t field of Settings.
    int32_t Settings::*field;
    int32_t want;
  } cases[] = {
      {"negative refresh time", "[General]\r\nAutoRefreshTime = -5\r\n", &Settings::autoRefreshTime, 10},
      {"zero refresh time", "[General]\r\nAutoRefreshTime = 0\r\n", &Settings::autoRefreshTime, 0},
      {"letters read as 0", "[General]\r\nAutoRefreshTime = ten\r\n", &Settings::autoRefreshTime, 0},
      {"absent refresh time", "[General]\r\nAutoRefreshEnable = 1\r\n", &Settings::autoRefreshTime, 10},
      {"number then text", "[General]\r\nAutoRefreshTime =  7s\r\n", &Settings::autoRefreshTime, 7},
      {"negative reconnect delay", "[General]\r\nReConnectDelay = -1\r\n", &Settings::reConnectDelay, 0},
      {"reconnect delay", "[General]\r\nReConnectDelay = 3\r\n", &Settings::reConnectDelay, 3},
      {"absent reconnect", "", &Settings::reConnect, 1},
      {"absent updates", "", &Settings::checkForUpdates, 1},
      {"key in another group", "[General]\r\nEnable = 1\r\n", &Settings::databaseEnable, 0},
      {"database", "[Database]\r\nEnable = 1\r\n", &Settings::databaseEnable, 1},
      {"grid 2 is on", "[GUI]\r\nEnableGrid = 2\r\n", &Settings::enableGrid, kGridLinesFlag},
      {"grid -1 is on", "[GUI]\r\nEnableGrid = -1\r\n", &Settings::enableGrid, kGridLinesFlag},
      {"grid 0 is off", "[GUI]\r\nEnableGrid = 0\r\n", &Settings::enableGrid, 0},
      {"minimised starts normal", "[GUI]\r\nWindowState = 536870912\r\n", &Settings::windowState, 0},
      {"maximised stays", "[GUI]\r\nWindowState = 16777216\r\n", &Settings::windowState, 16777216},
      {"splitter from height", "[GUI]\r\nWindowHeight = 800\r\n", &Settings::splitter, 650},
      {"splitter default", "", &Settings::splitter, 490},
      {"splitter given", "[GUI]\r\nWindowHeight = 800\r\nSplitter = 300\r\n", &Settings::splitter, 300},
      {"splitter saturates", "[GUI]\r\nWindowHeight = -2147483648\r\n", &Settings::splitter, INT_MIN},
      {"key case", "[gui]\r\nwindowheight = 700\r\n", &Settings::windowHeight, 700},
      {"window x", "[GUI]\r\nWindowX = -20\r\n", &Settings::windowX, -20},
      {"absent window y", "", &Settings::windowY, -1},
      {"huge saturates", "[GUI]\r\nWindowWidth = 99999999999\r\n", &Settings::windowWidth, INT_MAX},
      {"huge negative saturates", "[GUI]\r\nWindowX = -99999999999\r\n", &Settings::windowX, INT_MIN},
      {"utf-8 mark before the first group", "\xEF\xBB\xBF[General]\r\nReConnect = 0\r\n", &Settings::reConnect, 0},
      {"lf only", "[GUI]\nAutoscroll = 0\nShowPlayerID = 1\n", &Settings::autoscroll, 0},
      {"mission column", "[GUI]\r\nMissionListColumn = 1\r\n", &Settings::missionListColumn, 1},
  };
  // One folder serves every case, because readFrom replaces the file's whole content each time.
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The `.*` operator selects the field this case names from the freshly read Settings.
    EXPECT_EQ(readFrom(dir, c.file).*c.field, c.want);
  }
}

// The digit after a column key is a zero-based index. PlayerListColumn7 sets the last of eight
// entries and leaves the other seven at 95. PlayerListColumn8 is past the end and has no effect. A
// key with no blanks around '=' is still read.
TEST(ReadSettings, NumberedColumnKeysAndAdminNameEncodings) {
  TempDir dir;
  Settings s = readFrom(dir, "[GUI]\r\nPlayerListColumn7 = 40\r\nBanListColumn2 = 10\r\nDataBaseListColumn4=5\r\n"
                             "PlayerListColumn8 = 1\r\n");
  EXPECT_EQ(s.playerListColumn, (std::array<int32_t, 8>{95, 95, 95, 95, 95, 95, 95, 40}));
  EXPECT_EQ(s.banListColumn, (std::array<int32_t, 3>{220, 220, 10}));
  EXPECT_EQ(s.dataBaseListColumn, (std::array<int32_t, 5>{130, 130, 130, 130, 5}));

  // Without a UTF-8 mark, AdminName bytes are taken as Windows-1252 and converted to UTF-8. With
  // the mark they are kept as they are. Tabs and spaces around the value are trimmed, and an
  // absent key gives "".
  struct Case {
    const char *name;
    std::string file;
    std::string want;
  } cases[] = {
      {"windows-1252 byte", "[General]\r\nAdminName = Ren\xE9 \x80\r\n", "Ren\xC3\xA9 \xE2\x82\xAC"},
      {"utf-8 with mark", "\xEF\xBB\xBF[General]\r\nAdminName = Ren\xC3\xA9\r\n", "Ren\xC3\xA9"},
      {"blanks trimmed", "[General]\r\nAdminName =\t Big Boss \t\r\n", "Big Boss"},
      {"absent", "[General]\r\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFrom(dir, c.file).adminName, c.want);
  }
}

// A missing file is not an error: readSettings returns the defaults. The player-list widths are
// compared with a default-constructed Settings rather than spelled out.
TEST(ReadSettings, MissingFileGivesEveryDefault) {
  TempDir dir;
  Settings s = readSettings(dir.file("settings.ini"));
  Settings d;
  EXPECT_EQ(s.autoRefreshTime, 10);
  EXPECT_EQ(s.windowWidth, 1024);
  EXPECT_EQ(s.windowHeight, 640);
  EXPECT_EQ(s.splitter, 490);
  EXPECT_EQ(s.splitterVertical, 1);
  EXPECT_EQ(s.autoscroll, 1);
  EXPECT_EQ(s.missionListColumn, 650);
  EXPECT_EQ(s.playerListColumn, d.playerListColumn);
  EXPECT_EQ(s.adminName, "");
}

// These are fixed window values shared by the save tests. The admin name and a script path hold
// non-ASCII UTF-8, and one trigger pattern has surrounding blanks, so the golden files pin how
// such values are written.
SettingsWindowValues sampleValues() {
  SettingsWindowValues v;
  v.autoRefreshEnable = 0;
  v.autoRefreshTime = 30;
  v.reConnectDelay = 5;
  v.networkModule = 1;
  v.adminName = "J\xC3\xB6rg";
  v.checkForUpdates = 0;
  v.databaseEnable = 1;
  v.enableGrid = 1;
  v.showPlayerId = 1;
  v.splitterVertical = 0;
  v.spy.logEnable = 1;
  v.spy.logPath = "/var/log/korvane";
  v.spy.fileMask = "<ServerDescription>_<Date>_<Type>.log";
  v.spy.dateMask = "%yyyy-%mm-%dd";
  v.spy.timeMask = "%hh:%ii:%ss";
  // Each trigger holds five strings in the order type, pattern, call URL, sound, script.
  v.spy.triggers = {
      {"Chat", "admin|help", "http://example.invalid/?c=<Base64Content>", "", "/scripts/caf\xC3\xA9.bs"},
      {"Log", "  spaced  ", "", "/sounds/ding.wav", ""},
  };
  return v;
}

// An ANSI file is saved and both files must match their goldens byte for byte. Rereading then
// shows that keys the window does not own survive. A second save over the now UTF-8 file must give
// identical bytes.
TEST(SaveSettings, RewritesAnAnsiFileAsUtf8KeepingWhatItDoesNotOwn) {
  TempDir dir;
  const std::string ini = dir.file("settings.ini"), spy = dir.file("kvspysettings.ini");
  // The data file is copied, not used in place, so the save never alters it between runs.
  writeBytes(ini, readBytes(dataFile("settings_ansi.ini")));
  ASSERT_EQ(saveSettings(ini, spy, sampleValues()), Status::Ok);
  const std::string golden = readBytes(dataFile("settings_ansi.saved"));
  EXPECT_EQ(readBytes(ini), golden);
  EXPECT_EQ(readBytes(spy), readBytes(dataFile("kvspysettings.golden")));

  // ReConnect and DebugMode keep what the file had; saving again gives the same bytes.
  Settings s = readSettings(ini);
  EXPECT_EQ(s.reConnect, 0);
  EXPECT_EQ(s.debugMode, 1);
  EXPECT_EQ(s.adminName, "J\xC3\xB6rg");
  ASSERT_EQ(saveSettings(ini, spy, sampleValues()), Status::Ok);
  EXPECT_EQ(readBytes(ini), golden);
}

// A new file starts with the UTF-8 mark and an empty CRLF line. Then come [General], [Database]
// and [GUI], in that order, separated by blank lines, each holding only the keys the window
// writes.
TEST(SaveSettings, CreatesMissingSettingsFile) {
  TempDir dir;
  const std::string ini = dir.file("settings.ini");
  ASSERT_EQ(saveSettings(ini, dir.file("kvspysettings.ini"), sampleValues()), Status::Ok);
  EXPECT_EQ(readBytes(ini), "\xEF\xBB\xBF\r\n"
                            "[General]\r\n"
                            "AutoRefreshEnable = 0\r\n"
                            "AutoRefreshTime = 30\r\n"
                            "ReConnectDelay = 5\r\n"
                            "NetworkModule = 1\r\n"
                            "AdminName = J\xC3\xB6rg\r\n"
                            "CheckForUpdates = 0\r\n"
                            "\r\n"
                            "[Database]\r\n"
                            "Enable = 1\r\n"
                            "\r\n"
                            "[GUI]\r\n"
                            "EnableGrid = 1\r\n"
                            "ShowPlayerID = 1\r\n"
                            "SplitterVertical = 0\r\n");
}

// A double quote, LF or CR in any spy value gives QuoteInValue. Neither file is touched, so the
// check runs before anything is written.
TEST(SaveSettings, RefusesAValueTheSpyFileCannotHoldAndWritesNothing) {
  const char *bad[] = {"say \"hi\"", "two\nlines", "carriage\rreturn"};
  for (const char *text : bad) {
    SCOPED_TRACE(text);
    // A fresh folder per case gives every case the same old contents to compare against.
    TempDir dir;
    const std::string ini = dir.file("settings.ini"), spy = dir.file("kvspysettings.ini");
    writeBytes(ini, "[General]\r\nAdminName = Old\r\n");
    writeBytes(spy, "old spy file");
    SettingsWindowValues v = sampleValues();
    // Index 1 is the second trigger from sampleValues, the one whose pattern has blanks.
    v.spy.triggers[1].pattern = text;
    EXPECT_EQ(saveSettings(ini, spy, v), Status::QuoteInValue);
    EXPECT_EQ(readBytes(ini), "[General]\r\nAdminName = Old\r\n");
    EXPECT_EQ(readBytes(spy), "old spy file");
  }
}

TEST(SaveSettings, FailsWhenEitherFileCannotBeWritten) {
  TempDir dir;
  // The Spy file's folder is missing.
  EXPECT_EQ(saveSettings(dir.file("settings.ini"), dir.file("none/kvspysettings.ini"), sampleValues()),
            Status::WriteError);
  // "settings.ini" is a folder: the save fails and the Spy file is not written either.
  ASSERT_EQ(::mkdir(dir.file("folder.ini").c_str(), 0700), 0);
  writeBytes(dir.file("kvspysettings.ini"), "old spy file");
  // Only "not Ok" is required here. The spy file must still hold its old bytes, so a settings-file
  // failure stops the save before the spy file is written.
  EXPECT_NE(saveSettings(dir.file("folder.ini"), dir.file("kvspysettings.ini"), sampleValues()), Status::Ok);
  EXPECT_EQ(readBytes(dir.file("kvspysettings.ini")), "old spy file");
}

// On a missing file saveAdminName writes the mark, an empty line, [General] and the name. On an
// existing file it changes only the value, keeping the key's spelling, the other keys and their
// order, and adds the UTF-8 mark.
TEST(SaveAdminName, CreatesTheFileOrReplacesOnlyTheName) {
  TempDir dir;
  const std::string ini = dir.file("settings.ini");
  ASSERT_EQ(saveAdminName(ini, "Boss"), Status::Ok);
  EXPECT_EQ(readBytes(ini), "\xEF\xBB\xBF\r\n[General]\r\nAdminName = Boss\r\n");

  // The lower-case key checks that the name is found case-insensitively and is not added a second
  // time.
  writeBytes(ini, "[General]\r\nadminname = Old\r\nReConnect = 0\r\n");
  ASSERT_EQ(saveAdminName(ini, "New Boss"), Status::Ok);
  EXPECT_EQ(readBytes(ini), "\xEF\xBB\xBF\r\n[General]\r\nadminname = New Boss\r\nReConnect = 0\r\n");
}

TEST(SaveGuiLayout, WritesTheLayoutThatTheNextStartReads) {
  TempDir dir;
  const std::string ini = dir.file("settings.ini");
  // [GUI] already holds EnableGrid and WindowState, so one layout key is updated in place and the
  // rest must be appended.
  writeBytes(ini, "[General]\r\nAdminName = Boss\r\n[GUI]\r\nEnableGrid = 1\r\nWindowState = 0\r\n");
  GuiLayout g;
  // The maximised state is read back unchanged, unlike the minimised value, which reads as 0.
  g.windowState = kWindowStateMaximised;
  g.windowX = 10;
  g.windowY = 20;
  g.windowWidth = 1280;
  g.windowHeight = 900;
  g.splitter = 600;
  g.playerListColumn = {1, 2, 3, 4, 5, 6, 7, 8};
  g.banListColumn = {9, 10, 11};
  g.missionListColumn = 12;
  g.dataBaseListColumn = {13, 14, 15, 16, 17};
  g.autoscroll = 0;
  ASSERT_EQ(saveGuiLayout(ini, g), Status::Ok);

  Settings s = readSettings(ini);
  EXPECT_EQ(s.adminName, "Boss");
  EXPECT_EQ(s.enableGrid, kGridLinesFlag);
  EXPECT_EQ(s.windowState, kWindowStateMaximised);
  EXPECT_EQ(s.windowX, 10);
  EXPECT_EQ(s.windowY, 20);
  EXPECT_EQ(s.windowWidth, 1280);
  EXPECT_EQ(s.windowHeight, 900);
  EXPECT_EQ(s.splitter, 600);
  EXPECT_EQ(s.playerListColumn, g.playerListColumn);
  EXPECT_EQ(s.banListColumn, g.banListColumn);
  EXPECT_EQ(s.missionListColumn, 12);
  EXPECT_EQ(s.dataBaseListColumn, g.dataBaseListColumn);
  EXPECT_EQ(s.autoscroll, 0);
  // Existing keys stay where they are; new ones follow the group's last key in the order written.
  const std::string bytes = readBytes(ini);
  // WindowState keeps its place and takes the maximised value, and the first new key, WindowX,
  // follows it directly.
  EXPECT_NE(bytes.find("[GUI]\r\nEnableGrid = 1\r\nWindowState = 16777216\r\nWindowX = 10\r\n"), std::string::npos);
  // Autoscroll is written after the last numbered database-list column.
  EXPECT_NE(bytes.find("DataBaseListColumn4 = 17\r\nAutoscroll = 0\r\n"), std::string::npos);
}

} // namespace
} // namespace korvane::config
