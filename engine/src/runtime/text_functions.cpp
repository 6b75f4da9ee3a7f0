// Standard functions over texts: Asc, Len, Val, Chr, Lcase, Ucase, Trim, Left, Right, Mid and Space.
#include <algorithm>
#include <span>

#include "core/engine_string.h"
#include "runtime/case_mapping.h"
#include "runtime/handler_support.h"
#include "runtime/number_text.h"
#include "runtime/standard_functions.h"

namespace orvitex::runtime {

std::int32_t runtimeAscLenVal(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    std::int32_t value = 0;
    if (std::uint32_t(id) == IdAsc) {
        value = text.empty() ? 0 : text.front();
    } else if (std::uint32_t(id) == IdLen) {
        value = static_cast<std::int32_t>(text.size());
    } else {
        value = scanInteger(text);
    }
    setIntegerResult(result, value);
    return 0;
}

std::int32_t runtimeChr(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::int32_t code = 0;
    if (std::int32_t rc = integerArgument(&arguments[0], code); rc != 0) return rc;
    const char16_t unit = static_cast<char16_t>(static_cast<std::uint32_t>(code) & 0xFFFFu);
    return setStringResult(result, unit == 0 ? std::u16string_view() : std::u16string_view(&unit, 1));
}

std::int32_t runtimeCaseTrim(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    if (std::uint32_t(id) == IdTrim) return setStringResult(result, trimBlanks(text));
    if (std::int32_t rc = setStringResult(result, text); rc != 0) return rc;
    const std::span<char16_t> units(recordString(result), text.size());
    if (std::uint32_t(id) == IdUcase)
        toUpperUnits(units);
    else
        toLowerUnits(units);
    return 0;
}

std::int32_t runtimeLeftRight(ExecutionContext*, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 2); rc != 0) return rc;
    std::int32_t n = 0;
    if (std::int32_t rc = integerArgument(&arguments[1], n); rc != 0) return rc;
    if (n < 0) return ErrInvalidValue;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    const std::size_t take = std::min<std::size_t>(std::size_t(n), text.size());
    return setStringResult(result, std::uint32_t(id) == IdLeft ? text.substr(0, take)
                                                                : text.substr(text.size() - take));
}

std::int32_t runtimeMid(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 3); rc != 0) return rc;
    std::int32_t start = 0, length = 0;
    if (std::int32_t rc = integerArgument(&arguments[1], start); rc != 0) return rc;
    if (start < 0) return ErrInvalidValue;
    if (std::int32_t rc = integerArgument(&arguments[2], length); rc != 0) return rc;
    if (length < -1) return ErrInvalidValue;
    std::u16string_view text;
    if (!stringArgument(&arguments[0], text)) return ErrWrongKind;
    const std::size_t first = start == 0 ? 0 : std::size_t(start) - 1;
    if (first >= text.size()) return setStringResult(result, {});
    const std::u16string_view rest = text.substr(first);
    return setStringResult(result, length == -1 ? rest : rest.substr(0, std::size_t(length)));
}

std::int32_t runtimeSpace(ExecutionContext*, std::int32_t, std::int32_t count, ValueRecord* arguments,
                          ValueRecord* result) {
    if (std::int32_t rc = checkCall(count, arguments, result, 1); rc != 0) return rc;
    std::int32_t n = 0;
    if (std::int32_t rc = integerArgument(&arguments[0], n); rc != 0) return rc;
    if (n < 0) return ErrInvalidValue;
    if (n == 0) return setStringResult(result, {});
    EngineString s = allocSysStringLen(n);
    if (s == nullptr) return ErrOutOfMemory;
    std::fill_n(s, n, u' ');
    releaseValue(result);
    setRecordString(result, s);
    setRecordType(result, VtString);
    return 0;
}

}  // namespace orvitex::runtime
