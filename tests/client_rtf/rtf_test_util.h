// Helpers shared by the RTF tests: fixture loading and counting of characters.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace korvane::rtf::test {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline std::string fixture(const std::string& name) { return readFile(std::string(KORVANE_TEST_DATA_DIR "/") + name); }

// Code points of UTF-8 text.
inline std::size_t codePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

} // namespace korvane::rtf::test
