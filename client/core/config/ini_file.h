// INI files ("[Group]", "Key = Value", "; comment") read and rewritten with their comments kept.
#pragma once

#include "config/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

// One INI document in memory. Texts are UTF-8; group names and keys compare without regard to
// ASCII letter case. Reading takes a file with the UTF-8 byte-order mark as UTF-8 and any other
// file as Windows-1252; writing always produces UTF-8 with the mark and CR LF line ends.
class IniFile {
public:
  // Reads the file. NotFound leaves an empty document, so a writer can create the file.
  [[nodiscard]] Status load(const std::string &path);
  void parse(std::string_view bytes);

  // The value of the first key of that name in the first group of that name, if any.
  std::optional<std::string> find(std::string_view group, std::string_view key) const;
  // A present key reads as its leading decimal number (0 when it has none); an absent one as `def`.
  int32_t readInteger(std::string_view group, std::string_view key, int32_t def) const;
  std::string readText(std::string_view group, std::string_view key, std::string_view def) const;

  // Replaces the key's value (keeping the key's spelling), or adds the key after the last key of
  // its group, or adds the group at the end of the document. LineBreakInValue, and nothing changes,
  // when the group, key or value holds CR or LF: the rest would become lines of their own.
  [[nodiscard]] Status writeText(std::string_view group, std::string_view key, std::string_view value);
  void writeInteger(std::string_view group, std::string_view key, int32_t value);

  // The whole file as written: mark, an empty line, then the lines, one empty line before every
  // group but the first. Empty lines of the file read are not kept.
  std::string serialize() const;
  // Replaces the file through a temporary file (FileReplacement): a failed write leaves the old file
  // whole. An existing file keeps its mode; a new one is made 0600.
  [[nodiscard]] Status save(const std::string &path) const;

private:
  enum class Kind { Group, Key, Comment, Other };
  struct Line {
    Kind kind;
    std::string name; // group name or key
    std::string text; // value, comment text, or the whole line of an unrecognised line
  };
  // Index of the first key line, or npos.
  size_t findLine(std::string_view group, std::string_view key) const;

  std::vector<Line> m_lines;
};

// Loads `path` (a missing file is an empty document), lets `change` edit it and writes it back.
// ReadError when the file exists but cannot be read, or the status of a change that failed: then
// nothing is written.
template <typename Change>
[[nodiscard]] Status updateIniFile(const std::string &path, Change &&change) {
  IniFile ini;
  if (Status s = ini.load(path); s != Status::Ok && s != Status::NotFound) return s;
  if (Status s = change(ini); s != Status::Ok) return s;
  return ini.save(path);
}

} // namespace korvane::config
