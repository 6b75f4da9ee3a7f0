// The compile's text tables: string constants, the text pool that keeps names and captured lines, and the
// thread's cache of their blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/block_cache.h"
#include "asm/string_constants.h"
#include "asm/text_pool.h"

namespace orvitex::assembler::testing {
namespace {

TEST(StringConstants, EqualTextsShareTheirFirstIndexAndStayZeroTerminated) {
    StringConstants strings;
    EXPECT_EQ(strings.find(u"a"), -1);
    // Enough texts to grow the index a few times; every one is found again afterwards.
    std::vector<std::u16string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(u"text " + std::u16string(std::size_t(i % 7), u'x') + char16_t(0x100 + i));
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(strings.add(texts[i]), int32_t(i));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(strings.find(texts[i]), int32_t(i));
        EXPECT_EQ(std::u16string(strings.text(int32_t(i))), texts[i]);
    }
    // A linked object may add a text again: it gets a new index, a lookup the first one.
    EXPECT_EQ(strings.add(texts[5]), 300);
    EXPECT_EQ(strings.find(texts[5]), 5);
    // Case counts; the empty text is a constant like any other; past the end there is the empty text.
    EXPECT_EQ(strings.find(u"TEXT 0"), -1);
    EXPECT_EQ(strings.add(u""), 301);
    EXPECT_EQ(strings.find(u""), 301);
    EXPECT_EQ(std::u16string(strings.text(301)), u"");
    EXPECT_EQ(std::u16string(strings.text(302)), u"");
    EXPECT_EQ(std::u16string(strings.text(-1)), u"");
    // A constant ends at a zero character.
    EXPECT_EQ(strings.add(std::u16string_view(u"ab\0cd", 5)), 302);
    EXPECT_EQ(std::u16string(strings.text(302)), u"ab");
    EXPECT_EQ(strings.find(u"ab"), 302);
    EXPECT_EQ(strings.count(), 303);
}

TEST(TextPool, KeptTextsReadBackAcrossBlocksAndRewinds) {
    TextPool pool;
    // Small texts, one longer than a block, and small ones again; then the same after a rewind, when
    // the blocks of the first round are used again and a long text needs a block of its own.
    const std::u16string longText(20000, u'L');
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<std::u16string_view, std::u16string>> kept;
        for (int i = 0; i < 3000; ++i) {
            const char16_t mark = char16_t(u'a' + round);
            const std::u16string text =
                i % 1000 == 500 ? longText + mark : u"name" + std::u16string(std::size_t(i % 5), mark);
            kept.emplace_back(pool.keep(text), text);
        }
        const std::u16string_view terminated = pool.keepTerminated(u"end");
        for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
        EXPECT_EQ(terminated, u"end");
        EXPECT_EQ(terminated.data()[3], u'\0');
        EXPECT_TRUE(pool.keep(u"").empty());
        pool.rewind();
    }
}

}  // namespace
// A block given back serves the next request of its size only; past the cache's room blocks are freed
// (the sanitizer build would report them otherwise), and a pool's blocks return when it goes.
TEST(BlockCache, KeptBlocksServeRequestsOfTheirSize) {
    void* a = takeBlock(16384);
    giveBlock(a, 16384);
    void* other = takeBlock(4096);
    EXPECT_NE(other, a);
    EXPECT_EQ(takeBlock(16384), a);
    giveBlock(other, 4096);
    giveBlock(a, 16384);
    giveBlock(nullptr, 16384);

    std::vector<void*> many;
    for (int k = 0; k < 80; ++k) many.push_back(takeBlock(16384));
    for (void* block : many) giveBlock(block, 16384);
    // Emptied again (the full cache freed the rest), so the pools below go through it whatever their sizes.
    for (void*& block : many) block = takeBlock(16384);
    for (void* block : many) ::operator delete(block);

    std::u16string_view kept;
    {
        TextPool pool;
        kept = pool.keep(u"first pool");
    }
    TextPool next;
    EXPECT_EQ(next.keep(u"next").data(), kept.data()) << "the pool's block came back to the next pool";
}

}  // namespace orvitex::assembler::testing
