// Decimal integers as the configuration files hold them.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::config {

// Parses optional blanks (space, tab), an optional sign and decimal digits, stopping at the first
// other character. Text that does not start that way reads as 0. Values beyond the 32-bit range
// saturate at INT32_MIN / INT32_MAX.
int32_t parseLeadingInteger(std::string_view text);

// a - b, saturated to the 32-bit range.
int32_t saturatingSubtract(int32_t a, int32_t b);

} // namespace korvane::config
