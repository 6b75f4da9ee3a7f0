// Argument reading and result storing shared by the standard handlers.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"
#include "orvitex.h"

namespace orvitex::runtime {

// 0 when the call has at least `needed` arguments and a result record, else ErrArgumentCount.
std::int32_t checkCall(std::int32_t count, const ValueRecord* arguments, const ValueRecord* result,
                       std::int32_t needed);

// A numeric argument (types 1-8) converted to integer in place; ErrWrongKind for other types.
std::int32_t integerArgument(ValueRecord* argument, std::int32_t& value);

// The text of a string argument (a null string is the empty text); false when it is not a string.
bool stringArgument(const ValueRecord* argument, std::u16string_view& text);

// Setters of a result: the old value is released first. An empty text is stored as the null string.
std::int32_t setStringResult(ValueRecord* result, std::u16string_view text);
void setIntegerResult(ValueRecord* result, std::int32_t value);
void setCurrencyResult(ValueRecord* result, std::int64_t scaled);
void setFloatResult(ValueRecord* result, float value);
void setDoubleResult(ValueRecord* result, double value);

}  // namespace orvitex::runtime
