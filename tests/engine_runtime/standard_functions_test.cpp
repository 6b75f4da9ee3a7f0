// The standard run-time functions, called through the registry as the virtual machine calls them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/registry.h"
#include "runtime/standard_functions.h"
#include "runtime_test_util.h"

namespace orvitex::test {
namespace {

// The infinity and NaN values are used for the conversion cases below.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The result record's type decides which field check() compares; text holds the expected
// characters, because the record holds only a pointer.
struct Expect {
    std::int32_t rc = 0;
    ValueRecord value = typed(VtEmpty);
    std::u16string text;  // for string results
};
// A failing call must leave the result VtEmpty.
Expect fails(std::int32_t rc) { return {rc, typed(VtEmpty), {}}; }
Expect gives(ValueRecord v) { return {0, v, {}}; }
Expect gives(std::u16string text) { return {0, typed(VtString), std::move(text)}; }

// Argument records are owned by the case until check() releases them after the call.
struct Case {
    std::u16string function;
    std::vector<ValueRecord> arguments;
    Expect expect;
};

class StandardFunctionsTest : public ::testing::Test {
protected:
    // Registration runs once per suite; later tests rely on it, and the registry test removes and
    // re-adds it.
    static void SetUpTestSuite() { ASSERT_EQ(Orvitex_AddStandardRuntime(1), 0); }

    // Calls the registered function on the case's arguments; the arguments' strings are freed afterwards.
    static void check(Case& c) {
        // Lookup by name ignores case, as the registry test's "mid" and "MID" show.
        const RuntimeFunctionDescriptor* d = findRuntimeFunction(c.function);
        ASSERT_NE(d, nullptr);
        // The argument count must equal the registered count exactly.
        ASSERT_EQ(d->argumentCount, std::int32_t(c.arguments.size()));
        ValueRecord result = typed(VtEmpty);
        const std::int32_t rc =
            d->handler(nullptr, std::int32_t(d->id), d->argumentCount, c.arguments.data(), &result);
        // The arguments are released right after the call, including any argument the handler
        // converted in place.
        for (ValueRecord& r : c.arguments) releaseValue(&r);
        EXPECT_EQ(rc, c.expect.rc);
        const std::int32_t type = recordType(&result);
        EXPECT_EQ(type, recordType(&c.expect.value));
        // Values are compared only on success with a matching type, so a wrong field is never
        // read.
        if (rc == 0 && type == recordType(&c.expect.value)) {
            const ValueRecord& want = c.expect.value;
            switch (type) {
                case VtString: EXPECT_EQ(textOf(result), c.expect.text); break;
                case VtCurrency: EXPECT_EQ(recordInt64(&result), recordInt64(&want)); break;
                case VtFloat:
                    // NaN never equals itself, so an expected NaN is checked with isnan.
                    if (std::isnan(recordFloat(&want)))
                        EXPECT_TRUE(std::isnan(recordFloat(&result)));
                    else
                        EXPECT_EQ(recordFloat(&result), recordFloat(&want));
                    break;
                case VtDouble:
                    if (std::isnan(recordDouble(&want)))
                        EXPECT_TRUE(std::isnan(recordDouble(&result)));
                    else
                        EXPECT_EQ(recordDouble(&result), recordDouble(&want));
                    break;
                // The remaining types carry their value in the integer field.
                default: EXPECT_EQ(recordInt(&result), recordInt(&want));
            }
        }
        // The result is released, since a string result owns a new block.
        releaseValue(&result);
    }

    // Each failure is labelled with the case index and the function name.
    static void checkAll(std::vector<Case>& cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << ": " << utf16ToUtf8(cases[i].function));
            check(cases[i]);
        }
    }
};

