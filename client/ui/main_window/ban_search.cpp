// The ban list's "Find Next" and cutting texts at code points.
#include "main_window/ban_search.h"

#include <glib.h>

#include <memory>

namespace korvane::ui {
namespace {

// Unicode case folding, independent of the process locale.
std::string folded(std::string_view utf8) {
  // g_utf8_casefold returns a new string that the unique_ptr frees with g_free. Passing the size
  // means the view need not end in NUL. When the call gives null, the text is compared unfolded.
  std::unique_ptr<gchar, decltype(&g_free)> out(g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size())), g_free);
  return out ? std::string(out.get()) : std::string(utf8);
}

} // namespace

BanSearchResult findInBanList(int rowCount, const std::function<std::string(int row, int column)> &cell,
                              int selectedRow, int column, std::string_view needle) {
  if (column < 0) return {BanSearchResult::Outcome::NoColumn, -1};
  const std::string wanted = folded(needle);
  // An empty needle is found in every cell, because find of an empty string returns 0, so it picks
  // the next row.
  const auto matches = [&](int row) { return folded(cell(row, column)).find(wanted) != std::string::npos; };
  // With selectedRow -1 this pass starts at row 0, and the second pass then checks every row
  // again.
  for (int row = selectedRow + 1; row < rowCount; ++row) {
    if (matches(row)) return {BanSearchResult::Outcome::Found, row};
  }
  // The wrap pass checks the selected row last of all. For example, with 5 rows, row 3 selected
  // and only row 1 matching, the first pass checks row 4 and this pass returns row 1.
  for (int row = 0; row < rowCount; ++row) {
    if (matches(row)) return {BanSearchResult::Outcome::Found, row};
  }
  return {BanSearchResult::Outcome::NotFound, -1};
}

std::string cutCodePoints(std::string_view utf8, std::size_t maxCodePoints) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) continue; // continuation byte
    // The cut falls before the lead byte of code point maxCodePoints + 1. For example, "aéb" with
    // a limit of 2 is cut at byte 3 and keeps "aé" whole.
    if (count == maxCodePoints) return std::string(utf8.substr(0, i));
    ++count;
  }
  return std::string(utf8);
}

} // namespace korvane::ui
