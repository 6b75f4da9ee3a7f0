// Promotion, arithmetic, comparison, truth, logic and negation of value records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/arena.h"
#include "value_test_util.h"

namespace orvitex::test {
namespace {

// One arithmetic row: both operands, the operation, the expected return code, and what the first
// operand holds afterwards, since the result replaces it.
struct ArithmeticCase {
    const char* name;
    ValueRecord first;
    ValueRecord second;
    std::int32_t operation;
    std::int32_t rc;
    std::int32_t type;  // of the first record afterwards
    double number;      // integer, scaled currency, float or double
};

// The result class follows the operands: double beats float, float beats currency, and currency
// beats the integer kinds. An integer result keeps the first operand's kind, as byte + integer
// stays byte.
TEST(ValueArithmetic, PromotionAndResultsByClass) {
    const std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
    // Worked rows: 2 beside 0.5 currency gives 2.5, which is 25000. Currency 1.5 x 1.5 is 2.25,
    // which is 22500. 1 / 3 truncates to 3333. 3e16 x 20000 is 6e20, beyond int64 before rescaling
    // by 10000. Reversed division divides the second operand by the first, so 2 and 7 give 3.
    ArithmeticCase cases[] = {
        {"byte + integer keeps byte", intOf(1, VtByte), intOf(2), OpAdd, 0, VtByte, 3},
        {"integer + double gives double", intOf(1), doubleOf(0.5), OpAdd, 0, VtDouble, 1.5},
        {"double + integer gives double", doubleOf(0.5), intOf(2, VtWord), OpSub, 0, VtDouble, -1.5},
        {"float beside currency gives float", currencyOf(15000), floatOf(0.25f), OpMul, 0, VtFloat, 0.375},
        {"float + double gives double", floatOf(1.0f), doubleOf(1e-10), OpAdd, 0, VtDouble, 1.0000000001},
        {"double - float gives double", doubleOf(0.1), floatOf(0.5f), OpSub, 0, VtDouble, 0.1 - 0.5},
        {"integer beside currency gives currency", intOf(2), currencyOf(5000), OpAdd, 0, VtCurrency, 25000},
        {"double + empty counts the empty as zero", doubleOf(2.5), empty(), OpAdd, 0, VtDouble, 2.5},
        {"empty + currency counts the empty as zero", empty(), currencyOf(10000), OpSub, 0, VtCurrency, -10000},
        {"integer wraps", intOf(std::numeric_limits<std::int32_t>::max()), intOf(1), OpAdd, 0, VtInteger, intMin},
        {"7 / 2 truncates", intOf(7), intOf(2), OpDiv, 0, VtInteger, 3},
        {"-7 / 2 truncates toward zero", intOf(-7), intOf(2), OpDiv, 0, VtInteger, -3},
        {"reversed division 2 and 7", intOf(2), intOf(7), OpDivR, 0, VtInteger, 3},
        {"INT_MIN / -1 gives INT_MIN", intOf(intMin), intOf(-1), OpDiv, 0, VtInteger, intMin},
        {"reversed INT_MIN / -1", intOf(-1), intOf(intMin), OpDivR, 0, VtInteger, intMin},
        {"currency 1.5 x 1.5", currencyOf(15000), currencyOf(15000), OpMul, 0, VtCurrency, 22500},
        {"currency 1 / 3", currencyOf(10000), currencyOf(30000), OpDiv, 0, VtCurrency, 3333},
        {"currency -1 / 3 truncates toward zero", currencyOf(-10000), currencyOf(30000), OpDiv, 0, VtCurrency,
         -3333},
        {"currency product beyond 64 bits before scaling", currencyOf(3000000000000ll * 10000),
         currencyOf(2 * 10000), OpMul, 0, VtCurrency, 6000000000000.0 * 10000},
        {"currency quotient beyond 64 bits before scaling", currencyOf(900000000000000ll * 10000),
         currencyOf(3 * 10000), OpDiv, 0, VtCurrency, 300000000000000.0 * 10000},
        {"float division", floatOf(1.0f), floatOf(4.0f), OpDiv, 0, VtFloat, 0.25},
        {"double reversed division", doubleOf(4.0), doubleOf(1.0), OpDivR, 0, VtDouble, 0.25},
    };
    for (ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValueRecord a = c.first, b = c.second;
        ASSERT_EQ(valueArithmetic(&a, &b, c.operation), c.rc);
        ASSERT_EQ(recordType(&a), c.type);
        // Only the branch for the resulting type reads the value, and the expected number is
        // narrowed to that type first.
        if (isIntegerKind(c.type)) { EXPECT_EQ(recordInt(&a), static_cast<std::int32_t>(c.number)); }
        if (c.type == VtCurrency) { EXPECT_EQ(recordInt64(&a), static_cast<std::int64_t>(c.number)); }
        if (c.type == VtFloat) { EXPECT_EQ(recordFloat(&a), static_cast<float>(c.number)); }
        if (c.type == VtDouble) { EXPECT_EQ(recordDouble(&a), c.number); }
    }
}

// Each failure must return its code and leave both operands byte-for-byte as they were.
TEST(ValueArithmetic, FailuresLeaveBothOperands) {
    struct Failure {
        const char* name;
        ValueRecord first;
        ValueRecord second;
        std::int32_t operation;
        std::int32_t rc;
    };
    // Declared outside the table so its text is released once, after every row has used copies of
    // the record.
    ValueRecord text = stringOf(u"1");
    // Any zero divisor is refused, including float -0 and a double zero beside an integer. In
    // reversed division the first operand is the divisor. An empty operand beside an integer, or
    // beside another empty, is a mismatch.
    Failure cases[] = {
        {"integer + empty", intOf(1), empty(), OpAdd, ErrTypeMismatch},
        {"empty + empty", empty(), empty(), OpAdd, ErrTypeMismatch},
        {"text + integer", text, intOf(1), OpAdd, ErrTypeMismatch},
        {"variant + integer", typed(VtVariant), intOf(1), OpMul, ErrTypeMismatch},
        {"integer / 0", intOf(5), intOf(0), OpDiv, ErrDivisionByZero},
        {"reversed: 0 as first", intOf(0), intOf(5), OpDivR, ErrDivisionByZero},
        {"integer / double 0 is not promoted", intOf(5), doubleOf(0.0), OpDiv, ErrDivisionByZero},
        {"currency / integer 0", currencyOf(10000), intOf(0, VtByte), OpDiv, ErrDivisionByZero},
        {"float / -0", floatOf(1.0f), floatOf(-0.0f), OpDiv, ErrDivisionByZero},
    };
    for (Failure& c : cases) {
        SCOPED_TRACE(c.name);
        ValueRecord a = c.first, b = c.second;
        EXPECT_EQ(valueArithmetic(&a, &b, c.operation), c.rc);
        EXPECT_EQ(std::memcmp(&a, &c.first, sizeof a), 0);
        EXPECT_EQ(std::memcmp(&b, &c.second, sizeof b), 0);
    }
    releaseValue(&text);
}

// Comparing stores 1 or 0 as an integer in the first record. Mixed operands are compared in the
// wider class.
TEST(ValueCompare, ByClassWithResultInFirst) {
    struct Case {
        const char* name;
        ValueRecord first;
        ValueRecord second;
        std::int32_t operation;
        std::int32_t result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.1f widened to double is about 0.10000000149, larger than double 0.1. So the two are
    // unequal, and double 0.1 is less.
    Case cases[] = {
        {"currency 1 = integer 1", currencyOf(10000), intOf(1), OpEqual, 1},
        {"byte < word", intOf(-3, VtByte), intOf(2, VtWord), OpLess, 1},
        {"currency compared as 64 bits", currencyOf(1ll << 40), currencyOf((1ll << 40) + 1), OpLess, 1},
        {"double >= float", doubleOf(0.5), floatOf(0.5f), OpGreaterEqual, 1},
        {"float 0.1 against double 0.1 compares as double", floatOf(0.1f), doubleOf(0.1), OpEqual, 0},
        {"double 0.1 below float 0.1", doubleOf(0.1), floatOf(0.1f), OpLess, 1},
        {"float > integer", floatOf(2.5f), intOf(2), OpGreater, 1},
        {"double <= double", doubleOf(3), doubleOf(2), OpLessEqual, 0},
        {"NaN is unequal", doubleOf(nan), doubleOf(nan), OpNotEqual, 1},
        {"NaN is not equal", doubleOf(nan), doubleOf(nan), OpEqual, 0},
        {"empty beside double is zero", empty(), doubleOf(0), OpEqual, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueRecord a = c.first, b = c.second;
        ASSERT_EQ(valueCompare(&a, &b, c.operation), 0);
        EXPECT_EQ(recordType(&a), VtInteger);
        EXPECT_EQ(recordInt(&a), c.result);
    }
}

TEST(ValueCompare, MismatchesAndTheirEffectOnTheFirstType) {
    // A string is refused untouched (its text must not be read as a number or leaked).
    const std::int64_t before = arenaLiveBlocks();
    ValueRecord s = stringOf(u"1"), one = intOf(1);
    // A byte copy taken before the call, so memcmp can show that the refused string record and its
    // pointer are unchanged.
    ValueRecord sCopy = s;
    EXPECT_EQ(valueCompare(&s, &one, OpEqual), ErrTypeMismatch);
    EXPECT_EQ(std::memcmp(&s, &sCopy, sizeof s), 0);
    // With the string second, the integer first operand also keeps its type.
    EXPECT_EQ(valueCompare(&one, &s, OpEqual), ErrTypeMismatch);
    EXPECT_EQ(recordType(&one), VtInteger);
    releaseValue(&s);
    EXPECT_EQ(arenaLiveBlocks(), before);

    // Between numbers the first operand has become an integer before the mismatch is reported.
    ValueRecord e = empty(), i = intOf(1);
    EXPECT_EQ(valueCompare(&e, &i, OpLess), ErrTypeMismatch);
    // A caller cannot rely on the first operand surviving a failed compare between number classes.
    EXPECT_EQ(recordType(&e), VtInteger);
}

// Truth reads each type's own bits. Float -0 has a nonzero pattern and is true, while double -0 is
// false. An integer looks only at its low four bytes, so byte 5 alone is false. Currency looks at
// all eight bytes.
TEST(ValueTruth, ByType) {
    struct Case {
        const char* name;
        ValueRecord value;
        std::int32_t truth;
    };
    // Kept outside the table so both texts are released after the loop.
    ValueRecord emptyText = stringOf(u""), text = stringOf(u"x");
    Case cases[] = {
        {"float -0 by its bits", floatOf(-0.0f), 1},
        {"double -0", doubleOf(-0.0), 0},
        {"double 0.5", doubleOf(0.5), 1},
        {"currency high bits only", currencyOf(1ll << 40), 1},
        {"integer with bytes 4-7 set only", [] { auto r = intOf(0); r.value[5] = 1; return r; }(), 0},
        {"empty text", emptyText, 0},
        {"null text", stringOf(nullptr), 0},
        {"text", text, 1},
        {"empty", empty(), 0},
        {"variant", [] { auto r = intOf(1); setRecordType(&r, VtVariant); return r; }(), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueIsTrue(&c.value), c.truth);
    }
    releaseValue(&emptyText);
    releaseValue(&text);
}

// The truths of both operands are combined into an integer 0 or 1 in the first. The second becomes
// empty, and a string operand's text is freed.
TEST(ValueLogic, TruthOfBothAndReleasedOperands) {
    const std::int64_t before = arenaLiveBlocks();
    ValueRecord s = stringOf(u"yes"), two = intOf(2);
    ASSERT_EQ(valueLogic(&s, &two, OpAnd), 0);
    EXPECT_EQ(recordType(&s), VtInteger);
    EXPECT_EQ(recordInt(&s), 1);
    EXPECT_EQ(recordType(&two), VtEmpty);
    EXPECT_EQ(arenaLiveBlocks(), before) << "the text was released";

    struct Case {
        ValueRecord a, b;
        std::int32_t op, result;
    };
    // 3 and currency 1 are both true, so xor gives 0. Float -0 is true and integer 0 is false, so
    // xor gives 1.
    Case cases[] = {{intOf(0), doubleOf(1), OpOr, 1}, {intOf(3), currencyOf(1), OpXor, 0},
                    {floatOf(-0.0f), intOf(0), OpXor, 1}, {doubleOf(0), intOf(1), OpAnd, 0}};
    for (Case& c : cases) {
        ASSERT_EQ(valueLogic(&c.a, &c.b, c.op), 0);
        EXPECT_EQ(recordInt(&c.a), c.result);
    }

    // Empty on either side gives ErrInvalidValueType, and the integer operand keeps its value.
    ValueRecord e = empty(), one = intOf(1);
    EXPECT_EQ(valueLogic(&e, &one, OpOr), ErrInvalidValueType);
    EXPECT_EQ(valueLogic(&one, &e, OpOr), ErrInvalidValueType);
    EXPECT_EQ(recordInt(&one), 1);
}

// INT_MIN negates to itself and keeps the word code. Double 0 becomes -0, seen by its sign bit.
// Strings and empty are refused.
TEST(ValueNegate, NumbersOnly) {
    ValueRecord i = intOf(std::numeric_limits<std::int32_t>::min(), VtWord);
    ASSERT_EQ(valueNegate(&i), 0);
    EXPECT_EQ(recordInt(&i), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(recordType(&i), VtWord);
    ValueRecord c = currencyOf(-15000);
    ASSERT_EQ(valueNegate(&c), 0);
    EXPECT_EQ(recordInt64(&c), 15000);
    ValueRecord d = doubleOf(0.0);
    ASSERT_EQ(valueNegate(&d), 0);
    EXPECT_TRUE(std::signbit(recordDouble(&d)));
    ValueRecord f = floatOf(2.5f);
    ASSERT_EQ(valueNegate(&f), 0);
    EXPECT_EQ(recordFloat(&f), -2.5f);
    ValueRecord s = stringOf(u"1"), e = empty();
    EXPECT_EQ(valueNegate(&s), ErrInvalidValueType);
    EXPECT_EQ(valueNegate(&e), ErrInvalidValueType);
    releaseValue(&s);
}

// 4e18 x 20000 is 8e22, far beyond int64, so the 2x scaled product only comes out right through a
// 128-bit intermediate.
TEST(CurrencyArithmetic, HelpersComputeIn128Bits) {
    const std::int64_t big = 4000000000000000000ll;  // 400 trillion units
    EXPECT_EQ(currencyMultiply(big, 20000), 2 * big);
    EXPECT_EQ(currencyDivide(big, 20000), big / 2);
    // Dividing by zero yields 0 instead of trapping.
    EXPECT_EQ(currencyDivide(5, 0), 0);
    EXPECT_EQ(currencyMultiply(-15000, 15000), -22500);
    // INT_MIN / -1 would overflow as a plain C++ division; the helper returns INT_MIN and a
    // remainder of 0.
    EXPECT_EQ(int32Divide(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(int32Remainder(std::numeric_limits<std::int32_t>::min(), -1), 0);
    // The remainder takes the dividend's sign, as in C++: -7 by 2 leaves -1.
    EXPECT_EQ(int32Remainder(-7, 2), -1);
}

}  // namespace
}  // namespace orvitex::test