TEST_F(StandardFunctionsTest, RegistersEighteenFunctionsWithTheirIdsInOrder) {
    struct Row {
        const char16_t* name;
        std::int32_t resultType;
        std::vector<std::uint16_t> argumentTypes;
    };
    const std::vector<Row> rows = {
        {u"Asc", VtInteger, {VtString}},         {u"Chr", VtString, {VtInteger}},
        {u"Int", VtInteger, {VtDouble}},         {u"Lcase", VtString, {VtString}},
        {u"Left", VtString, {VtString, VtInteger}}, {u"Len", VtInteger, {VtString}},
        {u"Mid", VtString, {VtString, VtInteger, VtInteger}}, {u"Right", VtString, {VtString, VtInteger}},
        {u"SizeOf", VtInteger, {VtInteger}},     {u"Space", VtString, {VtInteger}},
        {u"Str", VtString, {VtInteger}},         {u"StrD", VtString, {VtDouble, VtInteger}},
        {u"Trim", VtString, {VtString}},         {u"Ucase", VtString, {VtString}},
        {u"Val", VtInteger, {VtString}},         {u"ValC", VtCurrency, {VtString}},
        {u"ValD", VtDouble, {VtString}},         {u"ValF", VtFloat, {VtString}},
    };
    // The table must have exactly eighteen entries, in this order.
    ASSERT_EQ(runtime::standardFunctions().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(utf16ToUtf8(rows[i].name));
        EXPECT_EQ(runtime::standardFunctions()[i].name, rows[i].name);
        const RuntimeFunctionDescriptor* d = findRuntimeFunction(std::u16string_view(rows[i].name));
        ASSERT_NE(d, nullptr);
        // Ids are consecutive from 0x20000001, so Asc is 0x20000001 and ValF, the 18th, is
        // 0x20000012.
        EXPECT_EQ(d->id, 0x20000001u + i);
        // Lookup by id returns the same descriptor pointer as lookup by name.
        EXPECT_EQ(findRuntimeFunction(std::int32_t(0x20000001u + i)), d);
        EXPECT_EQ(d->resultType, rows[i].resultType);
        ASSERT_EQ(d->argumentCount, std::int32_t(rows[i].argumentTypes.size()));
        for (std::size_t k = 0; k < rows[i].argumentTypes.size(); ++k)
            EXPECT_EQ(d->argumentTypes[k], rows[i].argumentTypes[k]);
    }

    // After removal, adding with 0 leaves Mid unregistered; adding with 1 registers it again, and
    // lookup finds it as "MID".
    EXPECT_EQ(Orvitex_RemoveStandardRuntime(), 0);
    EXPECT_EQ(findRuntimeFunction(std::u16string_view(u"mid")), nullptr);
    EXPECT_EQ(Orvitex_AddStandardRuntime(0), 0);
    EXPECT_EQ(findRuntimeFunction(std::u16string_view(u"mid")), nullptr);
    EXPECT_EQ(Orvitex_AddStandardRuntime(1), 0);
    EXPECT_NE(findRuntimeFunction(std::u16string_view(u"MID")), nullptr);
}

// Lending a string to a call is safe only for the engine's own descriptors: a host's, even a copy of one
// of them with the same id, may keep or change what it is given.
TEST_F(StandardFunctionsTest, OnlyTheEnginesOwnDescriptorsReadTheirStringArgumentsOnly) {
    // Every standard entry's descriptor passes the check.
    for (const StandardRuntimeEntry& e : runtime::standardFunctions())
        EXPECT_TRUE(readsStringArgumentsOnly(e.descriptor)) << utf16ToUtf8(e.name);
    // Index 6 is Mid in registration order; its copy keeps the id but has another address, and is
    // refused, so the check goes by the descriptor itself.
    RuntimeFunctionDescriptor copy = *runtime::standardFunctions()[6].descriptor;
    EXPECT_FALSE(readsStringArgumentsOnly(&copy));
    // Ids just below IdAsc, just above IdValF, and 0 are refused as well.
    for (const std::uint32_t id : {runtime::IdAsc - 1, runtime::IdValF + 1, 0u}) {
        copy.id = id;
        EXPECT_FALSE(readsStringArgumentsOnly(&copy)) << id;
    }
    EXPECT_FALSE(readsStringArgumentsOnly(nullptr));
}

