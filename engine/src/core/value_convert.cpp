// Conversions between value types, copying and releasing values, and number texts.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"

namespace orvitex {
namespace {

std::u16string asciiToUtf16(const char* text, std::size_t n) {
    std::u16string out(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
}

std::u16string intToText(std::int32_t v) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return asciiToUtf16(buf, static_cast<std::size_t>(res.ptr - buf));
}

// A new engine string for text: null for the empty text. False when memory runs out.
bool makeString(std::u16string_view text, char16_t*& out) {
    // out is cleared first so every path leaves it defined; the empty text returns true with null,
    // so only a failed allocation returns false.
    out = nullptr;
    if (text.empty()) return true;
    out = allocSysStringCopy(text.data(), static_cast<std::int32_t>(text.size()));
    return out != nullptr;
}

// Duplicate of an engine string, keeping a zero-length string distinct from null.
bool duplicateString(const char16_t* s, char16_t*& out) {
    // A null source yields null and true; a zero-length source gets a fresh empty string, so a
    // copy never turns an empty text into a null one.
    out = nullptr;
    if (!s) return true;
    std::int32_t n = sysStringLength(s);
    out = n > 0 ? allocSysStringCopy(s, n) : allocSysString(u"");
    return out != nullptr;
}

}  // namespace

std::int32_t roundToInt32(double v) {
    if (std::isnan(v)) return std::numeric_limits<std::int32_t>::min();
    double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The range check is half-open because -2^63 fits in int64 while +2^63 does not.
std::int64_t roundToInt64(long double v) {
    if (std::isnan(v)) return std::numeric_limits<std::int64_t>::min();
    long double r = std::nearbyint(v);
    // 2^63 is exact as a long double; every integral value below it fits.
    if (r < -9223372036854775808.0L || r >= 9223372036854775808.0L) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Fixed format with precision 10 always prints ten decimals: 1.5 gives "1.5000000000". The largest
// double has 309 integer digits, so with sign, point and decimals the text stays under the
// 400-byte buffer.
std::u16string doubleToText(double v) {
    if (std::isnan(v)) return u"NaN";
    if (std::isinf(v)) return v > 0 ? u"+Infinity" : u"-Infinity";
    if (v == 0) v = 0;  // negative zero prints as zero
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 10);
    return asciiToUtf16(buf, static_cast<std::size_t>(res.ptr - buf));
}

// The string is freed before the value bytes are zeroed, since zeroing erases its pointer; a
// pointer outside the arena is not freed, only forgotten.
void releaseValue(ValueRecord* r, bool keepType) {
    if (recordType(r) == VtString) freeSysString(const_cast<char16_t*>(recordEngineString(r)));
    std::memset(r->value, 0, sizeof r->value);
    if (!keepType) setRecordType(r, VtEmpty);
}

// The early return for the same record matters when clear is set: releasing the destination first
// would free the very string about to be duplicated. The copy is staged in a local record and, for
// a string, only its pointer is replaced by the duplicate, so the two records never share a
// string.
std::int32_t copyValue(ValueRecord* destination, const ValueRecord* source, bool clear) {
    if (!destination || !source) return ErrInvalidArgument;
    if (destination == source) return 0;
    if (clear) releaseValue(destination);
    ValueRecord copy;
    std::memcpy(&copy, source, sizeof copy);
    if (recordType(source) == VtString) {
        char16_t* dup;
        bool ok = duplicateString(recordEngineString(source), dup);
        setRecordString(&copy, dup);
        std::memcpy(destination, &copy, sizeof copy);
        // On out-of-memory the destination still receives the source's type with a null string,
        // and then the error is returned.
        return ok ? 0 : ErrOutOfMemory;
    }
    std::memcpy(destination, &copy, sizeof copy);
    return 0;
}

std::int32_t changeType(ValueRecord* r, std::int32_t target) {
    if (!r) return ErrInvalidArgument;
    const std::int32_t from = recordType(r);
    if (target == from) return 0;
    if (target == VtEmpty) {
        releaseValue(r);
        return 0;
    }
    // Besides VtEmpty, only targets from VtByte through VtString are accepted; the record is
    // untouched when one is refused.
    if (target < VtByte || target > VtString) return ErrInvalidValueType;

    // The new value is built aside and stored only on success, so a failure leaves the record as it was.
    ValueRecord out;
    std::memcpy(&out, r, sizeof out);
    setRecordType(&out, target);
    const bool toInt = isIntegerKind(target);

    // An empty record becomes zero, 0.0 or a null string, depending on the target.
    if (from == VtEmpty) {
        std::memset(out.value, 0, sizeof out.value);
    } else if (isIntegerKind(from)) {
        const std::int32_t v = recordInt(r);
        if (toInt) {
            // only the type changes
        } else if (target == VtCurrency) {
            setRecordInt64(&out, static_cast<std::int64_t>(v) * kCurrencyScale);
        } else if (target == VtFloat) {
            setRecordFloat(&out, static_cast<float>(v));
        } else if (target == VtDouble) {
            setRecordDouble(&out, static_cast<double>(v));
        } else {
            char16_t* s;
            if (!makeString(intToText(v), s)) return ErrOutOfMemory;
            setRecordString(&out, s);
        }
    } else if (from == VtCurrency) {
        const std::int64_t v = recordInt64(r);
        if (toInt) {
            // floor((v + 5000) / 10000) without overflow: halves round up
            __int128 q = (static_cast<__int128>(v) + 5000);
            // Example: 25000 (2.5) gives q = 30000, so 3; -25000 (-2.5) gives q = -20000, so -2;
            // -15001 gives q = -10001, which truncates to -1 and floors to -2.
            __int128 f = q / kCurrencyScale;
            if (q % kCurrencyScale != 0 && q < 0) --f;
            std::memset(out.value, 0, sizeof out.value);
            // Only the low 32 bits of the quotient are kept, so an amount beyond the int32 range
            // wraps.
            setRecordInt(&out, static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(f))));
        } else if (target == VtFloat) {
            std::memset(out.value, 0, sizeof out.value);
            setRecordFloat(&out, static_cast<float>(static_cast<long double>(v) / kCurrencyScale));
        } else if (target == VtDouble) {
            setRecordDouble(&out, static_cast<double>(static_cast<long double>(v) / kCurrencyScale));
        } else {
            char16_t* s;
            if (!makeString(currencyToText(v), s)) return ErrOutOfMemory;
            setRecordString(&out, s);
        }
    } else if (from == VtFloat || from == VtDouble) {
        const double v = from == VtFloat ? static_cast<double>(recordFloat(r)) : recordDouble(r);
        // Zeroing all eight bytes first means a four-byte result leaves no stale high bytes from
        // the old value.
        std::memset(out.value, 0, sizeof out.value);
        if (toInt) {
            setRecordInt(&out, roundToInt32(v));
        } else if (target == VtCurrency) {
            // Rounded straight from the extended-precision product: narrowing it to a double first could
            // turn a value just above a half into an exact half.
            setRecordInt64(&out, roundToInt64(static_cast<long double>(v) * kCurrencyScale));
        } else if (target == VtFloat) {
            setRecordFloat(&out, static_cast<float>(v));
        } else if (target == VtDouble) {
            setRecordDouble(&out, v);
        } else {
            char16_t* s;
            if (!makeString(doubleToText(v), s)) return ErrOutOfMemory;
            setRecordString(&out, s);
        }
    } else if (from == VtString) {
        // A pointer outside the arena reads as null, so it converts like an empty text, to 0 or
        // 0.0.
        const char16_t* s = recordEngineString(r);
        std::u16string_view text = sysStringView(s);
        std::memset(out.value, 0, sizeof out.value);
        if (toInt) {
            std::int32_t v = 0;
            // parseInt32 sets v to 0 on failure, so texts such as "3.7" or " 12" give 0 for
            // integer targets, with no rounding or trimming.
            if (s) parseInt32(text, v);
            setRecordInt(&out, v);
        } else if (target == VtCurrency) {
            setRecordInt64(&out, s ? textToCurrency(text) : 0);
        } else {
            double v = 0.0;
            if (s && parseReal(text, v) != 0) v = 0.0;
            if (target == VtFloat)
                setRecordFloat(&out, static_cast<float>(v));
            else
                setRecordDouble(&out, v);
        }
        // The old string is freed only after its text has been read, and nothing below can fail,
        // so the record never keeps a freed pointer.
        freeSysString(const_cast<char16_t*>(s));
    } else {
        // variant and unknown codes: numbers keep their bytes, a text becomes empty
        if (toInt) return ErrTypeMismatch;
        if (target == VtString) setRecordString(&out, nullptr);
    }
    std::memcpy(r, &out, sizeof out);
    return 0;
}

}  // namespace orvitex
