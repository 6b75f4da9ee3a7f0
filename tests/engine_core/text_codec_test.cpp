// Text lengths and the UTF-8 / UTF-16 conversions, whose ASCII runs take shortcuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/text_codec.h"
#include "core/engine_string.h"

namespace {

using orvitex::textLength;
using orvitex::utf8ToUtf16;

// Every start within a 16-byte block and every length up to a few blocks, so the terminator falls in the
// first block, a later one, and at each position within a block.
TEST(TextLength, EveryAlignmentAndLength) {
    alignas(16) char16_t buffer[96];
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length = 0; length + start + 1 < std::size(buffer); ++length) {
            std::fill(std::begin(buffer), std::end(buffer), u'x');
            buffer[start + length] = 0;
            ASSERT_EQ(textLength(buffer + start), length) << "start " << start;
        }
    }
    EXPECT_EQ(textLength(nullptr), 0u);
}

TEST(TextCodec, AsciiRunsAndTheCharactersAfterThem) {
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {u"", ""},
        {u"plain ascii text", "plain ascii text"},
        {std::u16string(u"zero\0inside", 11), std::string("zero\0inside", 11)},
        {u"abc\u00E9", "abc\xC3\xA9"},
        {u"\u20ACeuro first", "\xE2\x82\xAC" "euro first"},
        {u"ab\u0100cd\U0001F600ef", "ab\xC4\x80" "cd\xF0\x9F\x98\x80" "ef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvitex::assembler::toUtf8(c.text), c.utf8);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.text);
    }
    // Lone surrogates and broken sequences after an ASCII run still become U+FFFD.
    EXPECT_EQ(orvitex::assembler::toUtf8(u"ok\xD800"), "ok\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToUtf16("ok\xC3"), u"ok\uFFFD");
    EXPECT_EQ(utf8ToUtf16("ok\xFFz"), u"ok\uFFFDz");
}

}  // namespace