TEST_F(StandardFunctionsTest, TextFunctions) {
    // Asc gives the first UTF-16 unit, or 0 for empty text. Chr keeps the low 16 bits (65601 =
    // 65536 + 65 gives "A", -1 gives U+FFFF, 0 gives empty) and turns 66.6 into 67. Trim removes
    // spaces but not tabs. Left and Right clamp too-large counts. Mid treats start 0 as 1 and
    // length -1 as the rest; start past the end gives empty text. Negative counts other than Mid's
    // -1 give ErrInvalidValue, checked before the text's kind.
    std::vector<Case> cases = {
        {u"Asc", {stringOf(u"")}, gives(intOf(0))},
        {u"Asc", {stringOf(u"Abc")}, gives(intOf(65))},
        {u"Asc", {stringOf(u"\u20ACx")}, gives(intOf(0x20AC))},
        {u"Asc", {intOf(65)}, fails(ErrWrongKind)},
        {u"Len", {stringOf(u"")}, gives(intOf(0))},
        {u"Len", {stringOf(u"ab\u00E9")}, gives(intOf(3))},
        {u"Len", {doubleOf(1.0)}, fails(ErrWrongKind)},

        {u"Chr", {intOf(65)}, gives(u"A")},
        {u"Chr", {intOf(0)}, gives(u"")},
        {u"Chr", {intOf(65601)}, gives(u"A")},
        {u"Chr", {intOf(-1)}, gives(u"\uFFFF")},
        {u"Chr", {intOf(66, VtByte)}, gives(u"B")},
        {u"Chr", {doubleOf(66.6)}, gives(u"C")},
        {u"Chr", {stringOf(u"65")}, fails(ErrWrongKind)},
        {u"Chr", {typed(VtEmpty)}, fails(ErrWrongKind)},

        {u"Lcase", {stringOf(u"AbC \u00C4\u00D6\u03A3")}, gives(u"abc \u00E4\u00F6\u03C3")},
        {u"Ucase", {stringOf(u"stra\u00DFe \u00FF\u03C3")}, gives(u"STRA\u00DFE \u0178\u03A3")},
        {u"Ucase", {stringOf(u"")}, gives(u"")},
        {u"Lcase", {stringOf(u"")}, gives(u"")},
        {u"Ucase", {intOf(1)}, fails(ErrWrongKind)},
        {u"Trim", {stringOf(u"  a b  ")}, gives(u"a b")},
        {u"Trim", {stringOf(u"    ")}, gives(u"")},
        {u"Trim", {stringOf(u"\tx")}, gives(u"\tx")},
        {u"Trim", {stringOf(u" \tx\t ")}, gives(u"\tx\t")},
        {u"Trim", {currencyOf(1)}, fails(ErrWrongKind)},

        {u"Left", {stringOf(u"abc"), intOf(5)}, gives(u"abc")},
        {u"Left", {stringOf(u"abc"), intOf(0)}, gives(u"")},
        {u"Left", {stringOf(u"abc"), intOf(-1)}, fails(ErrInvalidValue)},
        {u"Left", {stringOf(u"abc"), stringOf(u"1")}, fails(ErrWrongKind)},
        {u"Left", {intOf(5), intOf(-1)}, fails(ErrInvalidValue)},  // the count is checked first
        {u"Left", {intOf(5), intOf(1)}, fails(ErrWrongKind)},
        {u"Left", {stringOf(u"abcdef"), floatOf(2.5f)}, gives(u"ab")},
        {u"Left", {stringOf(u"abcdef"), currencyOf(25000)}, gives(u"abc")},
        {u"Left", {stringOf(u""), intOf(3)}, gives(u"")},
        {u"Right", {stringOf(u"abc"), intOf(2)}, gives(u"bc")},
        {u"Right", {stringOf(u"abc"), intOf(9)}, gives(u"abc")},
        {u"Right", {stringOf(u"abc"), intOf(0)}, gives(u"")},
        {u"Right", {stringOf(u"abc"), intOf(-3)}, fails(ErrInvalidValue)},

        {u"Mid", {stringOf(u"abcdef"), intOf(2), intOf(3)}, gives(u"bcd")},
        {u"Mid", {stringOf(u"abcdef"), intOf(0), intOf(2)}, gives(u"ab")},
        {u"Mid", {stringOf(u"abc"), intOf(5), intOf(1)}, gives(u"")},
        {u"Mid", {stringOf(u"abc"), intOf(4), intOf(1)}, gives(u"")},
        {u"Mid", {stringOf(u"abc"), intOf(2), intOf(-1)}, gives(u"bc")},
        {u"Mid", {stringOf(u"abc"), intOf(3), intOf(100)}, gives(u"c")},
        {u"Mid", {stringOf(u""), intOf(1), intOf(-1)}, gives(u"")},
        {u"Mid", {stringOf(u"abc"), intOf(2), intOf(-2)}, fails(ErrInvalidValue)},
        {u"Mid", {stringOf(u"abc"), intOf(-1), intOf(1)}, fails(ErrInvalidValue)},
        {u"Mid", {stringOf(u"abc"), stringOf(u"1"), intOf(-5)}, fails(ErrWrongKind)},
        {u"Mid", {stringOf(u"abc"), intOf(1), typed(VtVariant)}, fails(ErrWrongKind)},
        {u"Mid", {intOf(7), intOf(1), intOf(-2)}, fails(ErrInvalidValue)},
        {u"Mid", {intOf(7), intOf(1), intOf(1)}, fails(ErrWrongKind)},

        {u"Space", {intOf(0)}, gives(u"")},
        {u"Space", {intOf(3)}, gives(u"   ")},
        {u"Space", {doubleOf(2.0)}, gives(u"  ")},
        {u"Space", {intOf(-1)}, fails(ErrInvalidValue)},
        {u"Space", {stringOf(u"3")}, fails(ErrWrongKind)},
    };
    // Each case's arguments are released inside check, so cases cannot be run twice.
    checkAll(cases);
}

