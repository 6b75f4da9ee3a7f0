// Number literals, number parsing, identifiers and currency texts. Blanks are never skipped except where
// textToCurrency trims them; every rule is independent of the process locale.
#include <charconv>
#include <limits>
#include <string>

#include "core/value.h"

namespace orvitex {
namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Powers of ten up to 10^18; longer fractions saturate the scale.
std::int64_t powerOfTen(std::size_t k) {
    if (k > 18) return std::numeric_limits<std::int64_t>::max();
    std::int64_t p = 1;
    while (k--) p *= 10;
    return p;
}

}  // namespace

// Digits only, with no sign or blanks; empty text or any other character gives ErrInvalidValue and
// value 0. Overflow wraps modulo 2^32: "4294967297" gives 1.
std::int32_t parseUInt32(std::u16string_view text, std::int32_t& value) {
    value = 0;
    if (text.empty()) return ErrInvalidValue;
    std::uint32_t v = 0;
    for (char16_t c : text) {
        if (!isDigit(c)) return ErrInvalidValue;
        v = v * 10u + static_cast<std::uint32_t>(c - u'0');  // wraps beyond the range
    }
    value = static_cast<std::int32_t>(v);
    return 0;
}

// One leading minus is allowed, so "-" and "--1" fail. The negation wraps too, so "2147483648" and
// "-2147483648" both give INT32_MIN.
std::int32_t parseInt32(std::u16string_view text, std::int32_t& value) {
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) text.remove_prefix(1);
    std::int32_t v;
    if (std::int32_t rc = parseUInt32(text, v); rc != 0) {
        value = 0;
        return rc;
    }
    value = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
    return 0;
}

std::int32_t parseUInt64(std::u16string_view text, std::int64_t& value) {
    value = 0;
    if (text.empty()) return ErrInvalidValue;
    std::uint64_t v = 0;
    for (char16_t c : text) {
        if (!isDigit(c)) return ErrInvalidValue;
        v = v * 10u + static_cast<std::uint64_t>(c - u'0');
    }
    value = static_cast<std::int64_t>(v);
    return 0;
}

// Accepts only digits, with at most one point and at least one digit, so "." and "1.2.3" fail
// while ".5" and "5." pass. scale is ten to the number of decimals left once trailing zeros are
// dropped: "1.2500" has two, giving 100.
std::int32_t parseDecimal(std::u16string_view text, double& value, std::int64_t& scale) {
    value = 0.0;
    scale = 1;
    std::string ascii;
    ascii.reserve(text.size());
    std::size_t digits = 0, point = std::u16string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (isDigit(c)) {
            ++digits;
        } else if (c == u'.' && point == std::u16string_view::npos) {
            point = i;
        } else {
            return ErrInvalidValue;
        }
        ascii += static_cast<char>(c);
    }
    if (digits == 0) return ErrInvalidValue;
    std::size_t decimals = 0;
    if (point != std::u16string_view::npos) {
        std::size_t end = ascii.size();
        while (end > point + 1 && ascii[end - 1] == '0') --end;  // trailing zero decimals do not count
        decimals = end - point - 1;
    }
    scale = powerOfTen(decimals);
    if (ascii.front() == '.') ascii.insert(ascii.begin(), '0');
    // from_chars rounds correctly and follows the "C" rules whatever the locale.
    double v = 0.0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::fixed);
    value = v;
    return 0;
}

// One leading minus is applied after the unsigned parse; the scale is not needed here.
std::int32_t parseReal(std::u16string_view text, double& value) {
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) text.remove_prefix(1);
    std::int64_t scale;
    if (std::int32_t rc = parseDecimal(text, value, scale); rc != 0) return rc;
    if (negative) value = -value;
    return 0;
}

// Order decides the type: a text of digits always becomes an integer, wrapping past 32 bits.
// Otherwise a decimal with at most four significant decimals becomes currency and a longer
// fraction a double: "1.25" gives currency 12500, "1.50000" currency 15000, "1.23456" a double.
std::int32_t literalToValue(ValueRecord* r, const char16_t* text) {
    if (!r || !text) return ErrInvalidValue;
    std::u16string_view t(text);
    std::int32_t i;
    if (parseInt32(t, i) == 0) {
        std::memset(r->value, 0, sizeof r->value);
        setRecordInt(r, i);
        setRecordType(r, VtInteger);
        return 0;
    }
    double d;
    if (parseReal(t, d) != 0) return ErrInvalidValueType;
    std::int64_t scale;
    double unsignedValue;
    // The sign is stripped again because parseDecimal accepts none; only the scale is used.
    parseDecimal(t.front() == u'-' ? t.substr(1) : t, unsignedValue, scale);
    if (scale > kCurrencyScale) {
        setRecordDouble(r, d);
        setRecordType(r, VtDouble);
    } else {
        setRecordInt64(r, textToCurrency(t));
        setRecordType(r, VtCurrency);
    }
    return 0;
}

// Letters, digits, _ and $ are allowed, a digit only after some letter, and at least one letter is
// required: "_a1" passes, while "1a", "_" and empty text fail.
std::int32_t checkIdentifier(std::u16string_view text) {
    bool letterSeen = false;
    for (char16_t c : text) {
        if (isLetter(c)) {
            letterSeen = true;
        } else if (isDigit(c)) {
            if (!letterSeen) return ErrInvalidIdentifier;
        } else if (c != u'_' && c != u'$') {
            return ErrInvalidIdentifier;
        }
    }
    return letterSeen ? 0 : ErrInvalidIdentifier;
}

std::int64_t textToCurrency(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    // Only plain spaces are trimmed. A minus counts only as the first character; a second point or
    // any other character makes the result 0.
    bool negative = false, point = false, skipDigits = false, roundUp = false;
    std::uint64_t whole = 0, fraction = 0;
    int decimals = 0;
    for (std::size_t i = 0; i < text.size() && !roundUp; ++i) {
        char16_t c = text[i];
        if (c == u'-' && i == 0) {
            negative = true;
        } else if (c == u'.') {
            if (point) return 0;
            point = true;
        } else if (isDigit(c)) {
            const unsigned d = c - u'0';
            if (!point) {
                whole = whole * 10u + d;
            } else if (skipDigits) {
                // digits after a fifth decimal of 0-4 are ignored
            } else if (decimals < 4) {
                fraction = fraction * 10u + d;
                ++decimals;
            } else if (d >= 5) {
                roundUp = true;  // the rest of the text is ignored
            } else {
                skipDigits = true;
            }
        } else {
            return 0;
        }
    }
    // Short fractions are padded to four places: "1.5" gives fraction 5000 and result 15000.
    for (; decimals < 4; ++decimals) fraction *= 10u;
    std::uint64_t v = whole * static_cast<std::uint64_t>(kCurrencyScale) + fraction + (roundUp ? 1u : 0u);
    return static_cast<std::int64_t>(negative ? 0u - v : v);
}

std::u16string currencyToText(std::int64_t v) {
    // The magnitude is taken in unsigned arithmetic so INT64_MIN is handled. Exactly four decimals
    // follow the point: -12500 gives "-1.2500", 5 gives "0.0005".
    std::uint64_t magnitude = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude / kCurrencyScale);
    std::u16string out;
    if (v < 0) out += u'-';
    for (char* p = buf; p < res.ptr; ++p) out += static_cast<char16_t>(*p);
    out += u'.';
    std::uint64_t frac = magnitude % kCurrencyScale;
    for (std::uint64_t div = 1000; div > 0; div /= 10) out += static_cast<char16_t>(u'0' + (frac / div) % 10);
    return out;
}

}  // namespace orvitex
