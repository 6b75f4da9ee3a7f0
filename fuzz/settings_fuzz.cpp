// "settings.ini": the INI reader, lookups and rewrites of the document, and the settings reader.
#include "config/ini_file.h"
#include "config/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::config;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  IniFile ini;
  ini.parse(bytes);
  (void)ini.readInteger("General", "AutoRefreshTime", 10);
  (void)ini.readText("General", "AdminName", "");
  ini.writeInteger("GUI", "WindowX", -1);
  ini.writeText("General", "AdminName", "admin");
  IniFile again;
  again.parse(ini.serialize());
  (void)readSettings(korvane::fuzz::scratchFile("settings.ini", bytes));
  return 0;
}
