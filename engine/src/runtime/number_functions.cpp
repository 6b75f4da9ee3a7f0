// Standard functions over numbers: Int, SizeOf, Str, StrD, ValC, ValD and ValF.
#include <cmath>
#include <limits>
#include <string>

#include "runtime/handler_support.h"
#include "runtime/number_text.h"
#include "runtime/standard_functions.h"

namespace orvitex::runtime {
namespace {

// Truncation toward zero; NaN and values outside the 32-bit range give INT32_MIN, as the engine's other
// conversions do.
std::int32_t truncateToInt32(double x) {
    // The test is written negated so that NaN, which fails every comparison, falls into the
    // INT32_MIN branch. The bounds lie one beyond the range, so -2147483648.7 truncates to
    // INT32_MIN and 2147483647.9 to INT32_MAX, while 2147483648.0 is rejected.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// Storage size in bytes of a value type; 0 for codes that are no value type.
std::int32_t typeSize(std::int32_t type) {
    // An unknown code gives 0 instead of an error, so SizeOf never fails on an integer argument.
    switch (type) {
        case VtByte: return 1;
        case VtWord:
        case VtCharacter: return 2;
        case VtLong:
        case VtInteger:
        case VtFloat:
        case VtString: return 4;
        case VtCurrency:
        case VtDouble: return 8;
        case VtVariant: return 10;
        default: return 0;
    }
}

}  // namespace

std::int32_t runtimeInt(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    const ValueRecord* x = &arguments[0];
    const std::int32_t type = recordType(x);
    std::int32_t value = 0;
    // Integer kinds are read directly, with no conversion and no range check.
    if (isIntegerKind(type)) {
        value = recordInt(x);
    } else if (type == VtCurrency) {
        // The 64-bit division already truncates toward zero, so truncateToInt32 only maps
        // quotients outside the 32-bit range to INT32_MIN.
        value = truncateToInt32(static_cast<double>(recordInt64(x) / kCurrencyScale));
    } else if (type == VtFloat) {
        value = truncateToInt32(recordFloat(x));
    } else if (type == VtDouble) {
        value = truncateToInt32(recordDouble(x));
    } else {
        // A string is rejected, not parsed; text is read by Val, ValC, ValD and ValF.
        return ErrWrongKind;
    }
    setIntegerResult(result, value);
    return 0;
}

std::int32_t runtimeSizeOf(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                           ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    // The argument is a type code, not a value whose size is measured. typeSize maps that code.
    if (!isIntegerKind(recordType(&arguments[0]))) return ErrWrongKind;
    setIntegerResult(result, typeSize(recordInt(&arguments[0])));
    return 0;
}

std::int32_t runtimeStr(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    const ValueRecord* x = &arguments[0];
    const std::int32_t type = recordType(x);
    if (isIntegerKind(type)) {
        // std::to_string gives ASCII digits and "-", which are widened one unit at a time into
        // UTF-16.
        const std::string digits = std::to_string(recordInt(x));
        return setStringResult(result, std::u16string(digits.begin(), digits.end()));
    }
    if (type == VtCurrency) return setStringResult(result, currencyToText(recordInt64(x)));
    // A float is widened to double and written by the same doubleToText as a double.
    if (type == VtFloat) return setStringResult(result, doubleToText(recordFloat(x)));
    if (type == VtDouble) return setStringResult(result, doubleToText(recordDouble(x)));
    return ErrWrongKind;
}

std::int32_t runtimeStrD(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 2); rc != 0) return rc;
    std::int32_t decimals = 0;
    // The decimals are read and converted in place first. Negative counts fail here, and large
    // ones are clamped later by fixedText.
    if (std::int32_t rc = integerArgument(&arguments[1], decimals); rc != 0) return rc;
    if (decimals < 0) return ErrInvalidValue;
    ValueRecord* x = &arguments[0];
    const std::int32_t type = recordType(x);
    // A type whose code lies between VtByte and VtFloat is converted in place to double, so the
    // caller's first argument changes type. Any other type except VtDouble fails.
    if (type >= VtByte && type <= VtFloat) {
        if (std::int32_t rc = changeType(x, VtDouble); rc != 0) return rc;
    } else if (type != VtDouble) {
        return ErrWrongKind;
    }
    return setStringResult(result, fixedText(recordDouble(x), decimals));
}

std::int32_t runtimeValC(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    // Empty text, including the null string, gives 0 without calling textToCurrency.
    setCurrencyResult(result, text.empty() ? 0 : textToCurrency(text));
    return 0;
}

std::int32_t runtimeValD(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    // scanDouble never fails: text with no number gives 0.0.
    setDoubleResult(result, scanDouble(text));
    return 0;
}

std::int32_t runtimeValF(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    // scanFloat reads the text straight to float through strtof_l, so the value is rounded once
    // rather than through a double.
    setFloatResult(result, scanFloat(text));
    return 0;
}

}  // namespace orvitex::runtime
