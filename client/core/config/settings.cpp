// Reading "settings.ini" with its defaults and range rules, and its three writers.
#include "config/settings.h"

#include "config/file_io.h"
#include "config/ini_file.h"
#include "config/number_text.h"

namespace korvane::config {
namespace {

// Section names shared by the reader and all three writers, so keys are read from the section they
// are written to.
constexpr char kGeneral[] = "General";
constexpr char kDatabase[] = "Database";
constexpr char kGui[] = "GUI";

// A new settings file is the user's own; an existing one keeps its mode.
constexpr mode_t kNewSettingsFileMode = 0600;

// Indices start at 0, so ("PlayerListColumn", 3) gives "PlayerListColumn3".
std::string numberedKey(const char *key, size_t index) { return key + std::to_string(index); }

} // namespace

Settings readSettings(const std::string &path) {
  Settings s;
  IniFile ini;
  // Both NotFound and ReadError fall back to the complete set of defaults.
  if (ini.load(path) != Status::Ok) return s;

  // Each read passes the struct's current value as the fallback, so an absent key keeps its
  // default.
  s.autoRefreshEnable = ini.readInteger(kGeneral, "AutoRefreshEnable", s.autoRefreshEnable);
  s.autoRefreshTime = ini.readInteger(kGeneral, "AutoRefreshTime", s.autoRefreshTime);
  // Only negative values are replaced here. There is no upper bound at this point; settingsForm
  // clamps the value for the window.
  if (s.autoRefreshTime < 0) s.autoRefreshTime = 10;
  s.reConnect = ini.readInteger(kGeneral, "ReConnect", s.reConnect);
  s.reConnectDelay = ini.readInteger(kGeneral, "ReConnectDelay", s.reConnectDelay);
  if (s.reConnectDelay < 0) s.reConnectDelay = 0;
  s.networkModule = ini.readInteger(kGeneral, "NetworkModule", s.networkModule);
  s.adminName = ini.readText(kGeneral, "AdminName", s.adminName);
  s.debugMode = ini.readInteger(kGeneral, "DebugMode", s.debugMode);
  s.checkForUpdates = ini.readInteger(kGeneral, "CheckForUpdates", s.checkForUpdates);

  s.databaseEnable = ini.readInteger(kDatabase, "Enable", s.databaseEnable);

  // The file holds 0 or 1, but memory holds 0 or the list-style flag. Any nonzero value, such as
  // 5, becomes 0x10000.
  s.enableGrid = ini.readInteger(kGui, "EnableGrid", 0) != 0 ? kGridLinesFlag : 0;
  s.showPlayerId = ini.readInteger(kGui, "ShowPlayerID", s.showPlayerId);
  s.splitterVertical = ini.readInteger(kGui, "SplitterVertical", s.splitterVertical);
  s.windowState = ini.readInteger(kGui, "WindowState", s.windowState);
  if (s.windowState == kWindowStateMinimised) s.windowState = kWindowStateNormal; // never start minimised
  s.windowX = ini.readInteger(kGui, "WindowX", s.windowX);
  s.windowY = ini.readInteger(kGui, "WindowY", s.windowY);
  s.windowWidth = ini.readInteger(kGui, "WindowWidth", s.windowWidth);
  s.windowHeight = ini.readInteger(kGui, "WindowHeight", s.windowHeight);
  // The default splitter position depends on WindowHeight, which is read just above, so that read
  // must come first. Height 800 gives 650. Saturation keeps a height near INT32_MIN from
  // overflowing.
  s.splitter = ini.readInteger(kGui, "Splitter", saturatingSubtract(s.windowHeight, kSplitterBottomGap));
  // The loops run to the array sizes, so the number of keys follows the column-count constants.
  for (size_t i = 0; i < s.playerListColumn.size(); ++i) {
    s.playerListColumn[i] = ini.readInteger(kGui, numberedKey("PlayerListColumn", i), s.playerListColumn[i]);
  }
  for (size_t i = 0; i < s.banListColumn.size(); ++i) {
    s.banListColumn[i] = ini.readInteger(kGui, numberedKey("BanListColumn", i), s.banListColumn[i]);
  }
  s.missionListColumn = ini.readInteger(kGui, "MissionListColumn", s.missionListColumn);
  for (size_t i = 0; i < s.dataBaseListColumn.size(); ++i) {
    s.dataBaseListColumn[i] = ini.readInteger(kGui, numberedKey("DataBaseListColumn", i), s.dataBaseListColumn[i]);
  }
  s.autoscroll = ini.readInteger(kGui, "Autoscroll", s.autoscroll);
  return s;
}

Status saveSettings(const std::string &settingsPath, const std::string &spyPath, const SettingsWindowValues &v) {
  // Refuse unwritable values before touching either file, so the user can correct them and save again.
  if (Status s = checkSpySettingsValues(v.spy); s != Status::Ok) return s;
  IniFile ini;
  // Loading the existing file preserves ReConnect, DebugMode and the layout keys this function
  // does not write. A missing file starts an empty document; an unreadable one aborts without
  // being replaced.
  if (Status s = ini.load(settingsPath); s != Status::Ok && s != Status::NotFound) return s;
  ini.writeInteger(kGeneral, "AutoRefreshEnable", v.autoRefreshEnable);
  ini.writeInteger(kGeneral, "AutoRefreshTime", v.autoRefreshTime);
  ini.writeInteger(kGeneral, "ReConnectDelay", v.reConnectDelay);
  ini.writeInteger(kGeneral, "NetworkModule", v.networkModule);
  // Only the document in memory has changed so far.
  if (Status s = ini.writeText(kGeneral, "AdminName", v.adminName); s != Status::Ok) return s;
  ini.writeInteger(kGeneral, "CheckForUpdates", v.checkForUpdates);
  ini.writeInteger(kDatabase, "Enable", v.databaseEnable);
  ini.writeInteger(kGui, "EnableGrid", v.enableGrid);
  ini.writeInteger(kGui, "ShowPlayerID", v.showPlayerId);
  ini.writeInteger(kGui, "SplitterVertical", v.splitterVertical);

  // Both new files are written and synced before either replaces its old one, so a failed write
  // leaves both files as they were.
  FileReplacement settingsFile, spyFile;
  if (Status s = settingsFile.prepare(settingsPath, ini.serialize(), kNewSettingsFileMode, true); s != Status::Ok) {
    return s;
  }
  if (Status s = spyFile.prepare(spyPath, formatSpySettings(v.spy), kNewSettingsFileMode, true); s != Status::Ok) {
    return s;
  }
  // Commits run only after both prepares succeed: settings first, then Spy, whose status is the
  // result.
  if (Status s = settingsFile.commit(); s != Status::Ok) return s;
  return spyFile.commit();
}

Status saveAdminName(const std::string &settingsPath, const std::string &name) {
  // The lambda changes only [General] AdminName and hands back writeText's status.
  return updateIniFile(settingsPath, [&name](IniFile &ini) { return ini.writeText(kGeneral, "AdminName", name); });
}

Status saveGuiLayout(const std::string &settingsPath, const GuiLayout &g) {
  // Writes the same [GUI] layout keys, with the same numbered names, that readSettings reads back.
  // The lambda returns Ok because writeInteger's results are not checked.
  return updateIniFile(settingsPath, [&g](IniFile &ini) {
    ini.writeInteger(kGui, "WindowState", g.windowState);
    ini.writeInteger(kGui, "WindowX", g.windowX);
    ini.writeInteger(kGui, "WindowY", g.windowY);
    ini.writeInteger(kGui, "WindowWidth", g.windowWidth);
    ini.writeInteger(kGui, "WindowHeight", g.windowHeight);
    ini.writeInteger(kGui, "Splitter", g.splitter);
    for (size_t i = 0; i < g.playerListColumn.size(); ++i) {
      ini.writeInteger(kGui, numberedKey("PlayerListColumn", i), g.playerListColumn[i]);
    }
    for (size_t i = 0; i < g.banListColumn.size(); ++i) {
      ini.writeInteger(kGui, numberedKey("BanListColumn", i), g.banListColumn[i]);
    }
    ini.writeInteger(kGui, "MissionListColumn", g.missionListColumn);
    for (size_t i = 0; i < g.dataBaseListColumn.size(); ++i) {
      ini.writeInteger(kGui, numberedKey("DataBaseListColumn", i), g.dataBaseListColumn[i]);
    }
    ini.writeInteger(kGui, "Autoscroll", g.autoscroll);
    return Status::Ok;
  });
}

} // namespace korvane::config
