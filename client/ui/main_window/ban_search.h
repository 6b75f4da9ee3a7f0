// The ban list's "Find Next" and the cutting of texts at code-point limits. Pure functions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvane::ui {

struct BanSearchResult {
  enum class Outcome { Found, NotFound, NoColumn };
  Outcome outcome = Outcome::NotFound;
  int row = -1; // the row to select when found
  friend bool operator==(const BanSearchResult &, const BanSearchResult &) = default;
};

// The next row after `selectedRow` (-1: none) whose cell in `column` (0 GUID/IP, 1 Banned until,
// 2 Reason; -1 for "Search in") contains `needle` without regard to case, wrapping round once to
// the start of the list, the selected row included. Column -1 finds nothing at once.
BanSearchResult findInBanList(int rowCount, const std::function<std::string(int row, int column)> &cell,
                              int selectedRow, int column, std::string_view needle);

// The first `maxCodePoints` code points of a UTF-8 text, never splitting a sequence.
std::string cutCodePoints(std::string_view utf8, std::size_t maxCodePoints);

} // namespace korvane::ui
