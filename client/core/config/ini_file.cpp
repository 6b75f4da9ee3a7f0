// INI parsing and the rewrite that keeps untouched keys, groups and comments.
#include "config/ini_file.h"

#include "config/file_io.h"
#include "config/number_text.h"
#include "config/text_lines.h"

#include <string>

namespace korvane::config {
namespace {

// A new settings file is the user's own; an existing one keeps the mode it has.
constexpr mode_t kNewIniFileMode = 0600;

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Only spaces and tabs are trimmed; a CR left by splitLines would stay.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

} // namespace

// Clearing first leaves an empty document on NotFound or ReadError, and the read status is
// returned as is.
Status IniFile::load(const std::string &path) {
  m_lines.clear();
  std::string bytes;
  Status s = readWholeFile(path, bytes);
  if (s == Status::Ok) parse(bytes);
  return s;
}

void IniFile::parse(std::string_view bytes) {
  m_lines.clear();
  std::string text = decodeText(bytes, detectTextFormat(bytes, false));
  for (const std::string &raw : splitLines(text)) {
    std::string_view line = trimBlanks(raw);
    // Blank lines are dropped here, which is why serialize cannot reproduce them.
    if (line.empty()) continue;
    if (line.front() == ';') {
      m_lines.push_back({Kind::Comment, {}, std::string(trimBlanks(line.substr(1)))});
    } else if (line.front() == '[' && line.find(']') != std::string_view::npos) {
      std::string_view name = line.substr(1, line.find(']') - 1);
      m_lines.push_back({Kind::Group, std::string(trimBlanks(name)), {}});
    } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
      m_lines.push_back({Kind::Key, std::string(trimBlanks(line.substr(0, eq))),
                         std::string(trimBlanks(line.substr(eq + 1)))});
    } else {
      m_lines.push_back({Kind::Other, {}, std::string(line)});
    }
  }
}

size_t IniFile::findLine(std::string_view group, std::string_view key) const {
  // The empty group covers the keys before the first group line. Every group line resets inGroup,
  // so a group that appears twice is searched in both sections and the first matching key wins.
  bool inGroup = group.empty();
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const Line &l = m_lines[i];
    if (l.kind == Kind::Group) {
      inGroup = equalsIgnoringCase(l.name, group);
    } else if (inGroup && l.kind == Kind::Key && equalsIgnoringCase(l.name, key)) {
      return i;
    }
  }
  return std::string::npos;
}

std::optional<std::string> IniFile::find(std::string_view group, std::string_view key) const {
  size_t i = findLine(group, key);
  if (i == std::string::npos) return std::nullopt;
  return m_lines[i].text;
}

int32_t IniFile::readInteger(std::string_view group, std::string_view key, int32_t def) const {
  auto v = find(group, key);
  return v ? parseLeadingInteger(*v) : def;
}

std::string IniFile::readText(std::string_view group, std::string_view key, std::string_view def) const {
  auto v = find(group, key);
  return v ? *v : std::string(def);
}

Status IniFile::writeText(std::string_view group, std::string_view key, std::string_view value) {
  // The check comes before any change, so a refused write leaves the document as it was.
  if (hasLineBreak(group) || hasLineBreak(key) || hasLineBreak(value)) return Status::LineBreakInValue;
  if (size_t i = findLine(group, key); i != std::string::npos) {
    m_lines[i].text = value;
    return Status::Ok;
  }
  // After the last key of the group's first section, so comments that lead into the next group stay
  // with it; right after the group line when the group has no keys yet.
  size_t insertAt = std::string::npos;
  // For lines [A], x=1, ;c, [B], writing "A"/"y" sets insertAt to 1 and then 2, stops at [B], and
  // inserts y before ";c". The empty group starts at 0 and moves past each leading key.
  bool inGroup = group.empty();
  if (inGroup) insertAt = 0;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const Line &l = m_lines[i];
    if (l.kind == Kind::Group) {
      if (insertAt != std::string::npos) break;
      inGroup = equalsIgnoringCase(l.name, group);
      if (inGroup) insertAt = i + 1;
    } else if (inGroup && l.kind == Kind::Key) {
      insertAt = i + 1;
    }
  }
  Line keyLine{Kind::Key, std::string(key), std::string(value)};
  // No section of the group was found: the group is appended with the caller's spelling, followed
  // by the key.
  if (insertAt == std::string::npos) {
    m_lines.push_back({Kind::Group, std::string(group), {}});
    m_lines.push_back(std::move(keyLine));
  } else {
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(keyLine));
  }
  return Status::Ok;
}

void IniFile::writeInteger(std::string_view group, std::string_view key, int32_t value) {
  // A number has no line break; only a group or key with one is refused, and ours have none.
  (void)writeText(group, key, std::to_string(value));
}

std::string IniFile::serialize() const {
  std::string out(kUtf8Bom);
  // An empty line follows the byte-order mark.
  out += "\r\n";
  bool firstGroup = true;
  for (const Line &l : m_lines) {
    switch (l.kind) {
    case Kind::Group:
      // Every group except the first gets a blank line before it, which stands in for the blank
      // lines dropped by parse.
      if (!firstGroup) out += "\r\n";
      firstGroup = false;
      out += "[" + l.name + "]";
      break;
    // Keys are always written as "name = value", whatever their spacing in the file read.
    case Kind::Key: out += l.name + " = " + l.text; break;
    case Kind::Comment: out += "; " + l.text; break;
    case Kind::Other: out += l.text; break;
    }
    out += "\r\n";
  }
  return out;
}

Status IniFile::save(const std::string &path) const {
  // rewriteFileKeepingMode keeps an existing file's mode and makes a new file 0600.
  return rewriteFileKeepingMode(path, serialize(), kNewIniFileMode);
}

} // namespace korvane::config
