// Shared helpers of the Spy log and trigger tests: a temporary folder, files, settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/class_config_files.h"
#include "support/temp_dir.h"

namespace korvane::spy::testing {

using test_support::TempDir;

// Reads in binary mode so no newline translation alters the bytes; a file that cannot be opened
// gives an empty string.
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so afterwards the file holds exactly the given bytes, whatever it held before.
inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Fills the setting's fields in order with type, pattern, call, sound and script; any of the last
// three left out stays empty.
inline config::TriggerSetting trigger(std::int32_t type, std::string pattern, std::string call = {},
                                      std::string sound = {}, std::string script = {}) {
  return {type, std::move(pattern), std::move(call), std::move(sound), std::move(script)};
}

constexpr std::int32_t kLog = config::kTriggerTypeLog;
constexpr std::int32_t kChat = config::kTriggerTypeChat;

} // namespace korvane::spy::testing
