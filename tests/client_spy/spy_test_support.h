// Shared helpers of the Spy log and trigger tests: a temporary folder, files, settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/class_config_files.h"

namespace korvane::spy::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-spy-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // With a trailing '/', as LogPath expects.
  std::string folder() const { return m_path + "/"; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline config::TriggerSetting trigger(std::int32_t type, std::string pattern, std::string call = {},
                                      std::string sound = {}, std::string script = {}) {
  return {type, std::move(pattern), std::move(call), std::move(sound), std::move(script)};
}

constexpr std::int32_t kLog = config::kTriggerTypeLog;
constexpr std::int32_t kChat = config::kTriggerTypeChat;

} // namespace korvane::spy::testing
