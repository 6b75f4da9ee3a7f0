// Class-configuration reader: line rules, tokens and the nesting of classes.
#include "config/class_config.h"

#include "config/file_io.h"
#include "config/text_lines.h"

namespace korvane::config {
namespace {

enum class CharClass { Quote, Equals, Word };

// Splits a line into tokens: runs of word characters, runs of "=", and quoted tokens that run
// from a double quote to the next one (both kept, spaces and "=" inside included); a quote right
// after a closing quote continues the same token. Spaces only separate.
std::vector<std::string> tokenize(std::string_view line) {
  std::vector<std::string> tokens;
  bool afterSpace = true;
  bool afterClosingQuote = false;
  CharClass prev = CharClass::Word;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ') {
      afterSpace = true;
      afterClosingQuote = false;
      ++i;
    } else if (c == '"') {
      if (!afterClosingQuote) tokens.emplace_back();
      size_t close = line.find('"', i + 1);
      size_t end = close == std::string_view::npos ? line.size() : close + 1;
      tokens.back().append(line.substr(i, end - i));
      afterClosingQuote = close != std::string_view::npos;
      afterSpace = false;
      prev = CharClass::Quote;
      i = end;
    } else {
      CharClass cls = c == '=' ? CharClass::Equals : CharClass::Word;
      if (afterSpace || cls != prev) tokens.emplace_back();
      tokens.back() += c;
      afterClosingQuote = false;
      afterSpace = false;
      prev = cls;
      ++i;
    }
  }
  return tokens;
}

bool isKeyName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

// Key, "=", quoted value: exactly three tokens.
bool parseKeyLine(std::string_view line, std::string &key, std::string &value) {
  std::vector<std::string> t = tokenize(line);
  if (t.size() != 3 || !isKeyName(t[0]) || t[1] != "=") return false;
  const std::string &v = t[2];
  if (v.front() != '"' || v.back() != '"') return false;
  key = t[0];
  value = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string();
  return true;
}

// "class " in any letter case, then a "{" at the eighth character or later; the name lies between.
bool parseClassLine(std::string_view line, std::string &name) {
  if (line.size() < 7) return false;
  static constexpr std::string_view kKeyword = "class ";
  for (size_t i = 0; i < kKeyword.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kKeyword[i]) return false;
  }
  size_t brace = line.find('{', 7);
  if (brace == std::string_view::npos) return false;
  std::string_view n = line.substr(6, brace - 6);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  name = n;
  return true;
}

std::string normaliseLine(std::string_view raw) {
  std::string line(raw);
  for (char &c : line) {
    if (c == '\t') c = ' ';
  }
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

const std::map<std::string, std::string> kNoKeys;

} // namespace

Status ClassConfig::openClassConfig(const std::string &path) {
  if (m_loaded) return Status::AlreadyLoaded;
  std::string bytes;
  if (Status s = readWholeFile(path, bytes); s != Status::Ok) return s;
  return openClassConfigBytes(bytes);
}

Status ClassConfig::openClassConfigBytes(std::string_view bytes) {
  if (m_loaded) return Status::AlreadyLoaded;
  parseClassConfig(decodeText(bytes, detectTextFormat(bytes, true)));
  m_loaded = true;
  return Status::Ok;
}

void ClassConfig::closeClassConfig() {
  m_classes.clear();
  m_order.clear();
  m_loaded = false;
}

void ClassConfig::openClass(const std::string &path) {
  auto [it, added] = m_classes.try_emplace(path);
  if (added) {
    m_order.push_back(path);
  } else {
    it->second.clear(); // a repeated class starts afresh; classes nested in it are entries of their own
  }
}

// Classes nest by an explicit stack of open paths, so deep nesting cannot exhaust the call stack.
void ClassConfig::parseClassConfig(const std::string &text) {
  std::vector<std::string> open;
  std::string name, key, value;
  for (const std::string &raw : splitLines(text)) {
    std::string line = normaliseLine(raw);
    if (parseClassLine(line, name)) {
      std::string path = open.empty() ? name : open.back() + std::string(kClassPathSeparator) + name;
      openClass(path);
      open.push_back(std::move(path));
      continue; // a class line is never also a key line
    }
    if (parseKeyLine(line, key, value)) {
      const std::string parent = open.empty() ? std::string() : open.back();
      if (!m_classes.count(parent)) openClass(parent);
      m_classes[parent][key] = value;
    } else if (line == "}") {
      if (open.empty()) return; // a "}" at the top level ends the file
      open.pop_back();
    }
  }
}

std::string ClassConfig::getClassConfigValue(const std::string &classPath, const std::string &key) {
  if (!m_classes.count(classPath)) openClass(classPath);
  return m_classes[classPath][key];
}

const std::map<std::string, std::string> &ClassConfig::classKeys(const std::string &classPath) const {
  auto it = m_classes.find(classPath);
  return it == m_classes.end() ? kNoKeys : it->second;
}

} // namespace korvane::config
