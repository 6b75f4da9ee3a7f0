// The class-configuration format: the reader over the bytes, every class and key it found, and the
// readers of the three files that use the format.
#include "config/class_config.h"
#include "config/class_config_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::config;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  ClassConfig config;
  if (config.openClassConfigBytes(bytes) == Status::Ok) {
    const std::vector<std::string> paths = config.classPaths();
    for (const std::string &path : paths) {
      const auto keys = config.classKeys(path);
      for (const auto &[key, value] : keys) (void)config.getClassConfigValue(path, key);
    }
    (void)config.getClassConfigValue("kvSpySettings->Triggers->", "Count");
  }
  const std::string path = korvane::fuzz::scratchFile("config.ini", bytes);
  (void)readSpySettings(path);
  (void)readBanReasonPresets(path);
  (void)readScriptSettings(path);
  return 0;
}
