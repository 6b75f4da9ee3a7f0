// MemoryStream: growth, seeking, fixed-width and string access, short reads and failed growth.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/arena.h"
#include "core/memory_stream.h"

namespace orvitex {
namespace {

struct StreamCloser {
    // streamFree(1) releases the buffer along with the stream. streamFree(0), used further down,
    // hands the buffer to the caller instead.
    void operator()(MemoryStream* s) const {
        if (s) s->streamFree(1);
    }
};
using StreamPtr = std::unique_ptr<MemoryStream, StreamCloser>;

TEST(MemoryStream, ConstructionNeedsPositiveSizes) {
    // The initial size and the growth step must both be positive.
    EXPECT_EQ(newMemoryStream(0, 16, 0), nullptr);
    EXPECT_EQ(newMemoryStream(16, 0, 0), nullptr);
    EXPECT_EQ(newMemoryStream(-1, 16, 0), nullptr);
    arenaInjectFailure(2);  // the object succeeds, the buffer fails
    EXPECT_EQ(newMemoryStream(16, 16, 0), nullptr);
    arenaInjectFailure(0);
}

TEST(MemoryStream, GrowsByWholeStepsWithZeroBytes) {
    StreamPtr s(newMemoryStream(16384, 1024, 0));
    ASSERT_TRUE(s);
    // Seeks to 16380 in a 16384-byte buffer. The 8-byte quad then needs 16388 bytes, so the
    // capacity grows by one 1024-byte step to 17408.
    ASSERT_EQ(s->streamSeek(16380), 1);
    // The low half comes first and is stored little-endian, so the first byte is 0x44 and the last
    // is 0x55.
    ASSERT_EQ(s->streamWriteQuad(0x11223344u, 0x55667788), 1);
    EXPECT_EQ(s->capacity(), 17408);
    EXPECT_EQ(s->streamSize(), 16388);
    EXPECT_EQ(s->streamPosition(), 16388);
    // Only what was written is non-zero.
    const std::uint8_t* b = s->streamBuffer();
    for (int i = 0; i < 16380; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[16380], 0x44);
    EXPECT_EQ(b[16387], 0x55);
    // One more byte needs 16389 bytes, which fits in 17408.
    EXPECT_EQ(s->streamWriteByte(1), 1);
    EXPECT_EQ(s->capacity(), 17408) << "room left, no growth";
}

TEST(MemoryStream, SeekBeyondTheSizeFillsWithZeros) {
    StreamPtr s(newMemoryStream(16384, 1024, 0));
    ASSERT_TRUE(s);
    // Seeking past the size raises the size to the position and fills the gap with zeros.
    ASSERT_EQ(s->streamSeek(42), 1);
    EXPECT_EQ(s->streamSize(), 42);
    EXPECT_EQ(s->streamPosition(), 42);
    for (int i = 0; i < 42; ++i) ASSERT_EQ(s->streamBuffer()[i], 0);
    EXPECT_EQ(s->streamSeek(42), 1) << "exactly the size";
    EXPECT_EQ(s->capacity(), 16384);
    // A negative seek returns 0 and keeps the position.
    EXPECT_EQ(s->streamSeek(-1), 0);
    EXPECT_EQ(s->streamPosition(), 42);
    ASSERT_EQ(s->streamSeek(0), 1);
    // Eof is 1 only when the position equals the size.
    EXPECT_EQ(s->streamEof(), 0);
    ASSERT_EQ(s->streamSeek(42), 1);
    EXPECT_EQ(s->streamEof(), 1);
}

TEST(MemoryStream, FixedWidthRoundTripAndSignExtension) {
    // A four-byte capacity and step force several growths during the writes below.
    StreamPtr s(newMemoryStream(4, 4, 0));
    ASSERT_TRUE(s);
    // Only the low byte of 0x1FF is stored. Read back as a signed byte, it is -1.
    ASSERT_EQ(s->streamWriteByte(0x1FF), 1);
    // 0x18000 keeps its low 16 bits, 0x8000, which reads back as the signed word -32768.
    ASSERT_EQ(s->streamWriteWord(0x18000), 1);
    // Characters read back unsigned, so 0xFFFF stays 65535.
    ASSERT_EQ(s->streamWriteCharacter(0xFFFF), 1);
    ASSERT_EQ(s->streamWriteInteger(-5), 1);
    ASSERT_EQ(s->streamWriteLong(7), 1);
    // Low half 1 and high half -1 read back as 0xFFFFFFFF00000001.
    ASSERT_EQ(s->streamWriteQuad(1, -1), 1);
    ASSERT_EQ(s->streamWriteFloat(1.5f), 1);
    ASSERT_EQ(s->streamWriteDouble(-0.25), 1);
    const std::uint8_t data[3] = {1, 2, 3};
    ASSERT_EQ(s->streamWriteData(data, 3), 1);
    // A null source or a zero count writes nothing and returns 0.
    EXPECT_EQ(s->streamWriteData(nullptr, 3), 0);
    EXPECT_EQ(s->streamWriteData(data, 0), 0);
    // 1+2+2+4+4+8+4+8+3 gives 36 bytes.
    EXPECT_EQ(s->streamSize(), 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 3);

    ASSERT_EQ(s->streamSeek(0), 1);
    EXPECT_EQ(s->streamReadByte(), -1);
    EXPECT_EQ(s->streamReadWord(), -32768);
    EXPECT_EQ(s->streamReadCharacter(), 0xFFFF);
    EXPECT_EQ(s->streamReadInteger(), -5);
    EXPECT_EQ(s->streamReadLong(), 7);
    EXPECT_EQ(s->streamReadQuad(), static_cast<std::int64_t>(0xFFFFFFFF00000001ull));
    EXPECT_EQ(s->streamReadFloat(), 1.5f);
    EXPECT_EQ(s->streamReadDouble(), -0.25);
    std::uint8_t out[8] = {};
    // The result is the number of bytes copied, 3 of the 8 asked for. At the end, or with a null
    // destination, it is 0.
    EXPECT_EQ(s->streamReadData(out, 8), 3) << "short read copies what remains";
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(s->streamReadData(out, 8), 0);
    EXPECT_EQ(s->streamReadData(nullptr, 8), 0);
}

TEST(MemoryStream, ShortFixedWidthReadsReturnZeroAndStay) {
    StreamPtr s(newMemoryStream(8, 8, 0));
    ASSERT_TRUE(s);
    const std::uint8_t bytes[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_EQ(s->streamWriteData(bytes, 3), 1);
    ASSERT_EQ(s->streamSeek(0), 1);
    // Only 3 bytes are stored, too few for a 4- or 8-byte value. Each such read returns 0 and
    // leaves the position at 0.
    EXPECT_EQ(s->streamReadInteger(), 0);
    EXPECT_EQ(s->streamReadQuad(), 0);
    EXPECT_EQ(s->streamReadDouble(), 0.0);
    EXPECT_EQ(s->streamPosition(), 0);
    ASSERT_EQ(s->streamSeek(2), 1);
    // At position 2 one byte remains, so a word read fails the same way. A byte read still works
    // and sign-extends 0xCC.
    EXPECT_EQ(s->streamReadWord(), 0);
    EXPECT_EQ(s->streamPosition(), 2);
    EXPECT_EQ(s->streamReadByte(), static_cast<std::int8_t>(0xCC));
    EXPECT_EQ(s->streamReadByte(), 0);
}

TEST(MemoryStream, StringsInEachFormat) {
    struct Case {
        std::int32_t format;
        std::vector<std::uint8_t> bytes;  // as stored, terminator included
    };
    // The text A, é, € in each encoding. The UTF-16 rows are little-endian with a two-byte
    // terminator.
    const Case cases[] = {
        {FormatUtf8, {'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0}},
        {FormatAnsi, {'A', 0xE9, 0x80, 0}},
        {FormatUtf16, {'A', 0, 0xE9, 0, 0xAC, 0x20, 0, 0}},
        {42, {'A', 0, 0xE9, 0, 0xAC, 0x20, 0, 0}},  // unknown formats are UTF-16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A two-byte buffer with a two-byte step makes the string write grow it.
        StreamPtr s(newMemoryStream(2, 2, 0));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->streamWriteString(u"A\u00e9\u20ac", c.format), 1);
        ASSERT_EQ(s->streamSize(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(s->streamBuffer(), s->streamBuffer() + s->streamSize()), c.bytes);
        ASSERT_EQ(s->streamSeek(0), 1);
        EXPECT_EQ(s->streamReadString(c.format), u"A\u00e9\u20ac");
        // Reading consumes the terminator, which leaves the position at the size.
        EXPECT_EQ(s->streamPosition(), s->streamSize());
    }
}

TEST(MemoryStream, ReadStringStopsAtTheSize) {
    StreamPtr s(newMemoryStream(64, 64, 0));
    ASSERT_TRUE(s);
    const std::uint8_t ab[] = {'A', 0, 'B', 0, 0, 0, 'C', 0};
    ASSERT_EQ(s->streamWriteData(ab, sizeof ab), 1);
    ASSERT_EQ(s->streamSeek(0), 1);
    // The UTF-16 read stops at the two zero bytes after "AB" and moves past them, 2+2+2 = 6.
    EXPECT_EQ(s->streamReadString(FormatUtf16), u"AB");
    EXPECT_EQ(s->streamPosition(), 6);
    // No terminator before the size: the text ends there and the position stops at the size, although the
    // buffer beyond it holds more non-zero bytes from an earlier, longer content.
    std::memset(s->streamBuffer() + 8, 'Z', 8);
    // From position 6 only "C" and its high byte remain. The read ends at size 8 without a
    // terminator and ignores the 'Z' bytes beyond it.
    EXPECT_EQ(s->streamReadString(FormatUtf16), u"C");
    EXPECT_EQ(s->streamPosition(), 8);
    // At the size, a read returns the empty text and does not move.
    EXPECT_EQ(s->streamReadString(FormatUtf8), u"");
    EXPECT_EQ(s->streamPosition(), 8);
    ASSERT_EQ(s->streamSeek(7), 1);
    EXPECT_EQ(s->streamReadString(FormatUtf16), u"") << "one byte left is less than a terminator";
    EXPECT_EQ(s->streamPosition(), 7);
}

TEST(MemoryStream, FailedGrowthSetsTheErrorFlagAndWritesNothing) {
    StreamPtr s(newMemoryStream(4, 4, 0));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->streamWriteInteger(1), 1);
    std::uint8_t* before = s->streamBuffer();
    arenaInjectFailure(1);
    // At 4 bytes the stream is exactly full, so this write must grow it. With the growth failing,
    // it returns 0 and the buffer, size and position stay as they were.
    EXPECT_EQ(s->streamWriteInteger(2), 0);
    arenaInjectFailure(0);
    EXPECT_EQ(s->streamGetError(), 1);
    EXPECT_EQ(s->streamBuffer(), before);
    EXPECT_EQ(s->streamSize(), 4);
    EXPECT_EQ(s->streamPosition(), 4);
    // The error flag stays set until streamClearError resets it.
    EXPECT_EQ(s->streamClearError(), 0);
    EXPECT_EQ(s->streamGetError(), 0);

    // Growth beyond what 32 bits hold is a failed growth, not an overflow.
    StreamPtr huge(newMemoryStream(16, 1 << 30, 0));
    ASSERT_TRUE(huge);
    // Growth goes in whole steps, and the step that would cover INT32_MAX bytes, 16 + 2*(1<<30),
    // exceeds INT32_MAX. So the seek fails, sets the error flag and leaves the size at 0.
    EXPECT_EQ(huge->streamSeek(std::numeric_limits<std::int32_t>::max()), 0);
    EXPECT_EQ(huge->streamGetError(), 1);
    EXPECT_EQ(huge->streamSize(), 0);
    ASSERT_EQ(huge->streamSeek(8), 1);
    // Position 8 plus INT32_MAX bytes passes the 32-bit range, so the write returns 0.
    EXPECT_EQ(huge->streamWriteData(huge.get(), std::numeric_limits<std::int32_t>::max()), 0);
}

TEST(MemoryStream, ResetAndFreeHandOverTheBuffer) {
    const std::int64_t before = arenaLiveBlocks();
    MemoryStream* s = newMemoryStream(32, 8, 1);  // with a mutex
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->streamWriteInteger(9), 1);
    arenaInjectFailure(1);
    // A reset whose new buffer cannot be allocated returns null and keeps the old content.
    EXPECT_EQ(s->streamReset(0), nullptr);
    arenaInjectFailure(0);
    EXPECT_EQ(s->streamSize(), 4) << "a failed reset changes nothing";
    // A size below 1 makes the reset use the initial size, 32. The returned pointer is the new,
    // empty buffer.
    std::uint8_t* fresh = s->streamReset(-5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(s->capacity(), 32) << "below 1 means the initial size";
    EXPECT_EQ(s->streamSize(), 0);
    ASSERT_NE(s->streamReset(100), nullptr);
    EXPECT_EQ(s->capacity(), 100);
    ASSERT_EQ(s->streamWriteInteger(0x01020304), 1);
    // streamFree(0) frees the stream but returns its buffer, which the caller must then release
    // with arenaFree.
    std::uint8_t* kept = s->streamFree(0);
    ASSERT_NE(kept, nullptr);
    // Little-endian storage puts 0x04 of 0x01020304 first.
    EXPECT_EQ(kept[0], 4) << "the buffer outlives the stream";
    arenaFree(kept);
    // The block count shows that both the stream and the kept buffer were released.
    EXPECT_EQ(arenaLiveBlocks(), before);
}

}  // namespace
}  // namespace orvitex

namespace orvitex {
namespace {

// Writes with room at the position store at once; with or without a mutex, the size only rises past the
// position, a write that exactly fills the capacity does not grow it, and the next byte grows by one step.
TEST(MemoryStream, WritesWithRoomKeepTheSizeAndGrowthRules) {
    for (const std::int32_t withMutex : {0, 1}) {
        SCOPED_TRACE(withMutex ? "with a mutex" : "without a mutex");
        StreamPtr s(newMemoryStream(16, 8, withMutex));
        ASSERT_TRUE(s);
        const std::uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Twelve bytes in a 16-byte buffer with an 8-byte step leave room, so no growth happens
        // yet.
        ASSERT_EQ(s->streamWriteData(twelve, 12), 1);
        ASSERT_EQ(s->streamSeek(2), 1);
        // 0xBBAA is stored as AA BB at offsets 2 and 3.
        ASSERT_EQ(s->streamWriteWord(0xBBAA), 1);
        EXPECT_EQ(s->streamSize(), 12) << "an overwrite inside the stream keeps its size";
        EXPECT_EQ(s->streamPosition(), 4);
        ASSERT_EQ(s->streamSeek(8), 1);
        // Offsets 8 to 15 become 11 22 33 44 55 00 00 00, bringing the size to exactly 16.
        ASSERT_EQ(s->streamWriteQuad(0x44332211u, 0x00000055), 1);
        EXPECT_EQ(s->streamSize(), 16);
        EXPECT_EQ(s->capacity(), 16) << "exactly full, no growth";
        // The 17th byte needs growth, by one 8-byte step to 24.
        ASSERT_EQ(s->streamWriteByte(0x66), 1);
        EXPECT_EQ(s->capacity(), 24);
        EXPECT_EQ(s->streamSize(), 17);
        const std::uint8_t expected[17] = {1, 2, 0xAA, 0xBB, 5, 6, 7, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0, 0, 0x66};
        EXPECT_EQ(std::memcmp(s->streamBuffer(), expected, sizeof expected), 0);
        EXPECT_EQ(s->streamWriteData(nullptr, 4), 0);
        EXPECT_EQ(s->streamWriteData(twelve, 0), 0);
        EXPECT_EQ(s->streamSize(), 17);
        EXPECT_EQ(s->streamGetError(), 0);
    }
}

// Truncating takes bytes back: the position follows only from beyond the new size, and bytes past it come
// back as zeros when a seek reaches them again.
TEST(MemoryStream, TruncateTakesBytesBack) {
    StreamPtr s(newMemoryStream(16, 8, 0));
    ASSERT_TRUE(s);
    // Writes the twelve bytes 01 to 0C in order.
    ASSERT_EQ(s->streamWriteQuad(0x04030201u, 0x08070605), 1);
    ASSERT_EQ(s->streamWriteInteger(0x0C0B0A09), 1);
    // Truncating beyond the size or to a negative size returns 0 and changes nothing.
    EXPECT_EQ(s->truncate(13), 0) << "beyond the size";
    EXPECT_EQ(s->truncate(-1), 0);
    EXPECT_EQ(s->streamSize(), 12);

    ASSERT_EQ(s->streamSeek(2), 1);
    // Truncate returns 1. Position 2 lies inside the new size, so it stays.
    ASSERT_EQ(s->truncate(10), 1);
    EXPECT_EQ(s->streamSize(), 10);
    EXPECT_EQ(s->streamPosition(), 2) << "a position inside stays";
    ASSERT_EQ(s->streamSeek(10), 1);
    // Position 10 lies past the new size of 6, so it moves back to 6.
    ASSERT_EQ(s->truncate(6), 1);
    EXPECT_EQ(s->streamPosition(), 6);
    EXPECT_EQ(s->streamEof(), 1);
    EXPECT_EQ(s->streamReadWord(), 0) << "nothing left to read";

    // Seeking to 12 extends the stream again with zeros. Offsets 6 to 11, which held 07 to 0C
    // before the truncates, read as zeros, and the capacity stays 16.
    ASSERT_EQ(s->streamSeek(12), 1);
    const std::uint8_t expected[12] = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s->streamBuffer(), expected, sizeof expected), 0);
    EXPECT_EQ(s->capacity(), 16);
}

}  // namespace
}  // namespace orvitex