TEST_F(StandardFunctionsTest, NumberFunctions) {
    // Val reads $ hex and % binary after optional leading whitespace and sign, and stops at the
    // first digit that does not fit ("%102" gives 2). It wraps to 32 bits: 4294967297 = 2^32 + 1
    // gives 1. Int cuts toward zero, so currency -15000 (-1.5 scaled by 10000) gives -1. SizeOf
    // reads its argument as a type code, gives 0 for unknown codes, and reads the integer field
    // even of a VtWord record.
    std::vector<Case> cases = {
        {u"Val", {stringOf(u"$FF")}, gives(intOf(255))},
        {u"Val", {stringOf(u"$ff")}, gives(intOf(255))},
        {u"Val", {stringOf(u"-%101")}, gives(intOf(-5))},
        {u"Val", {stringOf(u"  \t12abc")}, gives(intOf(12))},
        {u"Val", {stringOf(u"+42")}, gives(intOf(42))},
        {u"Val", {stringOf(u"%102")}, gives(intOf(2))},
        {u"Val", {stringOf(u"$FFFFFFFF")}, gives(intOf(-1))},
        {u"Val", {stringOf(u"4294967297")}, gives(intOf(1))},
        {u"Val", {stringOf(u"abc")}, gives(intOf(0))},
        {u"Val", {stringOf(u"-$")}, gives(intOf(0))},
        {u"Val", {stringOf(u"")}, gives(intOf(0))},
        {u"Val", {intOf(3)}, fails(ErrWrongKind)},

        {u"Int", {doubleOf(2.7)}, gives(intOf(2))},
        {u"Int", {doubleOf(-2.7)}, gives(intOf(-2))},
        {u"Int", {floatOf(2.9f)}, gives(intOf(2))},
        {u"Int", {currencyOf(-15000)}, gives(intOf(-1))},
        {u"Int", {intOf(-7, VtLong)}, gives(intOf(-7))},
        {u"Int", {stringOf(u"2")}, fails(ErrWrongKind)},
        {u"Int", {typed(VtEmpty)}, fails(ErrWrongKind)},

        {u"SizeOf", {intOf(VtEmpty)}, gives(intOf(0))},
        {u"SizeOf", {intOf(VtByte)}, gives(intOf(1))},
        {u"SizeOf", {intOf(VtWord)}, gives(intOf(2))},
        {u"SizeOf", {intOf(VtCharacter)}, gives(intOf(2))},
        {u"SizeOf", {intOf(VtLong)}, gives(intOf(4))},
        {u"SizeOf", {intOf(VtInteger)}, gives(intOf(4))},
        {u"SizeOf", {intOf(VtCurrency)}, gives(intOf(8))},
        {u"SizeOf", {intOf(VtFloat)}, gives(intOf(4))},
        {u"SizeOf", {intOf(VtDouble)}, gives(intOf(8))},
        {u"SizeOf", {intOf(VtString)}, gives(intOf(4))},
        {u"SizeOf", {intOf(VtVariant)}, gives(intOf(10))},
        {u"SizeOf", {intOf(11)}, gives(intOf(0))},
        {u"SizeOf", {intOf(VtIntegerPtr)}, gives(intOf(0))},
        {u"SizeOf", {intOf(VtCurrency, VtWord)}, gives(intOf(8))},
        {u"SizeOf", {doubleOf(6.0)}, fails(ErrWrongKind)},

        {u"Str", {intOf(200, VtByte)}, gives(u"200")},
        {u"Str", {intOf(7, VtWord)}, gives(u"7")},
        {u"Str", {intOf(65, VtCharacter)}, gives(u"65")},
        {u"Str", {intOf(-42, VtLong)}, gives(u"-42")},
        {u"Str", {intOf(-2147483647 - 1)}, gives(u"-2147483648")},
        {u"Str", {currencyOf(15000)}, gives(u"1.5000")},
        {u"Str", {floatOf(1.5f)}, gives(u"1.5000000000")},
        {u"Str", {doubleOf(1.5)}, gives(u"1.5000000000")},
        {u"Str", {doubleOf(kNaN)}, gives(u"NaN")},
        {u"Str", {doubleOf(kInf)}, gives(u"+Infinity")},
        {u"Str", {doubleOf(-kInf)}, gives(u"-Infinity")},
        {u"Str", {stringOf(u"1")}, fails(ErrWrongKind)},
        {u"Str", {typed(VtEmpty)}, fails(ErrWrongKind)},
        {u"Str", {typed(VtVariant)}, fails(ErrWrongKind)},

        {u"StrD", {doubleOf(1.0), intOf(0)}, gives(u"1")},
        {u"StrD", {doubleOf(-2.5), intOf(3)}, gives(u"-2.500")},
        {u"StrD", {intOf(7), intOf(2)}, gives(u"7.00")},
        {u"StrD", {currencyOf(15000), intOf(1)}, gives(u"1.5")},
        {u"StrD", {floatOf(0.5f), intOf(2)}, gives(u"0.50")},
        {u"StrD", {doubleOf(kNaN), intOf(3)}, gives(u"NaN")},
        {u"StrD", {doubleOf(-kInf), intOf(3)}, gives(u"-Infinity")},
        {u"StrD", {doubleOf(1.0), intOf(512)}, gives(u"1." + std::u16string(512, u'0'))},
        {u"StrD", {doubleOf(1.0), intOf(600)}, gives(u"1." + std::u16string(512, u'0'))},
        {u"StrD", {doubleOf(1.0), intOf(-1)}, fails(ErrInvalidValue)},
        {u"StrD", {stringOf(u"1"), intOf(-1)}, fails(ErrInvalidValue)},  // decimals are checked first
        {u"StrD", {stringOf(u"1"), intOf(1)}, fails(ErrWrongKind)},
        {u"StrD", {doubleOf(1.0), stringOf(u"1")}, fails(ErrWrongKind)},

        {u"ValC", {stringOf(u"1.5")}, gives(currencyOf(15000))},
        {u"ValC", {stringOf(u"-2.25")}, gives(currencyOf(-22500))},
        {u"ValC", {stringOf(u"")}, gives(currencyOf(0))},
        {u"ValC", {intOf(1)}, fails(ErrWrongKind)},

        {u"ValD", {stringOf(u"1.5e3")}, gives(doubleOf(1500.0))},
        {u"ValD", {stringOf(u"+Infinity")}, gives(doubleOf(kInf))},
        {u"ValD", {stringOf(u"+infinity")}, gives(doubleOf(kInf))},
        {u"ValD", {stringOf(u"-Infinity")}, gives(doubleOf(-kInf))},
        {u"ValD", {stringOf(u"nan")}, gives(doubleOf(kNaN))},
        {u"ValD", {stringOf(u" +Infinity")}, gives(doubleOf(0.0))},  // only the whole text is the word
        {u"ValD", {stringOf(u"x")}, gives(doubleOf(0.0))},
        {u"ValD", {stringOf(u"")}, gives(doubleOf(0.0))},
        {u"ValD", {stringOf(u" \n-0.5x")}, gives(doubleOf(-0.5))},
        {u"ValD", {stringOf(u".5")}, gives(doubleOf(0.5))},
        {u"ValD", {stringOf(u"2e")}, gives(doubleOf(2.0))},
        {u"ValD", {stringOf(u"1,5")}, gives(doubleOf(1.0))},
        {u"ValD", {stringOf(u"1e400")}, gives(doubleOf(kInf))},
        {u"ValD", {doubleOf(1.0)}, fails(ErrWrongKind)},
        {u"ValF", {stringOf(u"NaN")}, gives(floatOf(std::numeric_limits<float>::quiet_NaN()))},
        {u"ValF", {stringOf(u"2.5")}, gives(floatOf(2.5f))},
        {u"ValF", {stringOf(u"0.1")}, gives(floatOf(0.1f))},
        {u"ValF", {stringOf(u"1e39")}, gives(floatOf(std::numeric_limits<float>::infinity()))},
        {u"ValF", {intOf(1)}, fails(ErrWrongKind)},
    };
    // Str writes four decimals for currency and ten for float and double. StrD caps the decimals
    // at 512, so 600 gives 512 zeros. ValC scales by 10000 (1.5 gives 15000). ValD and ValF take
    // the infinity and NaN words only as the whole text, stop at "," and overflow to infinity.
    checkAll(cases);
}

