// Local date patterns.
#include "lists/local_date.h"

#include <cstdio>

namespace korvane::lists {

std::string formatLocalDate(std::time_t time, std::string_view pattern) {
  std::tm tm{};
  // If localtime_r fails, the result is "" rather than a partial text.
  if (localtime_r(&time, &tm) == nullptr) return {};
  struct Token { std::string_view name; int value; int width; };
  // "%yyyy" comes before "%yy" so that the longer token wins where both match.
  const Token tokens[] = {
      {"%yyyy", tm.tm_year + 1900, 4}, {"%yy", (tm.tm_year + 1900) % 100, 2},
      {"%mm", tm.tm_mon + 1, 2},       {"%dd", tm.tm_mday, 2},
      {"%hh", tm.tm_hour, 2},          {"%ii", tm.tm_min, 2},
      {"%ss", tm.tm_sec, 2},
  };
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    bool matched = false;
    for (const Token &token : tokens) {
      if (pattern.substr(i, token.name.size()) != token.name) continue;
      char digits[16];
      // Each value is zero-padded to the token's width: "%hh:%ii" at 9:05 gives "09:05".
      std::snprintf(digits, sizeof digits, "%0*d", token.width, token.value);
      out += digits;
      i += token.name.size();
      matched = true;
      break;
    }
    // Text that matches no token, a lone "%" included, is copied one byte at a time.
    if (!matched) out += pattern[i++];
  }
  return out;
}

} // namespace korvane::lists
