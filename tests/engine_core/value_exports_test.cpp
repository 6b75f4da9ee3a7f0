// The exported value functions: setters, getters, clearing and copying, string ownership.
#include <gtest/gtest.h>

#include "core/arena.h"
#include "value_test_util.h"

namespace orvitex::test {
namespace {

// Each integer setter runs on a record whose eight value bytes are all 0xFF. Without clear only
// the low four bytes and the type change, so byte 4 stays 0xFF. With clear, byte 4 reads 0. The
// value 300 reads back whole, even for byte.
TEST(ValueExports, IntegerSettersStoreTheirCodeAndLeaveBytes4To7WithoutClear) {
    using Setter = int32_t (*)(ValueRecord*, int32_t, int32_t);
    using Getter = int32_t (*)(const ValueRecord*);
    // Pairs each setter with its getter and the type code the setter must store.
    struct Case {
        Setter set;
        Getter get;
        std::int32_t type;
    };
    const Case cases[] = {{Orvitex_VarSetByte, Orvitex_VarGetByte, VtByte},
                          {Orvitex_VarSetWord, Orvitex_VarGetWord, VtWord},
                          {Orvitex_VarSetCharacter, Orvitex_VarGetCharacter, VtCharacter},
                          {Orvitex_VarSetLong, Orvitex_VarGetLong, VtLong},
                          {Orvitex_VarSetInteger, Orvitex_VarGetInteger, VtInteger}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ValueRecord r = currencyOf(-1);  // all value bytes 0xFF
        ASSERT_EQ(c.set(&r, 300, 0), 0);
        EXPECT_EQ(recordType(&r), c.type);
        EXPECT_EQ(c.get(&r), 300);  // never masked to the kind's width
        EXPECT_EQ(r.value[4], 0xFF);
        ASSERT_EQ(c.set(&r, 5, 1), 0);
        EXPECT_EQ(r.value[4], 0) << "clear zeroes all 8 bytes first";
        // A null record gives ErrInvalidArgument from a setter but a plain 0 from a getter.
        EXPECT_EQ(c.set(nullptr, 1, 0), ErrInvalidArgument);
        EXPECT_EQ(c.get(nullptr), 0);
    }
}

TEST(ValueExports, WideSettersAndGetters) {
    ValueRecord r = empty();
    // Currency arrives as a low and a high 32-bit part. The low part 0x89ABCDEF with a high part
    // of -2 (0xFFFFFFFE) assembles to 0xFFFFFFFE89ABCDEF.
    ASSERT_EQ(Orvitex_VarSetCurrency(&r, 0x89ABCDEFu, -2, 0), 0);
    EXPECT_EQ(recordType(&r), VtCurrency);
    EXPECT_EQ(Orvitex_VarGetCurrency(&r), static_cast<std::int64_t>(0xFFFFFFFE89ABCDEFull));
    ASSERT_EQ(Orvitex_VarSetFloat(&r, 1.5f, 0), 0);
    EXPECT_EQ(Orvitex_VarGetFloat(&r), 1.5f);
    EXPECT_EQ(recordType(&r), VtFloat);
    ASSERT_EQ(Orvitex_VarSetDouble(&r, -2.25, 0), 0);
    EXPECT_EQ(Orvitex_VarGetDouble(&r), -2.25);
    // Getters read the bytes as they are, whatever the type.
    EXPECT_EQ(Orvitex_VarGetInteger(&r), recordInt(&r));
    // Each getter returns zero for a null record instead of failing.
    EXPECT_EQ(Orvitex_VarGetCurrency(nullptr), 0);
    EXPECT_EQ(Orvitex_VarGetDouble(nullptr), 0.0);
    EXPECT_EQ(Orvitex_VarGetFloat(nullptr), 0.0f);
    EXPECT_EQ(Orvitex_VarSetDouble(nullptr, 1, 0), ErrInvalidArgument);
}

TEST(ValueExports, StringsAreOwnedCopiedAndReleased) {
    const std::int64_t before = arenaLiveBlocks();
    ValueRecord r = empty();
    // A null source gives a string record with a null pointer, which differs from the zero-length
    // text set next.
    ASSERT_EQ(Orvitex_VarSetString(&r, nullptr, 0), 0);
    EXPECT_EQ(recordType(&r), VtString);
    EXPECT_EQ(recordString(&r), nullptr);

    ASSERT_EQ(Orvitex_VarSetString(&r, u"", 1), 0);
    ASSERT_NE(recordString(&r), nullptr) << "the empty text is a zero-length string";
    EXPECT_EQ(sysStringLength(recordString(&r)), 0);

    ASSERT_EQ(Orvitex_VarSetString(&r, u"h\u00e9llo", 1), 0);
    const char16_t* s = recordString(&r);
    ASSERT_NE(s, nullptr);
    // The layout: a 32-bit byte count before the first unit and a zero unit after the last.
    std::uint32_t bytes;
    // "héllo" is five UTF-16 units, so the count before the first unit is 10 bytes and s[5] is the
    // terminator.
    std::memcpy(&bytes, reinterpret_cast<const std::uint8_t*>(s) - 4, 4);
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(s[5], 0);
    // The 12 bytes are the 10 text bytes plus the 2-byte terminator.
    EXPECT_TRUE(inArena(s, 12));
    std::uint64_t raw;
    // The string pointer occupies the first eight value bytes; a value below 2^32 shows the upper
    // half is zero.
    std::memcpy(&raw, r.value, 8);
    EXPECT_LT(raw, 1ull << 32) << "stored zero-extended and below 4 GB";

    ValueRecord copy = intOf(1);
    // Copying a string onto an integer record makes the destination a string with its own text.
    ASSERT_EQ(Orvitex_VarCopy(&copy, &r, 1), 0);
    EXPECT_NE(recordString(&copy), s) << "copy duplicates the text";
    EXPECT_EQ(textOf(copy), u"h\u00e9llo");

    ValueRecord emptyCopy = empty(), emptyText = stringOf(u"");
    ASSERT_EQ(Orvitex_VarCopy(&emptyCopy, &emptyText, 0), 0);
    EXPECT_NE(recordString(&emptyCopy), nullptr) << "a zero-length string stays a string, not null";

    // Copying a record onto itself changes nothing (and frees nothing).
    ASSERT_EQ(Orvitex_VarCopy(&r, &r, 1), 0);
    EXPECT_EQ(recordString(&r), s);
    EXPECT_EQ(textOf(r), u"h\u00e9llo");

    // Clearing setters free the string; keep type keeps the code.
    ASSERT_EQ(Orvitex_VarClear(&copy, 1), 0);
    EXPECT_EQ(recordType(&copy), VtString);
    EXPECT_EQ(recordString(&copy), nullptr);
    // The clearing integer setter frees r's text and VarClear frees the two copies; emptyText is
    // released by hand, and then every block is back.
    ASSERT_EQ(Orvitex_VarSetInteger(&r, 3, 1), 0);
    ASSERT_EQ(Orvitex_VarClear(&emptyCopy, 0), 0);
    EXPECT_EQ(recordType(&emptyCopy), VtEmpty);
    releaseValue(&emptyText);
    EXPECT_EQ(arenaLiveBlocks(), before);

    EXPECT_EQ(Orvitex_VarClear(nullptr, 0), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_VarCopy(nullptr, &r, 0), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_VarCopy(&r, nullptr, 0), ErrInvalidArgument);
}

// A failed allocation still turns the destination into a string record with a null pointer, both
// for the setter and for a copy.
TEST(ValueExports, OutOfMemoryLeavesAStringRecordWithNullValue) {
    const std::int64_t before = arenaLiveBlocks();
    ValueRecord r = intOf(5);
    arenaInjectFailure(1);
    EXPECT_EQ(Orvitex_VarSetString(&r, u"abc", 1), ErrOutOfMemory);
    EXPECT_EQ(recordType(&r), VtString);
    EXPECT_EQ(recordString(&r), nullptr);

    ValueRecord source = stringOf(u"abc"), destination = empty();
    arenaInjectFailure(1);
    EXPECT_EQ(Orvitex_VarCopy(&destination, &source, 0), ErrOutOfMemory);
    arenaInjectFailure(0);
    EXPECT_EQ(recordType(&destination), VtString);
    EXPECT_EQ(recordString(&destination), nullptr);
    // The failed copy leaves the source owning its text, so it is released here.
    releaseValue(&source);
    EXPECT_EQ(arenaLiveBlocks(), before);
}

TEST(ValueExports, ClearingSetStringMayTakeItsTextFromTheRecordItself) {
    // A handler trimming an argument in place passes a pointer into the record's own string.
    const std::int64_t before = arenaLiveBlocks();
    ValueRecord r = stringOf(u"  hello");
    // The source points two units into the record's own text. The clearing setter must take the
    // text before freeing the old string, or it would read freed memory.
    ASSERT_EQ(Orvitex_VarSetString(&r, recordString(&r) + 2, 1), 0);
    EXPECT_EQ(textOf(r), u"hello");
    releaseValue(&r);
    EXPECT_EQ(arenaLiveBlocks(), before);
}

TEST(ValueExports, ARecordWithAForeignPointerIsNotFreed) {
    // A string record whose pointer is not an engine string must not be freed or read.
    char16_t foreign[] = u"host text";
    ValueRecord r = empty();
    // Built by hand around a stack array, so the pointer has no byte-count prefix and lies outside
    // the arena.
    setRecordString(&r, foreign);
    setRecordType(&r, VtString);
    // Clearing must neither free nor write through that pointer; the first character still being
    // 'h' is the check.
    EXPECT_EQ(Orvitex_VarClear(&r, 0), 0);
    EXPECT_EQ(foreign[0], u'h');
}

}  // namespace
}  // namespace orvitex::test