TEST_F(StandardFunctionsTest, LenOfSpaceAndConvertedArgumentsStayConverted) {
    // Space's result is passed straight into Len to check its length.
    const RuntimeFunctionDescriptor* space = findRuntimeFunction(std::u16string_view(u"Space"));
    const RuntimeFunctionDescriptor* len = findRuntimeFunction(std::u16string_view(u"Len"));
    ASSERT_TRUE(space && len);
    // RecordList frees the argument at scope end; after conversion it holds an integer, so there
    // is nothing to free.
    RecordList arguments{doubleOf(3.0)};
    ValueRecord text = typed(VtEmpty), length = typed(VtEmpty);
    // Space converts the caller's double record to VtInteger in place, and that conversion stays
    // after the call.
    ASSERT_EQ(space->handler(nullptr, std::int32_t(space->id), 1, arguments.data(), &text), 0);
    EXPECT_EQ(recordType(&arguments[0]), VtInteger);  // converted in place
    ASSERT_EQ(len->handler(nullptr, std::int32_t(len->id), 1, &text, &length), 0);
    EXPECT_EQ(recordInt(&length), 3);
    // Only the string result needs releasing; the integer length holds no block.
    releaseValue(&text);
}

// The string-producing functions fail cleanly when their result cannot be allocated.
TEST_F(StandardFunctionsTest, StringResultsWithoutMemoryFailAndStayEmpty) {
    std::vector<Case> cases = {
        {u"Chr", {intOf(65)}, fails(ErrOutOfMemory)},
        {u"Lcase", {stringOf(u"ABC")}, fails(ErrOutOfMemory)},
        {u"Ucase", {stringOf(u"abc")}, fails(ErrOutOfMemory)},
        {u"Trim", {stringOf(u" a ")}, fails(ErrOutOfMemory)},
        {u"Left", {stringOf(u"abc"), intOf(2)}, fails(ErrOutOfMemory)},
        {u"Right", {stringOf(u"abc"), intOf(2)}, fails(ErrOutOfMemory)},
        {u"Mid", {stringOf(u"abc"), intOf(2), intOf(1)}, fails(ErrOutOfMemory)},
        {u"Space", {intOf(3)}, fails(ErrOutOfMemory)},
        {u"Str", {currencyOf(15000)}, fails(ErrOutOfMemory)},
        {u"StrD", {doubleOf(1.0), intOf(2)}, fails(ErrOutOfMemory)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << utf16ToUtf8(cases[i].function));
        // Failure is switched on only after the case's arguments exist, so only allocations inside
        // the handler fail; it is switched off before the next case is checked.
        arenaInjectFailure(1, true);
        check(cases[i]);
        arenaInjectFailure(0);
    }
}

