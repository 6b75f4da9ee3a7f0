// Conversions between value types (Orvitex_VarChangeType) with their edge values.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

#include "core/arena.h"
#include "value_test_util.h"

namespace orvitex::test {
namespace {

// Quiet NaN for the NaN rows; checkValue tests it with isnan, because a NaN never compares equal
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positive infinity; the rows negate it where they need minus infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expected state of a record after a conversion; the type field decides which of the other fields
// checkValue reads.
struct Expect {
    // Type code the record must carry afterwards; checkValue asserts it before it interprets any
    // value bytes.
    std::int32_t type;
    double number = 0;                   // integer kinds, currency (scaled), float, double
    std::optional<const char*> text{};   // strings (UTF-8); std::nullopt with type 9 means a null string
};

// One row of the conversion matrix: the record before the call, the code passed to changeType, and
// what the record must hold afterwards.
struct Case {
    const char* name;
    ValueRecord input;
    std::int32_t target;
    Expect expect;
};

// Takes the record by value, so the caller's record is untouched; only the copy's type code is
// replaced. This lets a row claim VtVariant or a pointer code while holding another kind's bytes.
ValueRecord retyped(ValueRecord r, std::int32_t type) {
    setRecordType(&r, type);
    return r;
}

// Reads the record the way its expected type says. Integer kinds use the 32-bit int, currency uses
// the raw scaled 64-bit count, float is compared at float precision, double is compared exactly or
// by NaN-ness, and string by UTF-8 text or null pointer. Any other type, such as VtEmpty, checks
// only the code.
void checkValue(const ValueRecord& r, const Expect& e) {
    // ASSERT returns from this helper only, so a wrong type stops the value bytes from being read
    // under the wrong kind while the case loop goes on.
    ASSERT_EQ(recordType(&r), e.type);
    if (isIntegerKind(e.type)) {
        // The expected number is cast to int32, so the byte row expecting 300 really demands 300:
        // integer kinds are compared unmasked.
        EXPECT_EQ(recordInt(&r), static_cast<std::int32_t>(e.number));
    } else if (e.type == VtCurrency) {
        // Currency is compared as the stored count of ten-thousandths, so 1.5 is 15000 and -5 is
        // -50000.
        EXPECT_EQ(recordInt64(&r), static_cast<std::int64_t>(e.number));
    } else if (e.type == VtFloat) {
        // Narrowing the expected double first makes values such as 16777216 and 0.1 match the
        // float that was stored.
        EXPECT_EQ(recordFloat(&r), static_cast<float>(e.number));
    } else if (e.type == VtDouble) {
        // A NaN never equals itself, so only NaN-ness is checked when a NaN is expected.
        if (std::isnan(e.number))
            EXPECT_TRUE(std::isnan(recordDouble(&r)));
        else
            EXPECT_EQ(recordDouble(&r), e.number);
    } else if (e.type == VtString) {
        // An engaged optional compares the UTF-8 text; nullopt demands a null string pointer,
        // which differs from a zero-length string.
        if (e.text)
            EXPECT_EQ(utf8Of(r), *e.text);
        else
            EXPECT_EQ(recordString(&r), nullptr);
    }
}

// Each row goes through changeType, is checked, then released. The arena's live block count is
// compared with its value before the rows were built, to show that no conversion leaves a string
// behind.
TEST(ValueConversion, MatrixWithEdgeValues) {
    // Taken before any stringOf input exists, so both the input texts and the texts made by the
    // conversions count toward the final comparison.
    const std::int64_t before = arenaLiveBlocks();
    {
        // Expected result of out-of-range conversions to int32; -2147483648 is exact as a double.
        const double int32Min = std::numeric_limits<std::int32_t>::min();
        // -2^63 is exact as a double, so checkValue's cast back to int64 gives the minimum
        // unchanged.
        const double int64Min = static_cast<double>(std::numeric_limits<std::int64_t>::min());
        // Worked rows: 16777217 is 2^24+1, which float rounds to 16777216. The maximum currency is
        // 922337203685477.5807, which rounds half up to 922337203685478, and only its low 32 bits
        // survive as a long. 0.00005 is stored just above half a unit, so it becomes 1. ' 5' gives
        // 0 as an integer but 50000 as currency.
        Case cases[] = {
            // integer kinds share their storage and are never masked
            {"byte 7 to integer", intOf(7, VtByte), VtInteger, {VtInteger, 7}},
            {"integer 300 to byte", intOf(300), VtByte, {VtByte, 300}},
            {"integer to currency", intOf(-5), VtCurrency, {VtCurrency, -50000}},
            {"integer to float", intOf(16777217), VtFloat, {VtFloat, 16777216}},
            {"integer to double", intOf(-2147483647 - 1), VtDouble, {VtDouble, int32Min}},
            {"integer -7 to text", intOf(-7), VtString, {VtString, 0, "-7"}},
            // currency rounds half up (toward positive infinity)
            {"currency 1.5 to integer", currencyOf(15000), VtInteger, {VtInteger, 2}},
            {"currency 2.5 to integer", currencyOf(25000), VtInteger, {VtInteger, 3}},
            {"currency -1.5 to integer", currencyOf(-15000), VtInteger, {VtInteger, -1}},
            {"currency -1.4 to integer", currencyOf(-14000), VtInteger, {VtInteger, -1}},
            {"currency -1.6 to integer", currencyOf(-16000), VtInteger, {VtInteger, -2}},
            {"currency 1.4999 to integer", currencyOf(14999), VtInteger, {VtInteger, 1}},
            {"currency max to integer keeps low bits", currencyOf(std::numeric_limits<std::int64_t>::max()), VtLong,
             {VtLong, static_cast<double>(static_cast<std::int32_t>(922337203685478ll & 0xFFFFFFFF))}},
            {"currency to double", currencyOf(-12345), VtDouble, {VtDouble, -1.2345}},
            {"currency to float", currencyOf(15000), VtFloat, {VtFloat, 1.5}},
            {"currency 0 to text", currencyOf(0), VtString, {VtString, 0, "0.0000"}},
            {"currency -1 unit to text", currencyOf(-1), VtString, {VtString, 0, "-0.0001"}},
            // floats and doubles round halves to even; out of range gives the smallest integer
            {"float 2.5 to integer", floatOf(2.5f), VtInteger, {VtInteger, 2}},
            {"float 3.5 to integer", floatOf(3.5f), VtInteger, {VtInteger, 4}},
            {"double 2.5 to integer", doubleOf(2.5), VtInteger, {VtInteger, 2}},
            {"double -2.5 to integer", doubleOf(-2.5), VtInteger, {VtInteger, -2}},
            {"double 3e10 to integer", doubleOf(3e10), VtInteger, {VtInteger, int32Min}},
            {"double 2147483647.4 to integer", doubleOf(2147483647.4), VtInteger, {VtInteger, 2147483647}},
            {"double NaN to integer", doubleOf(kNaN), VtWord, {VtWord, int32Min}},
            {"float infinity to integer", floatOf(std::numeric_limits<float>::infinity()), VtInteger,
             {VtInteger, int32Min}},
            {"double 1.23456 to currency", doubleOf(1.23456), VtCurrency, {VtCurrency, 12346}},
            // exact halves go to even; a double just above a half (0.00005 is stored slightly above) rounds up
            {"double 0.03125 to currency, exact half to even", doubleOf(0.03125), VtCurrency, {VtCurrency, 312}},
            {"double 0.09375 to currency, exact half to even", doubleOf(0.09375), VtCurrency, {VtCurrency, 938}},
            {"float 0.03125 to currency, exact half to even", floatOf(0.03125f), VtCurrency, {VtCurrency, 312}},
            {"double 0.00005 to currency, just above a half", doubleOf(0.00005), VtCurrency, {VtCurrency, 1}},
            {"double 1e300 to currency", doubleOf(1e300), VtCurrency, {VtCurrency, int64Min}},
            {"double -infinity to currency", doubleOf(-kInf), VtCurrency, {VtCurrency, int64Min}},
            {"double to float", doubleOf(0.1), VtFloat, {VtFloat, 0.1f}},
            {"float to double is exact", floatOf(0.1f), VtDouble, {VtDouble, static_cast<double>(0.1f)}},
            {"float 0.1 to text", floatOf(0.1f), VtString, {VtString, 0, "0.1000000015"}},
            {"double 0.1 to text", doubleOf(0.1), VtString, {VtString, 0, "0.1000000000"}},
            {"double 1.5 to text", doubleOf(1.5), VtString, {VtString, 0, "1.5000000000"}},
            {"double -0 to text", doubleOf(-0.0), VtString, {VtString, 0, "0.0000000000"}},
            {"double large to text", doubleOf(-1e20), VtString, {VtString, 0, "-100000000000000000000.0000000000"}},
            {"double NaN to text", doubleOf(kNaN), VtString, {VtString, 0, "NaN"}},
            {"double +inf to text", doubleOf(kInf), VtString, {VtString, 0, "+Infinity"}},
            {"float -inf to text", floatOf(-std::numeric_limits<float>::infinity()), VtString,
             {VtString, 0, "-Infinity"}},
            // texts: ParseInt32 does not skip blanks, TextToCurrency trims them
            {"text ' 5' to integer", stringOf(u" 5"), VtInteger, {VtInteger, 0}},
            {"text ' 5' to currency", stringOf(u" 5"), VtCurrency, {VtCurrency, 50000}},
            {"text 2147483648 wraps", stringOf(u"2147483648"), VtInteger, {VtInteger, int32Min}},
            {"text -12 to byte", stringOf(u"-12"), VtByte, {VtByte, -12}},
            {"text 1.5 to integer", stringOf(u"1.5"), VtInteger, {VtInteger, 0}},
            {"text -3.25 to double", stringOf(u"-3.25"), VtDouble, {VtDouble, -3.25}},
            {"text 0.5 to float", stringOf(u"0.5"), VtFloat, {VtFloat, 0.5}},
            {"text 1e3 to double", stringOf(u"1e3"), VtDouble, {VtDouble, 0}},
            {"null text to integer", stringOf(nullptr), VtInteger, {VtInteger, 0}},
            {"null text to currency", stringOf(nullptr), VtCurrency, {VtCurrency, 0}},
            {"null text to double", stringOf(nullptr), VtDouble, {VtDouble, 0}},
            // empty converts to zero and to the empty text
            {"empty to integer", empty(), VtInteger, {VtInteger, 0}},
            {"empty to currency", empty(), VtCurrency, {VtCurrency, 0}},
            {"empty to float", empty(), VtFloat, {VtFloat, 0}},
            {"empty to double", empty(), VtDouble, {VtDouble, 0}},
            {"empty to text", empty(), VtString, {VtString}},
            // variant: numbers keep the bytes, a text is empty
            {"variant to double keeps bytes", [] { auto r = doubleOf(6.5); setRecordType(&r, VtVariant); return r; }(),
             VtDouble, {VtDouble, 6.5}},
            {"variant to text", [] { auto r = intOf(99); setRecordType(&r, VtVariant); return r; }(), VtString,
             {VtString}},
            {"variant to currency keeps bytes", retyped(currencyOf(-123456), VtVariant), VtCurrency,
             {VtCurrency, -123456}},
            {"pointer code to float keeps bytes", retyped(floatOf(2.5f), VtBytePtr), VtFloat, {VtFloat, 2.5}},
            {"negative code to text is empty", retyped(intOf(7), -2), VtString, {VtString}},
            {"text that is no number to float", stringOf(u"abc"), VtFloat, {VtFloat, 0}},
            {"text to empty", stringOf(u"gone"), VtEmpty, {VtEmpty}},
        };
        // The input is copied so the array keeps the original record; the copy r alone is
        // converted and released.
        for (Case& c : cases) {
            // Labels every failure with the row name, including failures raised inside checkValue.
            SCOPED_TRACE(c.name);
            ValueRecord r = c.input;
            // Every row here must succeed; refused conversions are covered by the next test.
            EXPECT_EQ(changeType(&r, c.target), 0);
            checkValue(r, c.expect);
            releaseValue(&r);
        }
    }
    // A text input converted to a number leaves r holding no string, so the count only returns to
    // its start if changeType released the input text itself.
    EXPECT_EQ(arenaLiveBlocks(), before) << "every string made or read is released";
}

// Each refusal must return its own error code and leave the record byte-for-byte as it was,
// checked with memcmp against the untouched array entry.
TEST(ValueConversion, RefusedConversionsLeaveTheRecordAsItWas) {
    struct Refusal {
        const char* name;
        ValueRecord input;
        std::int32_t target;
        // Code changeType must return; mismatches from a variant or unknown source differ from
        // invalid targets.
        std::int32_t rc;
    };
    Refusal cases[] = {
        {"to variant", intOf(5), VtVariant, ErrInvalidValueType},
        {"to a pointer type", doubleOf(1.5), VtBytePtr, ErrInvalidValueType},
        {"to a negative code", currencyOf(3), -1, ErrInvalidValueType},
        {"text to variant", stringOf(u"x"), VtVariant, ErrInvalidValueType},
        {"variant to integer", [] { auto r = intOf(4); setRecordType(&r, VtVariant); return r; }(), VtInteger,
         ErrTypeMismatch},
        {"unknown code to integer", [] { auto r = intOf(4); setRecordType(&r, 77); return r; }(), VtByte,
         ErrTypeMismatch},
    };
    for (Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ValueRecord r = c.input;
        EXPECT_EQ(changeType(&r, c.target), c.rc);
        // The whole record is compared, so a string row must keep the same text pointer after
        // being refused.
        EXPECT_EQ(std::memcmp(&r, &c.input, sizeof r), 0);
        // Frees the text of the string row, which the refused conversion left in place.
        releaseValue(&r);
    }
    // A null record is refused with ErrInvalidArgument before any type is looked at.
    EXPECT_EQ(changeType(nullptr, VtInteger), ErrInvalidArgument);
    // Converting to the type a record already has succeeds and keeps the value.
    ValueRecord same = intOf(9, VtWord);
    EXPECT_EQ(changeType(&same, VtWord), 0);
    EXPECT_EQ(recordInt(&same), 9);
}

// If text allocation fails, converting a number to text reports ErrOutOfMemory and the record
// keeps its integer type and value. A failing string setter, by contrast, leaves a string record.
TEST(ValueConversion, OutOfMemoryForATextLeavesTheNumber) {
    ValueRecord r = intOf(1234);
    // Failure injection is switched on around this single call and off again before the checks, so
    // later tests allocate normally.
    arenaInjectFailure(1);
    // Uses the exported entry point directly rather than the changeType helper.
    EXPECT_EQ(Orvitex_VarChangeType(&r, VtString), ErrOutOfMemory);
    arenaInjectFailure(0);
    EXPECT_EQ(recordType(&r), VtInteger);
    EXPECT_EQ(recordInt(&r), 1234);
}

// Under a decimal-comma locale the double must still print with a point and "2.5" must still parse
// as 2.5.
TEST(ValueConversion, NumberTextsIgnoreTheProcessLocale) {
    // Under a locale with a decimal comma texts keep their "." both ways.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale may overwrite the string it returned on its next call, so the old name is copied
    // before switching.
    std::string saved = previous ? previous : "C";
    // Tries two common decimal-comma locales; if neither is installed, the test is skipped rather
    // than failed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    ValueRecord d = doubleOf(1.25);
    ValueRecord c = currencyOf(15000);
    ValueRecord back = stringOf(u"2.5");
    // Both conversions run while the comma locale is active. The result is held in ok so the
    // locale is restored before an ASSERT could return early.
    const bool ok = changeType(&d, VtString) == 0 && changeType(&back, VtDouble) == 0;
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(ok);
    // Doubles format with ten decimals, so 1.25 becomes 1.2500000000.
    EXPECT_EQ(utf8Of(d), "1.2500000000");
    EXPECT_EQ(recordDouble(&back), 2.5);
    ASSERT_EQ(changeType(&c, VtString), 0);
    // Currency prints with four decimals: 15000 ten-thousandths gives 1.5000.
    EXPECT_EQ(utf8Of(c), "1.5000");
    // d and c now hold texts and are released; back holds a double and needs no release.
    releaseValue(&d);
    releaseValue(&c);
}

}  // namespace
}  // namespace orvitex::test
