// The three class-configuration files: ban reason presets, Spy settings and script settings.
#pragma once

#include "config/status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::config {

inline constexpr char kAdvSettingsFileName[] = "advsettings.ini";
inline constexpr char kSpySettingsFileName[] = "kvspysettings.ini";
inline constexpr char kScriptSettingsFileName[] = "kvscriptsettings.ini";

inline constexpr int32_t kTriggerTypeLog = 0;
inline constexpr int32_t kTriggerTypeChat = 1;

// One trigger as "kvspysettings.ini" holds it (sounds are loaded by the trigger's user).
struct TriggerSetting {
  int32_t type = kTriggerTypeLog;
  std::string pattern, call, sound, script;
};

// The Spy log settings and triggers read at start-up.
struct SpySettings {
  int32_t logEnabled = 0; // 1 only when Enable is exactly "1"
  std::string logPath, fileMask, dateMask, timeMask;
  std::vector<TriggerSetting> triggers; // in file order
};

// Ban reason presets: the `Display` value of every class below "kvRConSettings->BanReasons->".
using BanReasonPresets = std::vector<std::string>;

struct ScriptSettings {
  std::string startScript, connectScript, exitScript;
};

// Each reader gives the empty state (empty texts and lists, log off) when its file cannot be read.
SpySettings readSpySettings(const std::string &path);
BanReasonPresets readBanReasonPresets(const std::string &path);
ScriptSettings readScriptSettings(const std::string &path);

// One row of the Settings window's trigger list: the column texts Type ("Log"/"Chat"), Pattern,
// Call URL, Play Sound and Run Script.
struct TriggerRow {
  std::string type, pattern, call, sound, script;
};

// The Settings window's Logging and Trigger pages, as the Spy settings file is written from them.
struct SpySettingsValues {
  int32_t logEnable = 0;
  std::string logPath, fileMask, dateMask, timeMask;
  std::vector<TriggerRow> triggers;
};

// QuoteInValue when a text holds a double quote, CR or LF, which the format cannot carry.
[[nodiscard]] Status checkSpySettingsValues(const SpySettingsValues &values);

// The bytes of "kvspysettings.ini" for checked values: UTF-8 with byte-order mark, CR LF.
std::string formatSpySettings(const SpySettingsValues &values);

// Writes "kvspysettings.ini" anew after checking the values, through a temporary file renamed over
// the old one (its mode kept; 0600 for a new file), so a failed write leaves the old file whole.
[[nodiscard]] Status writeSpySettings(const std::string &path, const SpySettingsValues &values);

} // namespace korvane::config
