// A temporary folder per test, and whole-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace korvane::config::testing {

using test_support::TempDir;

// Binary mode writes CRLF pairs and byte-order marks unchanged. ASSERT_TRUE here returns only from
// this helper, not from the calling test.
inline void writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// This returns the file's raw bytes; a path that cannot be opened gives an empty string.
inline std::string readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// KORVANE_TEST_DATA_DIR must be defined when this header is compiled.
inline std::string dataFile(const std::string &name) { return std::string(KORVANE_TEST_DATA_DIR) + "/" + name; }

} // namespace korvane::config::testing
