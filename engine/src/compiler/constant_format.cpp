// Listing text of pushed constants.
#include "compiler/constant_format.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "compiler/compiler_types.h"
#include "core/value.h"

namespace orvitex {

namespace {

// One unit for each byte, which is enough for the ASCII digits and signs formatted here.
std::u16string widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// 2^63 as a long double: the first magnitude a 64-bit integer cannot hold.
constexpr long double kInt64Limit = 9223372036854775808.0L;

}  // namespace

// 24 characters hold the longest 64-bit value, "-9223372036854775808", which has 20.
std::u16string decimalText(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Worked through: 1234.5 gives "1.2345e+03", digits "12345", exponent 3, so 4 integer digits and
// "1234.5". 0.00125 gives "1.25e-03", -2 integer digits, so "0.00125". 5 gives "5e+00" and "5.": a
// whole value always keeps a trailing point, and 1e20 is written out with its 20 zeros.
std::u16string formatReal(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? u"NaN" : (value > 0 ? u"+Infinity" : u"-Infinity");
    // The shortest digits that read back to the value, as d.ddde[+-]x, laid out in fixed notation.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    std::string text;
    for (char c : scientific.substr(0, e)) {
        // The sign goes to the front of the text before any digits; the point is dropped and
        // placed again below.
        if (c == '-') text += c;
        else if (c != '.') digits += c;
    }
    int exponent = 0;
    // A leading "+" of the exponent is skipped, since from_chars does not read it.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(),
                    exponent);
    const int integerDigits = exponent + 1;
    const int count = static_cast<int>(digits.size());
    if (integerDigits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integerDigits), '0');
        text += digits;
    } else if (integerDigits >= count) {
        text += digits;
        text.append(static_cast<std::size_t>(integerDigits - count), '0');
        text += '.';
    } else {
        text += digits.substr(0, static_cast<std::size_t>(integerDigits));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(integerDigits));
    }
    return widen(text);
}

// With narrow set, a value takes the smallest class that holds it exactly: integer, then currency,
// then double. Another type gives kClassNone and an empty Text line.
std::int32_t formatPushConstant(const ValueRecord& constant, bool narrow, ListingLine& line) {
    const std::int32_t type = recordType(&constant);
    line.op = LineOp::Text;
    line.number = 0;
    line.text.clear();
    if (isIntegerKind(type)) {
        line.op = LineOp::PushInt;
        line.number = recordInt(&constant);
        return kClassInteger;
    }
    if (type == VtCurrency) {
        const std::int64_t units = recordInt64(&constant);
        // For example, with a scale of 10000, 25000 units have whole 2 and no remainder, so they
        // push as the integer 2; 25001 units stay currency.
        const std::int64_t whole = units / kCurrencyScale;
        if (narrow && units % kCurrencyScale == 0 && whole >= std::numeric_limits<std::int32_t>::min() &&
            whole <= std::numeric_limits<std::int32_t>::max()) {
            line.op = LineOp::PushInt;
            line.number = whole;
            return kClassInteger;
        }
        line.text = u"!pushcur " + currencyToText(units);
        return kClassCurrency;
    }
    if (type == VtFloat || type == VtDouble) {
        // A float widens to double exactly, so the tests below see its true value.
        const double value = type == VtFloat ? static_cast<double>(recordFloat(&constant)) : recordDouble(&constant);
        // NaN and the infinities skip narrowing and go out as real text.
        if (narrow && std::isfinite(value)) {
            const double rounded = std::nearbyint(value);
            if (rounded == value && rounded >= std::numeric_limits<std::int32_t>::min() &&
                rounded <= std::numeric_limits<std::int32_t>::max()) {
                line.op = LineOp::PushInt;
                line.number = static_cast<std::int64_t>(rounded);
                return kClassInteger;
            }
            // Exact in 1/10000 units, and those units fit a 64-bit integer.
            const long double units = static_cast<long double>(value) * kCurrencyScale;
            if (units > -kInt64Limit && units < kInt64Limit && units == std::nearbyint(units)) {
                line.text = u"!pushcur " + currencyToText(static_cast<std::int64_t>(units));
                return kClassCurrency;
            }
        }
        line.text = u"!pushreal " + formatReal(value);
        return kClassDouble;
    }
    return kClassNone;
}

// The same choice, returned as the line's listing text.
std::int32_t formatPushConstant(const ValueRecord& constant, bool narrow, std::u16string& text) {
    ListingLine line;
    const std::int32_t typeClass = formatPushConstant(constant, narrow, line);
    text = listingText(line);
    return typeClass;
}

}  // namespace orvitex
