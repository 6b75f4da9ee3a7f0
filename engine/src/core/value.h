// Value records: access to their fields, conversions, arithmetic, comparison, truth, logic, negation,
// number parsing and currency helpers shared by the virtual machine and the compiler's constant folding.
// All results are 0 or a negative result code; nothing keeps state between calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/arena.h"
#include "orvitex.h"

namespace orvitex {

// Operation codes select the operation (they are the instruction codes of the virtual machine).
enum ArithmeticOp : std::int32_t { OpAdd = 90, OpSub = 91, OpMul = 92, OpDiv = 93, OpDivR = 94 };
enum CompareOp : std::int32_t {
    OpEqual = 110,
    OpLess = 111,
    OpLessEqual = 112,
    OpGreaterEqual = 113,
    OpGreater = 114,
    OpNotEqual = 115
};
enum LogicOp : std::int32_t { OpAnd = 130, OpOr = 131, OpXor = 132 };

// Currency values are the amount x 10000.
constexpr std::int64_t kCurrencyScale = 10000;

// ---- raw field access (the record is packed: always through memcpy) ----

inline std::int16_t recordType(const ValueRecord* r) {
    std::int16_t t;
    std::memcpy(&t, &r->type, sizeof t);
    return t;
}
inline void setRecordType(ValueRecord* r, std::int32_t t) {
    std::int16_t v = static_cast<std::int16_t>(t);
    std::memcpy(&r->type, &v, sizeof v);
}
inline std::int32_t recordInt(const ValueRecord* r) {
    std::int32_t v;
    std::memcpy(&v, r->value, sizeof v);
    return v;
}
inline void setRecordInt(ValueRecord* r, std::int32_t v) { std::memcpy(r->value, &v, sizeof v); }
inline std::int64_t recordInt64(const ValueRecord* r) {
    std::int64_t v;
    std::memcpy(&v, r->value, sizeof v);
    return v;
}
inline void setRecordInt64(ValueRecord* r, std::int64_t v) { std::memcpy(r->value, &v, sizeof v); }
inline float recordFloat(const ValueRecord* r) {
    float v;
    std::memcpy(&v, r->value, sizeof v);
    return v;
}
inline void setRecordFloat(ValueRecord* r, float v) { std::memcpy(r->value, &v, sizeof v); }
inline double recordDouble(const ValueRecord* r) {
    double v;
    std::memcpy(&v, r->value, sizeof v);
    return v;
}
inline void setRecordDouble(ValueRecord* r, double v) { std::memcpy(r->value, &v, sizeof v); }
// String pointer: stored zero-extended in the 8 value bytes.
inline char16_t* recordString(const ValueRecord* r) {
    std::uint64_t v;
    std::memcpy(&v, r->value, sizeof v);
    return reinterpret_cast<char16_t*>(static_cast<std::uintptr_t>(v));
}
inline void setRecordString(ValueRecord* r, const char16_t* s) {
    std::uint64_t v = reinterpret_cast<std::uintptr_t>(s);
    std::memcpy(r->value, &v, sizeof v);
}

// The string of a string record when it points into the arena; null otherwise (null, or not an engine string).
inline const char16_t* recordEngineString(const ValueRecord* r) {
    const char16_t* s = recordString(r);
    if (!s || !inArena(reinterpret_cast<const std::uint8_t*>(s) - 4, 6)) return nullptr;
    return s;
}

inline bool isIntegerKind(std::int32_t type) { return type >= VtByte && type <= VtInteger; }
inline bool isNumericType(std::int32_t type) { return type >= VtByte && type <= VtDouble; }

// Frees a string value, zeroes the value bytes and empties the type unless keepType.
void releaseValue(ValueRecord* r, bool keepType = false);

// ---- conversions, arithmetic, comparison ----

// In-place conversion (the export's semantics without the export guard).
std::int32_t changeType(ValueRecord* r, std::int32_t target);
// Copy with string duplication; see Orvitex_VarCopy.
std::int32_t copyValue(ValueRecord* destination, const ValueRecord* source, bool clear);

// Brings two numeric records to a common class; returns 5, 6, 7 or 8, or a negative code.
std::int32_t promoteOperands(ValueRecord* first, ValueRecord* second);
// Result in first; operation 90-94.
std::int32_t valueArithmetic(ValueRecord* first, ValueRecord* second, std::int32_t operation);
// 0 or 1 as an integer in first; operation 110-115. Numbers only (strings are the VM's own rule).
std::int32_t valueCompare(ValueRecord* first, ValueRecord* second, std::int32_t operation);
std::int32_t valueIsTrue(const ValueRecord* r);
std::int32_t valueLogic(ValueRecord* first, ValueRecord* second, std::int32_t operation);
std::int32_t valueNegate(ValueRecord* r);

// Signed 32-bit division that never traps: INT_MIN / -1 gives INT_MIN, remainder 0. The divisor is non-zero.
std::int32_t int32Divide(std::int32_t a, std::int32_t b);
std::int32_t int32Remainder(std::int32_t a, std::int32_t b);

// ---- parsing ----

// A number literal of the language: integer, currency (up to four significant decimals) or double.
std::int32_t literalToValue(ValueRecord* r, const char16_t* text);
std::int32_t parseUInt32(std::u16string_view text, std::int32_t& value);
std::int32_t parseInt32(std::u16string_view text, std::int32_t& value);
std::int32_t parseUInt64(std::u16string_view text, std::int64_t& value);
std::int32_t parseDecimal(std::u16string_view text, double& value, std::int64_t& scale);
std::int32_t parseReal(std::u16string_view text, double& value);
std::int32_t checkIdentifier(std::u16string_view text);

// ---- currency ----

std::int64_t currencyMultiply(std::int64_t a, std::int64_t b);
// 0 for b = 0.
std::int64_t currencyDivide(std::int64_t a, std::int64_t b);
std::u16string currencyToText(std::int64_t v);
std::int64_t textToCurrency(std::u16string_view text);

// Fixed notation with ten decimals, "C" rules; NaN, +Infinity, -Infinity; negative zero prints as zero.
std::u16string doubleToText(double v);

// Rounding to integers, halves to even; out-of-range values give INT32_MIN / INT64_MIN. The 64-bit form
// takes an extended-precision value so a scaled product is rounded once.
std::int32_t roundToInt32(double v);
std::int64_t roundToInt64(long double v);

}  // namespace orvitex
