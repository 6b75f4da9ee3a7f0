// The client's scalar settings in "settings.ini": the record, its reader and its three writers.
#pragma once

#include "config/class_config_files.h"
#include "config/status.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvane::config {

inline constexpr char kSettingsFileName[] = "settings.ini";

// List style flag for grid lines; the in-memory `EnableGrid` is 0 or this.
inline constexpr int32_t kGridLinesFlag = 0x10000;
// Window states stored in `WindowState`.
inline constexpr int32_t kWindowStateNormal = 0;
inline constexpr int32_t kWindowStateMaximised = 16777216;
inline constexpr int32_t kWindowStateMinimised = 536870912;
// Gap between the default splitter position and the bottom of the window.
inline constexpr int32_t kSplitterBottomGap = 150;

inline constexpr size_t kPlayerListColumns = 8; // Name, Score, Deaths, Team, Ping, IP, GUID, "#"
inline constexpr size_t kBanListColumns = 3;    // GUID/IP, Banned until, Reason
inline constexpr size_t kDataBaseListColumns = 5; // Name, GUID, IP, Server, Date

// Every key of "settings.ini", initialised to the value an absent key reads as.
struct Settings {
  // [General]
  int32_t autoRefreshEnable = 0;
  int32_t autoRefreshTime = 10; // seconds; a negative value reads as 10
  int32_t reConnect = 1;
  int32_t reConnectDelay = 0; // seconds; a negative value reads as 0
  int32_t networkModule = 0;  // 0 raw-socket module, 1 standard module
  std::string adminName;
  int32_t debugMode = 0;
  int32_t checkForUpdates = 1;
  // [Database]
  int32_t databaseEnable = 0;
  // [GUI]
  int32_t enableGrid = 0; // 0 or kGridLinesFlag
  int32_t showPlayerId = 0;
  int32_t splitterVertical = 1;
  int32_t windowState = kWindowStateNormal; // never kWindowStateMinimised after reading
  int32_t windowX = -1;                     // -1 with windowY -1: centred on the screen
  int32_t windowY = -1;
  int32_t windowWidth = 1024;
  int32_t windowHeight = 640;
  int32_t splitter = 640 - kSplitterBottomGap; // absent: windowHeight - 150
  std::array<int32_t, kPlayerListColumns> playerListColumn{95, 95, 95, 95, 95, 95, 95, 95};
  std::array<int32_t, kBanListColumns> banListColumn{220, 220, 220};
  int32_t missionListColumn = 650;
  std::array<int32_t, kDataBaseListColumns> dataBaseListColumn{130, 130, 130, 130, 130};
  int32_t autoscroll = 1;
};

// Reads every key with its default and range rule. A missing or unreadable file gives the defaults.
Settings readSettings(const std::string &path);

// The Settings window's values at Save, as `saveSettings` stores them.
struct SettingsWindowValues {
  int32_t autoRefreshEnable = 0;
  int32_t autoRefreshTime = 0;
  int32_t reConnectDelay = 0;
  int32_t networkModule = 0;
  std::string adminName;
  int32_t checkForUpdates = 0;
  int32_t databaseEnable = 0;
  int32_t enableGrid = 0;
  int32_t showPlayerId = 0;
  int32_t splitterVertical = 0;
  SpySettingsValues spy;
};

// Writes the window's values to "settings.ini" at `settingsPath` (creating it when missing; `ReConnect`,
// `DebugMode` and the layout keys keep what the file has), then writes the Spy settings file at
// `spyPath`. QuoteInValue when a Spy value cannot be written: then neither file is touched. On any
// other failure the caller shows "Could not save settings!".
[[nodiscard]] Status saveSettings(const std::string &settingsPath, const std::string &spyPath,
                                  const SettingsWindowValues &values);

// Stores [General] AdminName, creating the file when missing.
[[nodiscard]] Status saveAdminName(const std::string &settingsPath, const std::string &name);

// The window geometry and list layout that quitting stores in [GUI].
struct GuiLayout {
  int32_t windowState = kWindowStateNormal;
  int32_t windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0; // normal-state geometry
  int32_t splitter = 0;
  // Column 7 is the current width when "ShowPlayerID" is on, else the value read at start-up.
  std::array<int32_t, kPlayerListColumns> playerListColumn{};
  std::array<int32_t, kBanListColumns> banListColumn{};
  int32_t missionListColumn = 0;
  std::array<int32_t, kDataBaseListColumns> dataBaseListColumn{};
  int32_t autoscroll = 0;
};

// Writes the [GUI] layout keys, creating the file when missing.
[[nodiscard]] Status saveGuiLayout(const std::string &settingsPath, const GuiLayout &layout);

} // namespace korvane::config
