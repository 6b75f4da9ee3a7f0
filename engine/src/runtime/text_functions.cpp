// Standard functions over texts: Asc, Len, Val, Chr, Lcase, Ucase, Trim, Left, Right, Mid and Space.
#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "core/engine_string.h"
#include "runtime/case_mapping.h"
#include "runtime/handler_support.h"
#include "runtime/number_text.h"
#include "runtime/standard_functions.h"

namespace orvitex::runtime {

namespace {

// The text as the string result replaces result's value: in the block of a string result already holds
// (or else spare's) when it fits, else in a new string. An empty text is the null string. False when
// memory runs out, result then unchanged. text may lie in result's own string.
bool replaceStringResult(ValueRecord* result, std::u16string_view text, char16_t** spare) {
    // old is the string pointer only when result holds a string.
    char16_t* old = recordType(result) == VtString ? recordString(result) : nullptr;
    // own means result holds a non-null string that is its engine string. Only that block may be
    // reused in place.
    const bool own = old != nullptr && recordEngineString(result) == old;
    // For empty text the value is released, and the type set below makes result the null string.
    if (text.empty()) {
        releaseValue(result);
    } else if (own || (spare != nullptr && *spare != nullptr && old == nullptr)) {
        // std::exchange clears *spare, so the block never has two owners.
        char16_t* block = own ? old : std::exchange(*spare, nullptr);
        EngineString s = replaceSysString(block, text.data(), std::int32_t(text.size()));
        if (s == nullptr) {
            // On failure a block taken from spare goes back to *spare; an own block stays
            // untouched in result.
            if (!own) *spare = block;
            return false;
        }
        if (!own) setRecordType(result, VtEmpty);  // no string there to release
        setRecordString(result, s);
    } else {
        // The copy is made before releaseValue because text may point into result's own string.
        // Releasing first would leave text dangling.
        EngineString s = allocSysStringCopy(text.data(), std::int32_t(text.size()));
        if (s == nullptr) return false;
        releaseValue(result);
        setRecordString(result, s);
    }
    setRecordType(result, VtString);
    return true;
}

// An integer result in place of result's value; a string there goes to spare when given.
void replaceByInteger(ValueRecord* result, std::int32_t value, char16_t** spare) {
    // The replaced string moves into *spare and the block already there is freed, so spare holds
    // at most one block.
    if (spare != nullptr && recordType(result) == VtString && recordEngineString(result) != nullptr) {
        freeSysString(std::exchange(*spare, recordString(result)));
    } else if (recordType(result) == VtString) {
        releaseValue(result);
    }
    // The whole value area is cleared so no bytes of the old value remain beside the 32-bit
    // integer.
    std::memset(result->value, 0, sizeof result->value);
    setRecordInt(result, value);
    setRecordType(result, VtInteger);
}

}  // namespace

std::int32_t textFunctionResult(std::uint32_t id, std::u16string_view text, std::int32_t first, std::int32_t second,
                                ValueRecord* result, char16_t** spare) {
    switch (id) {
        case IdAsc: case IdLen: case IdVal: {
            // Asc gives the first UTF-16 unit, or 0 for empty text. Len counts units. Val goes
            // through scanInteger, so "$10" gives 16.
            const std::int32_t value = id == IdAsc   ? (text.empty() ? 0 : text.front())
                                       : id == IdLen ? static_cast<std::int32_t>(text.size())
                                                     : scanInteger(text);
            replaceByInteger(result, value, spare);
            return 0;
        }
        case IdLeft: case IdRight: {
            if (first < 0) return ErrInvalidValue;
            // The count is clamped to the length: Left("abc", 5) gives "abc", and Right("abcdef",
            // 2) takes substr(4) and gives "ef".
            const std::size_t take = std::min<std::size_t>(std::size_t(first), text.size());
            return replaceStringResult(result, id == IdLeft ? text.substr(0, take) : text.substr(text.size() - take), spare)
                       ? 0 : ErrOutOfMemory;
        }
        case IdMid: {
            if (first < 0 || second < -1) return ErrInvalidValue;
            // Start 0 acts like 1. Mid("abcdef", 2, 3) starts at index 1 and gives "bcd", and a
            // length of -1 gives "bcdef". A start past the end, or a length beyond it, is cut
            // short by the substr limits, possibly to the empty text.
            const std::size_t from = first == 0 ? 0 : std::size_t(first) - 1;
            std::u16string_view part;
            if (from < text.size()) part = second == -1 ? text.substr(from) : text.substr(from, std::size_t(second));
            return replaceStringResult(result, part, spare) ? 0 : ErrOutOfMemory;
        }
        case IdTrim: return replaceStringResult(result, trimBlanks(text), spare) ? 0 : ErrOutOfMemory;
        case IdLcase: case IdUcase: {
            // The text is first copied into result, then case-mapped in result's block. The span
            // has text.size() units because that is the new string's length, and zero for empty
            // text.
            if (!replaceStringResult(result, text, spare)) return ErrOutOfMemory;
            const std::span<char16_t> units(recordString(result), text.size());
            if (id == IdUcase)
                toUpperUnits(units);
            else
                toLowerUnits(units);
            return 0;
        }
        // An unknown id leaves result untouched.
        default: return ErrUnknownFunction;
    }
}

std::int32_t runtimeAscLenVal(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    // No spare is passed, so a string that result held is freed rather than kept.
    return textFunctionResult(std::uint32_t(id), text, 0, 0, result);
}

std::int32_t runtimeChr(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::int32_t code = 0;
    if (std::int32_t rc = integerArgument(&arguments[0], code); rc != 0) return rc;
    // Only the low 16 bits are used: Chr(65601) equals Chr(65). Code 0 gives the null string, not
    // a one-unit string holding 0.
    const char16_t unit = static_cast<char16_t>(static_cast<std::uint32_t>(code) & 0xFFFFu);
    return setStringResult(result, unit == 0 ? std::u16string_view() : std::u16string_view(&unit, 1));
}

std::int32_t runtimeCaseTrim(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    return textFunctionResult(std::uint32_t(id), text, 0, 0, result);
}

std::int32_t runtimeLeftRight(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 2); rc != 0) return rc;
    std::int32_t n = 0;
    if (std::int32_t rc = integerArgument(&arguments[1], n); rc != 0) return rc;
    // The integer is checked before the text, so a bad count wins over a wrong text kind.
    if (n < 0) return ErrInvalidValue;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    return textFunctionResult(std::uint32_t(id), text, n, 0, result);
}

std::int32_t runtimeMid(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 3); rc != 0) return rc;
    std::int32_t start = 0, length = 0;
    if (std::int32_t rc = integerArgument(&arguments[1], start); rc != 0) return rc;
    if (start < 0) return ErrInvalidValue;
    if (std::int32_t rc = integerArgument(&arguments[2], length); rc != 0) return rc;
    // A length of -1 means the rest of the text.
    if (length < -1) return ErrInvalidValue;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    return textFunctionResult(IdMid, text, start, length, result);
}

std::int32_t runtimeSpace(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                          ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::int32_t n = 0;
    if (std::int32_t rc = integerArgument(&arguments[0], n); rc != 0) return rc;
    if (n < 0) return ErrInvalidValue;
    // Space(0) is the null string, with nothing allocated.
    if (n == 0) return setStringResult(result, {});
    // The result is released only after the allocation succeeds, so on ErrOutOfMemory it keeps its
    // old value.
    EngineString s = allocSysStringLen(n);
    if (s == nullptr) return ErrOutOfMemory;
    std::fill_n(s, n, u' ');
    releaseValue(result);
    setRecordString(result, s);
    setRecordType(result, VtString);
    return 0;
}

}  // namespace orvitex::runtime
