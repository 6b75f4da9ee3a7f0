// Listing text for constants the compiler pushes: the push line that EmitPushConstant writes and the
// number texts it uses.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/compiler_types.h"
#include "orvitex.h"

namespace orvitex {

// The shortest digits that read back to the same double, in fixed notation with a "." (10 gives "10.",
// 1e300 a 1 and 300 zeros). NaN and infinities give texts that no number parser accepts.
std::u16string formatReal(double value);

// The push line for a numeric constant and the class it pushes: "!pushint" decoded, the other two as
// text. With narrow, an integer-valued number in the 32-bit range becomes "!pushint", an exact amount of 1/10000 units "!pushcur", anything else
// "!pushreal"; without it, floats and doubles always give "!pushreal" and currency "!pushcur". Other types
// give an empty line and class 0.
std::int32_t formatPushConstant(const ValueRecord& constant, bool narrow, ListingLine& line);
// The same as text.
std::int32_t formatPushConstant(const ValueRecord& constant, bool narrow, std::u16string& text);

std::u16string decimalText(std::int64_t value);

}  // namespace orvitex
