// Number literals, the number parsers, identifiers and currency texts.
#include <gtest/gtest.h>

#include <limits>

#include "value_test_util.h"

namespace orvitex::test {
namespace {

// The table fixes how literalToValue chooses a type. Plain digits give a 32-bit integer that wraps
// past INT32_MAX: 2147483648 gives INT32_MIN and 4294967295 gives -1. A point with at most four
// significant decimals gives a currency scaled by 10000, so 2.5 gives 25000, and the trailing
// zeros of "2.50000" do not count. More decimals give a double. Exponents, a plus sign, spaces and
// a lone sign or point are refused.
TEST(LiteralToValue, IntegerCurrencyOrDouble) {
    struct Case {
        const char16_t* text;
        std::int32_t rc;
        std::int32_t type;
        // The expected value is in the unit of the expected type, so for currency it is the value
        // times 10000.
        double number;  // integer, scaled currency or double
    };
    const Case cases[] = {
        {u"2", 0, VtInteger, 2},
        {u"-5", 0, VtInteger, -5},
        {u"2147483648", 0, VtInteger, std::numeric_limits<std::int32_t>::min()},
        {u"4294967295", 0, VtInteger, -1},
        {u"2.5", 0, VtCurrency, 25000},
        {u"2.50000", 0, VtCurrency, 25000},
        {u"0.0001", 0, VtCurrency, 1},
        {u"-0.25", 0, VtCurrency, -2500},
        {u".5", 0, VtCurrency, 5000},
        {u"7.", 0, VtCurrency, 70000},
        {u"0.00001", 0, VtDouble, 0.00001},
        {u"2.12345", 0, VtDouble, 2.12345},
        {u"-2.12345", 0, VtDouble, -2.12345},
        {u"1e3", ErrInvalidValueType, VtEmpty, 0},
        {u"+5", ErrInvalidValueType, VtEmpty, 0},
        {u"1.2.3", ErrInvalidValueType, VtEmpty, 0},
        {u" 1", ErrInvalidValueType, VtEmpty, 0},
        {u"-", ErrInvalidValueType, VtEmpty, 0},
        {u".", ErrInvalidValueType, VtEmpty, 0},
        {u"", ErrInvalidValueType, VtEmpty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        ValueRecord r = empty();
        // For a refused case only the return code is checked, and the record is left unread.
        ASSERT_EQ(literalToValue(&r, c.text), c.rc);
        if (c.rc != 0) continue;
        ASSERT_EQ(recordType(&r), c.type);
        // The double is narrowed back to the exact 32-bit value, so wrapped cases such as -1
        // compare exactly.
        if (c.type == VtInteger) { EXPECT_EQ(recordInt(&r), static_cast<std::int32_t>(c.number)); }
        if (c.type == VtCurrency) { EXPECT_EQ(recordInt64(&r), static_cast<std::int64_t>(c.number)); }
        if (c.type == VtDouble) { EXPECT_DOUBLE_EQ(recordDouble(&r), c.number); }
    }
    ValueRecord r = empty();
    // A null pointer gives ErrInvalidValue, while the empty text above gives ErrInvalidValueType.
    EXPECT_EQ(literalToValue(&r, nullptr), ErrInvalidValue);
}

// The parsers take digits only. parseUInt32 wraps modulo 2^32, so 4294967295 gives -1 and
// 4294967296 gives 0. Refused text still writes 0 to the output, as i going from 7 to 0 shows.
TEST(NumberParsers, DigitsOnlyWithWrapping) {
    std::int32_t i = 7;
    EXPECT_EQ(parseUInt32(u"4294967295", i), 0);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(parseUInt32(u"4294967296", i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(parseUInt32(u"-1", i), ErrInvalidValue);
    EXPECT_EQ(parseInt32(u"-2147483648", i), 0);
    EXPECT_EQ(i, std::numeric_limits<std::int32_t>::min());
    i = 7;
    EXPECT_EQ(parseInt32(u"12a", i), ErrInvalidValue);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(parseInt32(u"--1", i), ErrInvalidValue);
    EXPECT_EQ(parseInt32(u"", i), ErrInvalidValue);
    std::int64_t q = 0;
    // 2^63 wraps into the signed 64-bit output as INT64_MIN.
    EXPECT_EQ(parseUInt64(u"9223372036854775808", q), 0);
    EXPECT_EQ(q, std::numeric_limits<std::int64_t>::min());
    // A trailing space is refused, and the output is reset to 0.
    EXPECT_EQ(parseUInt64(u"1 ", q), ErrInvalidValue);
    EXPECT_EQ(q, 0);

    double d = 9;
    std::int64_t scale = 0;
    // The scale is 10 raised to the number of significant decimals. "12.3400" keeps two, so the
    // scale is 100, and "5.000" keeps none, so the scale is 1.
    EXPECT_EQ(parseDecimal(u"12.3400", d, scale), 0);
    EXPECT_DOUBLE_EQ(d, 12.34);
    EXPECT_EQ(scale, 100);
    EXPECT_EQ(parseDecimal(u"5.000", d, scale), 0);
    EXPECT_EQ(scale, 1);
    // parseDecimal refuses a sign, while parseReal below accepts "-0.125".
    EXPECT_EQ(parseDecimal(u"-1", d, scale), ErrInvalidValue);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(parseReal(u"-0.125", d), 0);
    EXPECT_EQ(d, -0.125);
    // Neither an exponent nor a comma as the decimal separator is accepted.
    EXPECT_EQ(parseReal(u"1e5", d), ErrInvalidValue);
    EXPECT_EQ(parseReal(u"1,5", d), ErrInvalidValue);
}

// An identifier needs a letter first, after any run of leading underscores: "_a1" passes but "_1a"
// and "_" fail. Digits, underscore and dollar may follow the letter. Non-ASCII letters, hyphens,
// spaces and dots are refused.
TEST(CheckIdentifier, LettersDigitsUnderscoreAndDollar) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    const Case cases[] = {
        {u"_a1", true},  {u"a$", true},     {u"a1_$", true}, {u"A", true},      {u"__destroyingec", true},
        {u"1a", false},  {u"_1a", false},   {u"9a", false},  {u"$", false},     {u"", false},
        {u"_", false},   {u"a-b", false},   {u"a b", false}, {u"\u00e4x", false}, {u"x.y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(checkIdentifier(c.text), c.valid ? 0 : ErrInvalidIdentifier);
    }
}

// textToCurrency trims surrounding spaces and rounds on the fifth decimal, away from zero. So
// 1.00005 gives 10001, 1.000049 gives 10000 and -1.00005 gives -10001. Refused text gives 0, the
// same result as a parsed zero. The largest currency text gives INT64_MAX exactly.
TEST(TextToCurrency, TrimsRoundsOnTheFifthDecimalAndRefusesOtherText) {
    struct Case {
        const char16_t* text;
        std::int64_t scaled;
    };
    const Case cases[] = {
        {u"1.5", 15000},         {u"  -0.25 ", -2500},   {u"1.00005", 10001},   {u"1.000049", 10000},
        {u"-1.00005", -10001},   {u"1.00009x", 10001},   {u"1.000041x", 0},    {u"--1", 0},
        {u"1.2.3", 0},           {u"1x", 0},             {u"", 0},             {u"-", 0},
        {u"12", 120000},         {u".5", 5000},          {u"0.0001", 1},       {u"1 000", 0},
        {u"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(textToCurrency(c.text), c.scaled);
    }
}

// There are always four decimals and a minus sign for negatives. INT64_MIN, which has no positive
// counterpart, still prints in full.
TEST(CurrencyToText, FourDecimalsAndSign) {
    struct Case {
        std::int64_t scaled;
        const char* text;
    };
    const Case cases[] = {{15000, "1.5000"},
                          {-1, "-0.0001"},
                          {0, "0.0000"},
                          {1234567, "123.4567"},
                          {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"}};
    // The UTF-16 result is converted so that it compares against the narrow expected texts.
    for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(currencyToText(c.scaled)), c.text);
}

}  // namespace
}  // namespace orvitex::test
