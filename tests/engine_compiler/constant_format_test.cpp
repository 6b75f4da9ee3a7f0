// Push lines of constants: narrowing to the smallest exact form, and real texts that read back exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "compiler/compiler_types.h"
#include "compiler/constant_format.h"
#include "core/engine_string.h"
#include "core/value.h"

namespace orvitex::test {
namespace {

// Builds a typed integer record for the table below; the other three builders do the same for
// currency (in units of 1/10000), double and float.
ValueRecord integer(std::int32_t v) {
    ValueRecord r{};
    setRecordType(&r, VtInteger);
    setRecordInt(&r, v);
    return r;
}
ValueRecord currency(std::int64_t units) {
    ValueRecord r{};
    setRecordType(&r, VtCurrency);
    setRecordInt64(&r, units);
    return r;
}
ValueRecord real(double v) {
    ValueRecord r{};
    setRecordType(&r, VtDouble);
    setRecordDouble(&r, v);
    return r;
}
ValueRecord single(float v) {
    ValueRecord r{};
    setRecordType(&r, VtFloat);
    setRecordFloat(&r, v);
    return r;
}

// One row: the constant, whether to narrow it, the exact push line expected and the type class
// reported.
struct PushCase {
    const char* name;
    ValueRecord constant;
    bool narrow;
    std::string line;
    std::int32_t typeClass;
};

// Narrowing picks the smallest exact form. Currency 30000 units is 3 whole, so "!pushint 3". 25000
// units is "!pushcur 2.5000". A whole double fits an integer only up to 2147483647. 1e14 x 10000
// fits 64 bits as units, but 1e15 x 10000 is above 9.22e18 and stays a real. 0.1 is not an exact
// count of units. Without narrowing, a whole double keeps "!pushreal 3." and a float is written
// with its double digits.
TEST(PushConstant, PicksTheSmallestExactForm) {
    const PushCase cases[] = {
        {"integer", integer(-7), true, "!pushint -7", kClassInteger},
        {"integer unnarrowed", integer(7), false, "!pushint 7", kClassInteger},
        {"whole currency", currency(30000), true, "!pushint 3", kClassInteger},
        {"whole currency unnarrowed", currency(30000), false, "!pushcur 3.0000", kClassCurrency},
        {"currency fraction", currency(25000), true, "!pushcur 2.5000", kClassCurrency},
        {"currency unit", currency(-1), true, "!pushcur -0.0001", kClassCurrency},
        {"whole currency beyond 32 bits", currency(30000000000000), true, "!pushcur 3000000000.0000",
         kClassCurrency},
        {"whole double", real(3.0), true, "!pushint 3", kClassInteger},
        {"whole double unnarrowed", real(3.0), false, "!pushreal 3.", kClassDouble},
        {"smallest integer", real(-2147483648.0), true, "!pushint -2147483648", kClassInteger},
        {"just past the integers", real(2147483648.0), true, "!pushcur 2147483648.0000", kClassCurrency},
        {"double in units", real(2.5), true, "!pushcur 2.5000", kClassCurrency},
        {"double in small units", real(-0.0625), true, "!pushcur -0.0625", kClassCurrency},
        {"units fit 64 bits", real(1e14), true, "!pushcur 100000000000000.0000", kClassCurrency},
        // 1e15 x 10000 leaves the 64-bit range: no currency can hold it.
        {"units beyond 64 bits", real(1e15), true, "!pushreal 1000000000000000.", kClassDouble},
        {"huge", real(1e300), true, "!pushreal 1" + std::string(300, '0') + ".", kClassDouble},
        {"third", real(1.0 / 3.0), true, "!pushreal 0.3333333333333333", kClassDouble},
        {"tenth is no exact unit count", real(0.1), true, "!pushreal 0.1", kClassDouble},
        {"negative zero", real(-0.0), false, "!pushreal -0.", kClassDouble},
        {"float", single(1.5f), true, "!pushcur 1.5000", kClassCurrency},
        {"float unnarrowed", single(0.1f), false, "!pushreal 0.10000000149011612", kClassDouble},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string line;
        // The line is written through the out parameter, and the returned class says which push
        // form was chosen.
        const std::int32_t typeClass = formatPushConstant(c.constant, c.narrow, line);
        EXPECT_EQ(typeClass, c.typeClass);
        EXPECT_EQ(utf16ToUtf8(line), c.line);
    }
}

// Empty, string and variant records are not numbers; they get no push line.
TEST(PushConstant, NonNumbersPushNothing) {
    for (std::int32_t type : {VtEmpty, VtString, VtVariant}) {
        ValueRecord r{};
        setRecordType(&r, type);
        // The line starts non-empty so the check below shows that formatPushConstant clears it.
        std::u16string line = u"x";
        EXPECT_EQ(formatPushConstant(r, true, line), kClassNone);
        EXPECT_TRUE(line.empty());
    }
}

// Every finite double written as a "!pushreal" operand reads back to the same bits, in fixed notation.
TEST(PushConstant, RealTextsReadBackExactly) {
    // A fixed seed makes the same values appear on every run.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
    std::uniform_int_distribution<int> exponent(-330, 310);
    // The fixed values cover both zeros, the extremes and smallest normal and subnormal doubles,
    // the double just above 1, and values with more digits than a double keeps.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0 / 3.0,
                                  0.1,
                                  2.0 / 3.0 * 1e-7,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::nextafter(1.0, 2.0),
                                  9007199254740993.0,
                                  123456789.123456789};
    // Each round adds a value of ordinary size, one scaled by 2 to a power from -330 to 310, and a
    // random bit pattern when it is finite.
    for (int i = 0; i < 3000; ++i) {
        values.push_back(ordinary(random));
        values.push_back(std::ldexp(ordinary(random), exponent(random)));
        const double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) values.push_back(bits);
    }
    for (double v : values) {
        const std::u16string text = formatReal(v);
        SCOPED_TRACE(utf16ToUtf8(text));
        // Fixed notation: the text always has a decimal point and only digits, minus signs and the
        // point, never an exponent.
        ASSERT_NE(text.find(u'.'), std::u16string::npos);
        ASSERT_EQ(text.find_first_not_of(u"-0123456789."), std::u16string::npos);
        double back = 0.0;
        ASSERT_EQ(parseReal(text, back), 0);
        // The comparison is on bits, so -0.0 must read back as -0.0 and not as 0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v));
        // Shortest: no more significant digits than the 17 a double can need.
        std::string digits;
        for (char16_t c : text) {
            if (c >= u'0' && c <= u'9') digits += static_cast<char>(c);
        }
        // Significant digits run from the first non-zero digit to the last non-zero one. For 0.1
        // that is one digit, and 17 is the most any double may need.
        const std::size_t first = digits.find_first_not_of('0');
        if (first != std::string::npos) {
            EXPECT_LE(digits.find_last_not_of('0') - first + 1, 17u);
        }
    }
}

}  // namespace
}  // namespace orvitex::test
