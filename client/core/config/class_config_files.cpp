// Readers of "advsettings.ini", "kvspysettings.ini" and "kvscriptsettings.ini"; writer of the Spy file.
#include "config/class_config_files.h"

#include "config/class_config.h"
#include "config/file_io.h"
#include "config/text_lines.h"

#include <string_view>

namespace korvane::config {
namespace {

// Only classes nested below "kvRConSettings->BanReasons" match: the trailing "->" keeps the parent
// class itself out, while deeper classes below a reason would also match.
constexpr char kBanReasonsPrefix[] = "kvRConSettings->BanReasons->";
constexpr char kSpyLogClass[] = "kvSpySettings->Log";
// "kvSpySettings->Triggers->trigger0" matches and "kvSpySettings->Triggers" does not; any class
// nested inside a trigger would also be read as a trigger.
constexpr char kTriggersPrefix[] = "kvSpySettings->Triggers->";
constexpr char kScriptClass[] = "kvScriptSettings";

// Used only when the Spy file does not exist yet; rewriteFileKeepingMode keeps an existing file's
// mode.
constexpr mode_t kNewClassFileMode = 0600;

// substr clamps to the length of s, so a shorter s yields a shorter piece that cannot equal the
// prefix.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Only ASCII A-Z are changed, so the bytes of UTF-8 letters pass through untouched.
std::string lowerAscii(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// These three characters would end the quoted value or the line that appendPair writes.
bool writable(std::string_view text) { return text.find_first_of("\"\r\n") == std::string_view::npos; }

// One line: indent, key, " = " and the value in double quotes.
void appendPair(std::string &out, std::string_view indent, std::string_view key, std::string_view value) {
  // Nothing is escaped here, so values must have passed writable() first.
  out.append(indent).append(key).append(" = \"").append(value).append("\"\r\n");
}

} // namespace

SpySettings readSpySettings(const std::string &path) {
  SpySettings spy;
  ClassConfig cfg;
  if (cfg.openClassConfig(path) != Status::Ok) return spy;
  spy.logPath = cfg.getClassConfigValue(kSpyLogClass, "LogPath");
  spy.timeMask = cfg.getClassConfigValue(kSpyLogClass, "TimeMask");
  spy.dateMask = cfg.getClassConfigValue(kSpyLogClass, "DateMask");
  spy.fileMask = cfg.getClassConfigValue(kSpyLogClass, "FileMask");
  // Only exactly "1" enables the log; " 1", "true" or a missing key give 0.
  spy.logEnabled = cfg.getClassConfigValue(kSpyLogClass, "Enable") == "1" ? 1 : 0;
  // The loop walks a copy, because getClassConfigValue adds an absent key with the empty value
  // while the loop runs.
  const std::vector<std::string> paths = cfg.classPaths();
  for (const std::string &p : paths) {
    if (!startsWith(p, kTriggersPrefix)) continue;
    TriggerSetting t;
    // Any case of "chat" gives a chat trigger; "Log", an empty value or an unknown word all give a
    // log trigger.
    t.type = lowerAscii(cfg.getClassConfigValue(p, "Type")) == "chat" ? kTriggerTypeChat : kTriggerTypeLog;
    t.pattern = cfg.getClassConfigValue(p, "Pattern");
    t.call = cfg.getClassConfigValue(p, "Call");
    t.sound = cfg.getClassConfigValue(p, "Sound");
    t.script = cfg.getClassConfigValue(p, "Script");
    spy.triggers.push_back(std::move(t));
  }
  cfg.closeClassConfig();
  return spy;
}

BanReasonPresets readBanReasonPresets(const std::string &path) {
  BanReasonPresets presets;
  ClassConfig cfg;
  if (cfg.openClassConfig(path) != Status::Ok) return presets;
  const std::vector<std::string> paths = cfg.classPaths();
  for (const std::string &p : paths) {
    // A reason class without Display adds "", so the list keeps one entry per class, in file
    // order.
    if (startsWith(p, kBanReasonsPrefix)) presets.push_back(cfg.getClassConfigValue(p, "Display"));
  }
  cfg.closeClassConfig();
  return presets;
}

ScriptSettings readScriptSettings(const std::string &path) {
  ScriptSettings scripts;
  ClassConfig cfg;
  if (cfg.openClassConfig(path) != Status::Ok) return scripts;
  scripts.startScript = cfg.getClassConfigValue(kScriptClass, "StartScript");
  scripts.connectScript = cfg.getClassConfigValue(kScriptClass, "ConnectScript");
  scripts.exitScript = cfg.getClassConfigValue(kScriptClass, "ExitScript");
  cfg.closeClassConfig();
  return scripts;
}

Status checkSpySettingsValues(const SpySettingsValues &values) {
  // logEnable is a number and needs no check; one bad text anywhere, such as the pattern say "hi",
  // rejects the whole set.
  bool ok = writable(values.logPath) && writable(values.fileMask) && writable(values.dateMask) &&
            writable(values.timeMask);
  for (const TriggerRow &row : values.triggers) {
    ok = ok && writable(row.type) && writable(row.pattern) && writable(row.call) && writable(row.sound) &&
         writable(row.script);
  }
  return ok ? Status::Ok : Status::QuoteInValue;
}

std::string formatSpySettings(const SpySettingsValues &values) {
  // The mark makes the class reader decode the file as UTF-8.
  std::string out(kUtf8Bom);
  out += "class kvSpySettings{\r\n";
  out += "  class Log{\r\n";
  // Any number is written as is, so 2 is saved as "2" and readSpySettings reads it back as off.
  appendPair(out, "    ", "Enable", std::to_string(values.logEnable));
  appendPair(out, "    ", "LogPath", values.logPath);
  appendPair(out, "    ", "FileMask", values.fileMask);
  appendPair(out, "    ", "DateMask", values.dateMask);
  appendPair(out, "    ", "TimeMask", values.timeMask);
  out += "  }\r\n";
  out += "  class Triggers{\r\n";
  for (size_t j = 0; j < values.triggers.size(); ++j) {
    const TriggerRow &row = values.triggers[j];
    // Triggers are renamed trigger0, trigger1 and so on by position, since the reader accepts any
    // class name under Triggers.
    out += "    class trigger" + std::to_string(j) + "{\r\n";
    // Type is written as given ("Log"/"Chat"); the reader lowercases it, so "Chat" reads back as a
    // chat trigger.
    appendPair(out, "      ", "Type", row.type);
    appendPair(out, "      ", "Pattern", row.pattern);
    appendPair(out, "      ", "Call", row.call);
    appendPair(out, "      ", "Sound", row.sound);
    appendPair(out, "      ", "Script", row.script);
    out += "    }\r\n";
  }
  out += "  }\r\n";
  out += "}\r\n";
  return out;
}

Status writeSpySettings(const std::string &path, const SpySettingsValues &values) {
  // Checking first means nothing is written when a value cannot be stored.
  if (Status s = checkSpySettingsValues(values); s != Status::Ok) return s;
  return rewriteFileKeepingMode(path, formatSpySettings(values), kNewClassFileMode);
}

} // namespace korvane::config
