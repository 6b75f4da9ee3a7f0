// Number texts of the standard run time, read and written the same way in every process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvitex::runtime {

// Decimals beyond this count are not written: enough for every digit of the smallest double.
inline constexpr std::int32_t kMaxFixedDecimals = 512;

// x in fixed notation with the given decimals (clamped to 0..kMaxFixedDecimals), "." as point, no point for
// 0 decimals; "NaN", "+Infinity", "-Infinity" for the special values; negative zero prints as zero.
std::u16string fixedText(double x, std::int32_t decimals);

// "+Infinity", "-Infinity" and "NaN" (whole text, any case); otherwise the longest prefix of white space,
// sign, digits, optional point and optional exponent, read as a C number; 0 when there is none.
double scanDouble(std::u16string_view text);
float scanFloat(std::u16string_view text);

// Blanks and tabs, a sign, then "$" hex, "%" binary or decimal digits, accumulated in 64 bits (wrapping);
// the low 32 bits, negated after "-". No digit gives 0.
std::int32_t scanInteger(std::u16string_view text);

}  // namespace orvitex::runtime
