// The Settings window's values and the trigger editor's rows, without the windows: what the
// controls start with, what OK saves, what cannot be saved, and what a reopened window shows.
#pragma once

#include "config/class_config_files.h"
#include "config/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::dialogs_logic {

// Ranges of the two spins; a stored value outside is shown, and saved, as the nearest bound.
inline constexpr int32_t kAutoRefreshTimeMin = 2;
inline constexpr int32_t kAutoRefreshTimeMax = 60;
inline constexpr int32_t kReConnectDelayMin = 2;
inline constexpr int32_t kReConnectDelayMax = 10;

inline constexpr char kLogTypeText[] = "Log";
inline constexpr char kChatTypeText[] = "Chat";

// What the controls of the Settings window hold.
struct SettingsForm {
  // General
  std::string adminName;
  bool databaseEnable = false;
  bool checkForUpdates = false;
  // Connection
  int networkModuleIndex = -1; // 0 or 1; -1 when the list has no selection
  bool autoRefreshEnable = false;
  int32_t autoRefreshTime = kAutoRefreshTimeMin;
  int32_t reConnectDelay = kReConnectDelayMin;
  // Appearance
  bool splitterVertical = true;
  bool enableGrid = false;
  bool showPlayerId = false;
  // Logging
  bool logEnable = false;
  std::string logPath, fileMask, dateMask, timeMask;
  // Trigger
  std::vector<config::TriggerRow> triggers;
};

// The controls' values for these records: spins clamped to their ranges, a network module other
// than 0 or 1 selects nothing, the grid box is checked only for the in-memory grid-lines flag.
SettingsForm settingsForm(const config::Settings &settings, const config::SpySettings &spy);

// What OK hands to saveSettings.
config::SettingsWindowValues windowValues(const SettingsForm &form);

// The first value that cannot be saved, as a box text naming its field, or nullopt.
std::optional<std::string> settingsFormProblem(const SettingsForm &form);

// After a successful save: the records a reopened window shows are what was saved.
void applySavedValues(const config::SettingsWindowValues &saved, config::Settings &settings, config::SpySettings &spy);

config::TriggerRow triggerRow(const config::TriggerSetting &trigger);

// The trigger editor's fields.
struct TriggerEditorFields {
  int typeIndex = 0; // 0 "Log", 1 "Chat"
  std::string pattern, call, sound, script;
};

// The fields for editing a row: "Chat" exactly selects Chat, anything else Log.
TriggerEditorFields editorFields(const config::TriggerRow &row);

// The editor's Ok: a row of five columns with CR and LF removed from every field, or the box text
// of a field that cannot be kept (empty or invalid pattern with PCRE2's message and offset, a call
// URL that is not http or https, a double quote).
struct TriggerRowResult {
  std::optional<config::TriggerRow> row;
  std::string problem;
};
TriggerRowResult triggerRowFromEditor(const TriggerEditorFields &fields);

std::string withoutLineBreaks(std::string_view text);

} // namespace korvane::dialogs_logic
