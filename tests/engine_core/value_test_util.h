// Builders and readers of value records for the engine core tests.
#pragma once

#include <cstring>
#include <string>

#include "core/engine_string.h"
#include "core/value.h"
#include "orvitex.h"

namespace orvitex::test {

// Every byte is zero-filled, so the fields a builder leaves unset, and the type, read as zero.
inline ValueRecord empty() {
    ValueRecord r;
    std::memset(&r, 0, sizeof r);
    return r;
}
// The payload is written before the type. Passing another code, such as VtByte, keeps the same
// 32-bit payload under that type.
inline ValueRecord intOf(std::int32_t v, std::int32_t type = VtInteger) {
    ValueRecord r = empty();
    setRecordInt(&r, v);
    setRecordType(&r, type);
    return r;
}
inline ValueRecord currencyOf(std::int64_t scaled) {
    ValueRecord r = empty();
    setRecordInt64(&r, scaled);
    setRecordType(&r, VtCurrency);
    return r;
}
inline ValueRecord floatOf(float v) {
    ValueRecord r = empty();
    setRecordFloat(&r, v);
    setRecordType(&r, VtFloat);
    return r;
}
inline ValueRecord doubleOf(double v) {
    ValueRecord r = empty();
    setRecordDouble(&r, v);
    setRecordType(&r, VtDouble);
    return r;
}
// A string record owning a new engine string (null text gives a null string).
inline ValueRecord stringOf(const char16_t* text) {
    // The record owns the string from allocSysString, and callers free it with releaseValue.
    ValueRecord r = empty();
    setRecordString(&r, allocSysString(text));
    setRecordType(&r, VtString);
    return r;
}
// Only a type code is set, with a zero payload, for results that start empty or for argument types
// with no payload.
inline ValueRecord typed(std::int32_t type) {
    ValueRecord r = empty();
    setRecordType(&r, type);
    return r;
}
// The text is copied into a std::u16string, so it outlives the record's string.
inline std::u16string textOf(const ValueRecord& r) { return std::u16string(sysStringView(recordString(&r))); }
inline std::string utf8Of(const ValueRecord& r) { return utf16ToUtf8(sysStringView(recordString(&r))); }

}  // namespace orvitex::test
