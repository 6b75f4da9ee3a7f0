// Reader of the class-configuration format: nested "class Name{ ... }" blocks of Key = "Value" lines.
#pragma once

#include "config/status.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

// Separator of nested class names in a class path ("kvSpySettings->Log").
inline constexpr std::string_view kClassPathSeparator = "->";

// One loaded file: class path -> (key -> value), paths and keys compared exactly. Texts are UTF-8.
// A file is read by its byte-order mark (UTF-16 LE, UTF-8, otherwise Windows-1252).
class ClassConfig {
public:
  // Reads the file into the map. AlreadyLoaded while another file is loaded (call closeClassConfig
  // first); NotFound or ReadError when it cannot be read, leaving the map empty.
  [[nodiscard]] Status openClassConfig(const std::string &path);
  // Same, from the file's bytes.
  [[nodiscard]] Status openClassConfigBytes(std::string_view bytes);
  // The value, or "" when the class or key is absent; an absent one is added with the empty value.
  std::string getClassConfigValue(const std::string &classPath, const std::string &key);
  // Empties the map so the next file can be opened.
  void closeClassConfig();

  bool loaded() const { return m_loaded; }
  // Every class path once, in the order the classes first appear in the file.
  const std::vector<std::string> &classPaths() const { return m_order; }
  // The keys of one class in key order (empty when absent).
  const std::map<std::string, std::string> &classKeys(const std::string &classPath) const;

private:
  void parseClassConfig(const std::string &text);
  void openClass(const std::string &path);

  bool m_loaded = false;
  std::map<std::string, std::map<std::string, std::string>> m_classes;
  std::vector<std::string> m_order;
};

} // namespace korvane::config
