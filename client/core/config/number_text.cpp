// Saturating decimal parsing.
#include "config/number_text.h"

#include <limits>

namespace korvane::config {

// Skips spaces and tabs, reads one optional sign, then takes digits up to the first other
// character. For example, "  -2147483649x" gives magnitude 2147483649 and value -2147483649, which
// is below the range, so the result is INT32_MIN.
int32_t parseLeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // A sign with no digits after it leaves the magnitude at 0, so "-" and "+abc" both read as 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The magnitude stops growing once it passes the range, so it never overflows.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t saturatingSubtract(int32_t a, int32_t b) {
  // Widening both operands to 64 bits makes the difference exact before clamping: INT32_MIN - 1 is
  // -2147483649, which clamps to INT32_MIN.
  int64_t d = int64_t{a} - int64_t{b};
  if (d > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (d < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

} // namespace korvane::config
