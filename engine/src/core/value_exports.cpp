// The exported value functions: change type, clear, copy, eight getters and nine setters.
#include <cstring>

#include "core/engine_string.h"
#include "core/export_guard.h"
#include "core/value.h"

using namespace orvitex;

namespace {

// Clears first when asked (keeping the type), then stores the type; the caller writes the bytes it uses.
std::int32_t prepareSet(ValueRecord* r, std::int32_t type, std::int32_t clear) {
    // releaseValue keeps the type because it is overwritten next anyway. Without clear, any string
    // the record held is overwritten without being freed.
    if (!r) return ErrInvalidArgument;
    if (clear) releaseValue(r, true);
    setRecordType(r, type);
    return 0;
}

// Shared by the five integer setters: the full 32-bit number is stored whatever the kind, with no
// range check, so setting a byte to 300 stores 300.
std::int32_t setInt(ValueRecord* r, std::int32_t type, std::int32_t number, std::int32_t clear) {
    return guardedCall([&] {
        if (std::int32_t rc = prepareSet(r, type, clear); rc != 0) return rc;
        setRecordInt(r, number);
        return 0;
    });
}

}  // namespace

extern "C" {

ORVITEX_API int32_t Orvitex_VarChangeType(ValueRecord* record, int32_t type) {
    return guardedCall([&] { return changeType(record, type); });
}

// A nonzero keepType zeroes the value but leaves the type, as prepareSet does before a store.
ORVITEX_API int32_t Orvitex_VarClear(ValueRecord* record, int32_t keepType) {
    return guardedCall([&]() -> std::int32_t {
        if (!record) return ErrInvalidArgument;
        releaseValue(record, keepType != 0);
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_VarCopy(ValueRecord* destination, const ValueRecord* source, int32_t clear) {
    return guardedCall([&] { return copyValue(destination, source, clear != 0); });
}

// The getters check only for null, which gives 0. None checks the type, and each integer getter
// reads the low four value bytes as an int32.
ORVITEX_API int32_t Orvitex_VarGetByte(const ValueRecord* record) { return record ? recordInt(record) : 0; }
ORVITEX_API int32_t Orvitex_VarGetWord(const ValueRecord* record) { return record ? recordInt(record) : 0; }
ORVITEX_API int32_t Orvitex_VarGetCharacter(const ValueRecord* record) { return record ? recordInt(record) : 0; }
ORVITEX_API int32_t Orvitex_VarGetLong(const ValueRecord* record) { return record ? recordInt(record) : 0; }
ORVITEX_API int32_t Orvitex_VarGetInteger(const ValueRecord* record) { return record ? recordInt(record) : 0; }
// The raw scaled amount: 1.5 is returned as 15000.
ORVITEX_API int64_t Orvitex_VarGetCurrency(const ValueRecord* record) { return record ? recordInt64(record) : 0; }
ORVITEX_API float Orvitex_VarGetFloat(const ValueRecord* record) { return record ? recordFloat(record) : 0.0f; }
ORVITEX_API double Orvitex_VarGetDouble(const ValueRecord* record) { return record ? recordDouble(record) : 0.0; }

ORVITEX_API int32_t Orvitex_VarSetByte(ValueRecord* record, int32_t number, int32_t clear) {
    return setInt(record, VtByte, number, clear);
}
ORVITEX_API int32_t Orvitex_VarSetWord(ValueRecord* record, int32_t number, int32_t clear) {
    return setInt(record, VtWord, number, clear);
}
ORVITEX_API int32_t Orvitex_VarSetCharacter(ValueRecord* record, int32_t number, int32_t clear) {
    return setInt(record, VtCharacter, number, clear);
}
ORVITEX_API int32_t Orvitex_VarSetLong(ValueRecord* record, int32_t number, int32_t clear) {
    return setInt(record, VtLong, number, clear);
}
ORVITEX_API int32_t Orvitex_VarSetInteger(ValueRecord* record, int32_t number, int32_t clear) {
    return setInt(record, VtInteger, number, clear);
}

ORVITEX_API int32_t Orvitex_VarSetCurrency(ValueRecord* record, uint32_t low, int32_t high, int32_t clear) {
    return guardedCall([&] {
        if (std::int32_t rc = prepareSet(record, VtCurrency, clear); rc != 0) return rc;
        // The halves join as two's complement: high 0 and low 10000 give 1.0000; high -1 and low
        // 0xFFFFD8F0 give -10000, that is -1.0000.
        std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
        setRecordInt64(record, static_cast<std::int64_t>(v));
        return 0;
    });
}

// The float setter writes four bytes; unless clear is set, the upper four keep their old contents.
ORVITEX_API int32_t Orvitex_VarSetFloat(ValueRecord* record, float number, int32_t clear) {
    return guardedCall([&] {
        if (std::int32_t rc = prepareSet(record, VtFloat, clear); rc != 0) return rc;
        setRecordFloat(record, number);
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_VarSetDouble(ValueRecord* record, double number, int32_t clear) {
    return guardedCall([&] {
        if (std::int32_t rc = prepareSet(record, VtDouble, clear); rc != 0) return rc;
        setRecordDouble(record, number);
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_VarSetString(ValueRecord* record, const char16_t* text, int32_t clear) {
    return guardedCall([&]() -> std::int32_t {
        if (!record) return ErrInvalidArgument;
        // Copied before the old value is cleared: the text may lie inside the record's own string.
        EngineString s = allocSysString(text);  // null text: the empty text (a null string)
        // Its result can be ignored: record was already checked for null, which is prepareSet's
        // only failure.
        prepareSet(record, VtString, clear);
        setRecordString(record, s);
        // ErrOutOfMemory comes only when a text was given but no string came back; the record is
        // then a string record holding null.
        return (text && !s) ? ErrOutOfMemory : 0;
    });
}

}  // extern "C"
