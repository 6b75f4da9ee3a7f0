// Argument reading and result storing shared by the standard handlers.
#include "runtime/handler_support.h"

#include "core/engine_string.h"

namespace orvitex::runtime {

std::int32_t checkCall(std::int32_t count, const ValueRecord* arguments, const ValueRecord* result,
                       std::int32_t needed) {
    // A null argument pointer fails only when at least one argument is needed, so a call needing
    // none may pass null. A null result always fails.
    if (count < needed || (needed > 0 && arguments == nullptr) || result == nullptr) return ErrArgumentCount;
    return 0;
}

std::int32_t integerArgument(ValueRecord* argument, std::int32_t& value) {
    // The type is checked before changeType, so strings are never converted. The argument record
    // is converted in place, and the caller sees it as an integer afterwards.
    if (!isNumericType(recordType(argument))) return ErrWrongKind;
    if (std::int32_t rc = changeType(argument, VtInteger); rc != 0) return rc;
    value = recordInt(argument);
    return 0;
}

bool stringArgument(const ValueRecord* argument, std::u16string_view& text) {
    if (recordType(argument) != VtString) return false;
    // The view points into the record's string and is only good while the record keeps that
    // string.
    text = sysStringView(recordEngineString(argument));
    return true;
}

std::int32_t setStringResult(ValueRecord* result, std::u16string_view text) {
    // The old value is released before the allocation, so after ErrOutOfMemory it is already gone.
    releaseValue(result);
    EngineString s = nullptr;
    if (!text.empty()) {
        s = allocSysStringCopy(text.data(), static_cast<std::int32_t>(text.size()));
        if (s == nullptr) return ErrOutOfMemory;
    }
    setRecordString(result, s);
    setRecordType(result, VtString);
    return 0;
}

void setIntegerResult(ValueRecord* result, std::int32_t value) {
    releaseValue(result);
    setRecordInt(result, value);
    setRecordType(result, VtInteger);
}

// scaled is the currency value already multiplied by the currency scale; it is stored as is in 64
// bits.
void setCurrencyResult(ValueRecord* result, std::int64_t scaled) {
    releaseValue(result);
    setRecordInt64(result, scaled);
    setRecordType(result, VtCurrency);
}

void setFloatResult(ValueRecord* result, float value) {
    releaseValue(result);
    setRecordFloat(result, value);
    setRecordType(result, VtFloat);
}

void setDoubleResult(ValueRecord* result, double value) {
    releaseValue(result);
    setRecordDouble(result, value);
    setRecordType(result, VtDouble);
}

}  // namespace orvitex::runtime
