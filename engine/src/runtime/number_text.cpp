// Locale-independent number texts: fixed notation by std::to_chars, scans by strtod_l in the "C" locale
// over a prefix this file has already checked, so no locale or extension (hex floats, "inf") can leak in.
#include "runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace orvitex::runtime {
namespace {

// The C library's white space in the "C" locale.
bool isCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
// Only ASCII digits count, so digits from other scripts end the number prefix.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Only A-Z are folded. Any other unit must match exactly.
bool equalsNoCase(std::u16string_view text, std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i], b = word[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}

// The ASCII text of the longest number prefix after white space; empty when no digit is found.
std::string numberPrefix(std::u16string_view text) {
    // Traces: "  -12.5e3x" gives "-12.5e3", "1e" gives "1", ".5" gives ".5", and "-." or "+" gives
    // the empty string.
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    std::string out;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out += char(text[i++]);
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) out += char(text[i++]), ++digits;
    if (i < text.size() && text[i] == u'.') {
        out += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) out += char(text[i++]), ++digits;
    }
    // Digits are counted on both sides of the point, so "5." and ".5" qualify, while a bare sign
    // or point does not.
    if (digits == 0) return {};
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent += char(text[j++]);
        std::size_t expDigits = 0;
        while (j < text.size() && isDigit(text[j])) exponent += char(text[j++]), ++expDigits;
        // An exponent is kept only when it has at least one digit, so "2e+" reads as "2".
        if (expDigits > 0) out += exponent;
    }
    return out;
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// "+Infinity", "-Infinity" or "NaN" as the whole text, in any case.
bool specialValue(std::u16string_view text, double& value) {
    // Only a whole-text match counts. " NaN" with a leading blank, or "Infinity" without a sign,
    // goes on to the prefix scan and gives 0.
    if (equalsNoCase(text, u"+Infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else if (equalsNoCase(text, u"-Infinity")) {
        value = -std::numeric_limits<double>::infinity();
    } else if (equalsNoCase(text, u"NaN")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::u16string fixedText(double x, std::int32_t decimals) {
    if (std::isnan(x)) return u"NaN";
    if (std::isinf(x)) return x > 0 ? u"+Infinity" : u"-Infinity";
    // x == 0 also holds for -0.0, and assigning 0 drops the sign.
    if (x == 0) x = 0;  // negative zero prints as zero
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxFixedDecimals) decimals = kMaxFixedDecimals;
    // 309 integer digits, sign, point and the decimals.
    char buffer[320 + kMaxFixedDecimals];
    auto res = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    // res.ptr marks the end of the written characters. They are ASCII, so each widens to one
    // UTF-16 unit.
    return std::u16string(buffer, res.ptr);
}

double scanDouble(std::u16string_view text) {
    double value = 0.0;
    if (specialValue(text, value)) return value;
    const std::string prefix = numberPrefix(text);
    if (prefix.empty()) return 0.0;
    // The prefix holds only a sign, digits, a point and an exponent, so strtod_l in the "C" locale
    // reads all of it. An exponent beyond the double range gives the library's overflow or
    // underflow result.
    return strtod_l(prefix.c_str(), nullptr, cLocale());
}

float scanFloat(std::u16string_view text) {
    double value = 0.0;
    if (specialValue(text, value)) return static_cast<float>(value);
    const std::string prefix = numberPrefix(text);
    if (prefix.empty()) return 0.0f;
    return strtof_l(prefix.c_str(), nullptr, cLocale());
}

std::int32_t scanInteger(std::u16string_view text) {
    // Only blanks and tabs are skipped here, a narrower set than numberPrefix uses. Traces: "$FF"
    // gives 255, "-%101" gives -5, "$" alone gives 0, and "12a" gives 12.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::uint32_t base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == u'%') {
        base = 2;
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        std::uint32_t digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            break;
        }
        // A digit too large for the base stops the scan, so letters end a decimal number and 2-9
        // end a binary one.
        if (digit >= base) break;
        // The 64-bit value wraps modulo 2^64, and only the low 32 bits are used later. For
        // example, "4294967297" gives 1.
        value = value * base + digit;
    }
    const std::uint32_t low = static_cast<std::uint32_t>(value);
    // The negation is done in unsigned arithmetic. So "-2147483648" gives INT32_MIN, and
    // "4294967295" gives -1.
    return static_cast<std::int32_t>(negative ? 0u - low : low);
}

}  // namespace orvitex::runtime
