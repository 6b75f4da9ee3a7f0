// "Find Next" over the ban list, and texts cut at code points.
#include "main_window/ban_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::ui {
namespace {

using Outcome = BanSearchResult::Outcome;

// Columns are key, expiry and reason; rows 0 and 3 both hold "cheat" in the reason column,
// ignoring case.
const std::vector<std::vector<std::string>> kBans = {
    {"0123456789abcdef0123456789abcdef", "perm", "Cheating"},
    {"fedcba9876543210fedcba9876543210", "2030-01-01", "Spawn killing"},
    {"203.0.113.5", "perm", "Ban evasion"},
    {"198.51.100.7", "perm", "Cheating again"},
};

// Adapts a table to findInBanList, which takes a row count and a cell getter by row and column.
BanSearchResult search(const std::vector<std::vector<std::string>> &rows, int selected, int column,
                       std::string_view needle) {
  return findInBanList(static_cast<int>(rows.size()), [&](int r, int c) { return rows[r][c]; }, selected, column,
                       needle);
}

// Traces: from row 0 the next "cheat" is row 3, skipping rows 1 and 2; from row 3 it wraps round
// to row 0; "PERM" in column 1 from row 0 finds row 2 because row 1 holds a date; column -1 gives
// NoColumn; a miss gives row -1.
TEST(FindInBanList, Cases) {
  struct Case {
    const char *name;
    int selected, column;
    const char *needle;
    BanSearchResult expected;
  } cases[] = {
      {"first match after no selection", -1, 2, "cheat", {Outcome::Found, 0}},
      {"next match after the selected row", 0, 2, "cheat", {Outcome::Found, 3}},
      {"wraps round to the start", 3, 2, "cheat", {Outcome::Found, 0}},
      {"only match is the selected row", 1, 2, "spawn", {Outcome::Found, 1}},
      {"case ignored", -1, 0, "FEDCBA", {Outcome::Found, 1}},
      {"other column", 0, 1, "PERM", {Outcome::Found, 2}},
      {"no match anywhere", 2, 2, "teamkill", {Outcome::NotFound, -1}},
      {"Search in: no column", -1, -1, "cheat", {Outcome::NoColumn, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search(kBans, c.selected, c.column, c.needle), c.expected);
  }
}

TEST(FindInBanList, EmptyListFindsNothing) {
  // With no rows the search reports NotFound and row -1, not NoColumn.
  EXPECT_EQ(search({}, -1, 0, "x"), (BanSearchResult{Outcome::NotFound, -1}));
}

TEST(FindInBanList, CaseIgnoredBeyondAscii) {
  const std::vector<std::vector<std::string>> rows = {{"x", "perm", "Beleidigung"}, {"y", "perm", "ÜBLES Verhalten"}};
  // Lower-case "übles" finds the upper-case "ÜBLES", so case folding is not limited to ASCII
  // letters.
  EXPECT_EQ(search(rows, -1, 2, "übles"), (BanSearchResult{Outcome::Found, 1}));
}

// The limit counts code points, not bytes: three four-byte emoji are 12 bytes, and a limit of 2
// keeps the first 8 bytes; 62 letters and "€" are 63 code points but 65 bytes.
TEST(CutCodePoints, LimitsAndMultibyteBoundaries) {
  struct Case {
    const char *name;
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {"short text kept", "Title", 63, "Title"},
      {"ASCII cut", std::string(70, 'a'), 63, std::string(63, 'a')},
      {"exactly at the limit", std::string(63, 'a'), 63, std::string(63, 'a')},
      // 62 ASCII characters and then "ä" (2 bytes) and "€" (3 bytes): the 63rd code point is "ä".
      {"two-byte sequence kept whole", std::string(62, 'a') + "ä€", 63, std::string(62, 'a') + "ä"},
      {"three-byte sequence not split", std::string(62, 'a') + "€ä", 63, std::string(62, 'a') + "€"},
      {"four-byte sequences", "😀😀😀", 2, "😀😀"},
      {"zero", "abc", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutCodePoints(c.text, c.max), c.expected);
  }
}

} // namespace
} // namespace korvane::ui