// The interpreter's form: a text function's result put in a record that already holds a value (eax). A
// string result takes the block of the string there, or of the spare, when it fits, so it needs no
// allocation; an integer result leaves the string it replaces as the spare. Every case runs with every
// allocation failing, except those that must allocate, which must fail cleanly and change nothing.
TEST_F(StandardFunctionsTest, TextResultsReuseTheBlockTheirRecordOrTheSpareHolds) {
    // A 200-unit block is too large to keep for a one-character result, so that row must allocate.
    const std::u16string longText(200, u'x');
    struct Row {
        const char* name;
        std::uint32_t id;
        std::u16string held;     // the record's string before; empty: it holds the integer 7
        bool textIsHeld;         // the function reads the record's own string
        std::u16string text;     // otherwise this
        std::int32_t first, second;
        bool spare;              // a spare block of 8 units is given
        bool allocates;          // the result needs a new block
        std::u16string wantText;  // string results
        std::int32_t wantInt;     // integer results
    };
    const std::vector<Row> rows = {
        {"Mid of its own text", runtime::IdMid, u"abcdef", true, u"", 2, 3, false, false, u"bcd", 0},
        {"Lcase of its own text", runtime::IdLcase, u"AbC", true, u"", 0, 0, false, false, u"abc", 0},
        {"Trim into a held string", runtime::IdTrim, u"0123456789", false, u"  padded  ", 0, 0, false, false, u"padded", 0},
        {"Right into the spare", runtime::IdRight, u"", false, u"abcdef", 2, 0, true, false, u"ef", 0},
        {"Len leaves its string as the spare", runtime::IdLen, u"abcdef", true, u"", 0, 0, true, false, u"", 6},
        {"Asc of its own text", runtime::IdAsc, u"Zebra", true, u"", 0, 0, false, false, u"", 90},
        {"a short text does not keep a long string's block", runtime::IdMid, longText, true, u"", 1, 1, false, true,
         u"x", 0},
        {"a text longer than the held block", runtime::IdUcase, u"ab", false, u"abcdefghijklmnopqrstuvwxyz", 0, 0,
         false, true, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
        {"no held string and no spare", runtime::IdLeft, u"", false, u"abc", 2, 0, false, true, u"ab", 0},
        {"an empty result is the null string", runtime::IdMid, u"abc", true, u"", 9, 1, true, false, u"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The live block count is saved, so each row must free exactly what it allocated.
        const std::int64_t blocks = arenaLiveBlocks();
        // Empty held text means the record starts as the integer 7, holding no string.
        ValueRecord result = row.held.empty() ? intOf(7) : stringOf(row.held);
        const char16_t* heldBlock = recordString(&result);
        // The spare is allocated before failure is switched on, so it exists in the rows that give
        // one.
        char16_t* spare = row.spare ? allocSysStringLen(8) : nullptr;
        const char16_t* spareBlock = spare;
        const std::u16string text = row.textIsHeld ? row.held : row.text;
        // For held text, the view points into the very block the result may overwrite.
        const std::u16string_view view = row.textIsHeld ? sysStringView(heldBlock) : std::u16string_view(text);
        // Len and Asc give integers; the other ids give strings.
        const bool wantsString = row.id != runtime::IdLen && row.id != runtime::IdAsc;

        arenaInjectFailure(1, true);
        // The first call runs with every allocation failing, so rows that need no new block must
        // succeed here.
        const std::int32_t failing = runtime::textFunctionResult(row.id, view, row.first, row.second, &result,
                                                                 row.spare ? &spare : nullptr);
        arenaInjectFailure(0);
        // A row that must allocate has to fail without touching the record or the spare, then
        // succeed once allocation works again.
        if (row.allocates) {
            EXPECT_EQ(failing, ErrOutOfMemory);
            EXPECT_EQ(recordString(&result), heldBlock) << "the record unchanged";
            EXPECT_EQ(spare, spareBlock) << "the spare unchanged";
            ASSERT_EQ(runtime::textFunctionResult(row.id, view, row.first, row.second, &result,
                                                  row.spare ? &spare : nullptr), 0);
        } else {
            ASSERT_EQ(failing, 0);
        }
        if (wantsString) {
            EXPECT_EQ(recordType(&result), VtString);
            EXPECT_EQ(textOf(result), row.wantText);
            // An empty result is stored as a null string pointer.
            if (row.wantText.empty()) EXPECT_EQ(recordString(&result), nullptr);
            // Without allocation, the result sits in the held block, or in the spare when nothing
            // was held.
            if (!row.allocates && !row.wantText.empty())
                EXPECT_EQ(recordString(&result), row.held.empty() ? spareBlock : heldBlock) << "the block reused";
        } else {
            EXPECT_EQ(recordType(&result), VtInteger);
            EXPECT_EQ(recordInt(&result), row.wantInt);
            // For Len, the string the record held becomes the new spare.
            if (row.spare) EXPECT_EQ(spare, heldBlock) << "the replaced string kept as the spare";
        }
        releaseValue(&result);
        // The spare may be the original block, the replaced string or null.
        freeSysString(spare);
        EXPECT_EQ(arenaLiveBlocks(), blocks) << "nothing lost or leaked";
    }
}

// ValD and ValF read "." as the point whatever the process locale says.
TEST_F(StandardFunctionsTest, ValDIgnoresTheProcessLocale) {
    // The locale name is copied because the pointer setlocale returns may be overwritten by the
    // next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // tools/install-deps.sh generates this locale.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Parsing "1,5" as 1.5 confirms the locale really uses a decimal comma; otherwise the locale
    // is restored and the test is skipped.
    if (set == nullptr || std::strtod("1,5", nullptr) != 1.5) {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    // Under the comma locale, "1,5" must still give 1.0, and the formatting functions must still
    // write "."; Ucase of "ié" is checked under it too.
    std::vector<Case> cases = {
        {u"ValD", {stringOf(u"1.5e3")}, gives(doubleOf(1500.0))},
        {u"ValD", {stringOf(u"-0.25")}, gives(doubleOf(-0.25))},
        {u"ValD", {stringOf(u"1,5")}, gives(doubleOf(1.0))},
        {u"ValF", {stringOf(u"2.5")}, gives(floatOf(2.5f))},
        {u"StrD", {doubleOf(2.5), intOf(2)}, gives(u"2.50")},
        {u"Str", {doubleOf(-0.5)}, gives(u"-0.5000000000")},
        {u"Ucase", {stringOf(u"i\u00E9")}, gives(u"I\u00C9")},
    };
    checkAll(cases);
    // The checks use EXPECT, so this restore still runs after a failure, and later tests see the
    // original locale.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace orvitex::test
