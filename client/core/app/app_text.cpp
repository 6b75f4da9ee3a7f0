// Texts of the program's commands.
#include "app/app_text.h"

#include <cctype>

namespace korvane::app {

namespace {

constexpr std::string_view kDatabaseExtension = ".db";
constexpr std::size_t kPlayerCopyColumns = 7;  // Name to GUID; the player number stays out

} // namespace

std::string databaseExportName(std::string_view chosen) {
  std::string name(chosen);
  // ".db" is ASCII, so comparing the last three bytes compares the last three characters.
  bool hasExtension = name.size() >= kDatabaseExtension.size();
  for (std::size_t i = 0; hasExtension && i < kDatabaseExtension.size(); ++i) {
    const char c = name[name.size() - kDatabaseExtension.size() + i];
    hasExtension = std::tolower(static_cast<unsigned char>(c)) == kDatabaseExtension[i];
  }
  if (!hasExtension) name += kDatabaseExtension;
  return name;
}

std::string column(const std::vector<std::string> &row, std::size_t index) {
  return index < row.size() ? row[index] : std::string();
}

std::string playerRowText(const std::vector<std::string> &row) {
  std::string text;
  for (std::size_t i = 0; i < kPlayerCopyColumns; ++i) {
    if (i != 0) text += "\r\n";
    text += column(row, i);
  }
  return text;
}

std::string cleanAdminName(std::string_view name) {
  std::string clean;
  clean.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) continue;
    // C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    clean.push_back(name[i]);
  }
  return clean;
}

} // namespace korvane::app
