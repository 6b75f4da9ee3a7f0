// The engine arena: placement below 4 GB, zero fill, reallocation, accounting, failure injection,
// concurrent use and (in sanitizer builds) poisoned free space.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "core/arena.h"
#include "core/engine_string.h"

#if defined(KORVANE_SANITIZE)
#include <sanitizer/asan_interface.h>
#endif

namespace orvitex {
namespace {

TEST(Arena, BlocksLieBelow4GBAlignedAndZeroed) {
    const std::int64_t before = arenaLiveBlocks();
    std::vector<void*> blocks;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                             std::size_t{1000}, std::size_t{70000}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<std::uint8_t*>(arenaAllocate(size));
        ASSERT_NE(p, nullptr);
        auto address = reinterpret_cast<std::uintptr_t>(p);
        EXPECT_LT(address + size, std::uintptr_t{1} << 32);
        EXPECT_EQ(address % kArenaAlignment, 0u);
        EXPECT_EQ(toAddress32(p), address);
        EXPECT_EQ(fromAddress32<std::uint8_t>(toAddress32(p)), p);
        EXPECT_TRUE(inArena(p, size));
        EXPECT_EQ(arenaBlockSize(p), size);
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
        std::memset(p, 0xAB, size);  // dirty it for the next round
        blocks.push_back(p);
    }
    EXPECT_EQ(arenaLiveBlocks(), before + static_cast<std::int64_t>(blocks.size()));
    for (void* p : blocks) arenaFree(p);
    EXPECT_EQ(arenaLiveBlocks(), before);
    // Reused blocks come back zeroed too.
    auto* again = static_cast<std::uint8_t*>(arenaAllocate(1000));
    ASSERT_NE(again, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(again[i], 0);
    arenaFree(again);
}

TEST(Arena, ForeignAndRepeatedFreesAreIgnored) {
    const std::int64_t before = arenaLiveBlocks();
    int local = 0;
    arenaFree(&local);
    arenaFree(nullptr);
    void* p = arenaAllocate(32);
    arenaFree(p);
    arenaFree(p);
    EXPECT_EQ(arenaLiveBlocks(), before);
    EXPECT_FALSE(inArena(&local, sizeof local));
    EXPECT_EQ(arenaBlockSize(&local), 0u);
}

TEST(Arena, ReallocateKeepsBytesAndZeroesTheGain) {
    auto* p = static_cast<std::uint8_t*>(arenaAllocate(10));
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 10);
    p = static_cast<std::uint8_t*>(arenaReallocate(p, 5000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], 7);
    for (int i = 10; i < 5000; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 9, 5000);
    p = static_cast<std::uint8_t*>(arenaReallocate(p, 3000));  // shrink within the class
    ASSERT_NE(p, nullptr);
    p = static_cast<std::uint8_t*>(arenaReallocate(p, 4000));
    for (int i = 3000; i < 4000; ++i) ASSERT_EQ(p[i], 0) << "bytes regained after a shrink read as zero";
    arenaInjectFailure(1);
    EXPECT_EQ(arenaReallocate(p, 1 << 20), nullptr);
    arenaInjectFailure(0);
    EXPECT_EQ(p[0], 9) << "a failed reallocation keeps the old block";
    EXPECT_EQ(arenaReallocate(p, kArenaReservedBytes * 2), nullptr);
    arenaFree(p);
}

TEST(Arena, InjectedFailuresCountAllocations) {
    arenaInjectFailure(3);
    void* a = arenaAllocate(8);
    void* b = arenaAllocate(8);
    EXPECT_EQ(arenaAllocate(8), nullptr);
    void* c = arenaAllocate(8);
    EXPECT_NE(c, nullptr) << "only the third fails";
    arenaInjectFailure(2, true);
    void* d = arenaAllocate(8);
    EXPECT_EQ(arenaAllocate(8), nullptr);
    EXPECT_EQ(arenaAllocate(8), nullptr);
    arenaInjectFailure(0);
    void* e = arenaAllocate(8);
    EXPECT_NE(e, nullptr);
    for (void* p : {a, b, c, d, e}) arenaFree(p);
}

TEST(Arena, TwoThreadsAllocateAndFreeConcurrently) {
    const std::int64_t before = arenaLiveBlocks();
    auto work = [](int seed) {
        std::vector<char16_t*> strings;
        for (int i = 0; i < 2000; ++i) {
            std::u16string text(static_cast<std::size_t>((i * seed) % 97 + 1), static_cast<char16_t>(u'a' + seed));
            char16_t* s = allocSysString(text.c_str());
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(sysStringView(s), text);
            strings.push_back(s);
            if (i % 3 == 0) {
                freeSysString(strings.front());
                strings.erase(strings.begin());
            }
        }
        for (char16_t* s : strings) freeSysString(s);
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(arenaLiveBlocks(), before);
}

// Small blocks a thread frees stay in its own cache for its next allocations; they count as free at
// once, also while that thread still runs, and go back to the shared lists when it ends. A block freed by
// another thread than the one that took it is as good as any.
TEST(Arena, BlocksCachedByAThreadCountAsFreeAndOutliveIt) {
    const std::int64_t before = arenaLiveBlocks();
    std::vector<void*> fromMain;
    for (int i = 0; i < 100; ++i) fromMain.push_back(arenaAllocate(std::size_t(i % 200)));
    std::promise<void> freed, checked;
    std::thread worker([&] {
        for (void* p : fromMain) arenaFree(p);  // into this thread's cache
        std::vector<void*> again;
        for (int i = 0; i < 300; ++i) again.push_back(arenaAllocate(24));
        for (void* p : again) arenaFree(p);
        freed.set_value();
        checked.get_future().wait();
    });
    freed.get_future().wait();
    EXPECT_EQ(arenaLiveBlocks(), before) << "while the worker holds its cache";
    checked.set_value();
    worker.join();
    EXPECT_EQ(arenaLiveBlocks(), before) << "after the worker ended";
    auto* p = static_cast<std::uint8_t*>(arenaAllocate(40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], 0);
    arenaFree(p);
    EXPECT_EQ(arenaLiveBlocks(), before);
}

TEST(Arena, ResizeInPlaceStaysWithinTheBlocksClass) {
    auto* p = static_cast<std::uint8_t*>(arenaAllocateUninitialised(100));
    ASSERT_NE(p, nullptr);
    const std::size_t capacity = arenaBlockCapacity(p);
    EXPECT_GE(capacity, 100u);
    std::memset(p, 7, 100);
    ASSERT_TRUE(arenaResizeInPlace(p, capacity));
    EXPECT_EQ(arenaBlockSize(p), capacity);
    EXPECT_EQ(p[99], 7) << "bytes kept";
    EXPECT_FALSE(arenaResizeInPlace(p, capacity + 1));
    EXPECT_EQ(arenaBlockSize(p), capacity) << "a refused resize changes nothing";
    EXPECT_FALSE(arenaResizeInPlace(p, capacity / 4 - 1, true)) << "tight: under a quarter of the block";
    EXPECT_EQ(arenaBlockSize(p), capacity);
    ASSERT_TRUE(arenaResizeInPlace(p, capacity / 4, true));
    EXPECT_EQ(arenaBlockSize(p), capacity / 4);
    ASSERT_TRUE(arenaResizeInPlace(p, 10));
    EXPECT_EQ(arenaBlockSize(p), 10u);
    int local = 0;
    EXPECT_FALSE(arenaResizeInPlace(&local, 1));
    EXPECT_EQ(arenaBlockCapacity(&local), 0u);
    arenaFree(p);
}

// Freed large blocks keep their pages (no fault when taken again) until together they pass the limit;
// then they go back to the system down to half the limit, and a block taken again reads as zero.
TEST(Arena, LargeFreeBlocksKeepTheirPagesUpToTheLimit) {
    constexpr std::size_t kBlock = (std::size_t{4} << 20) - 16;  // one 4 MiB class block each
    const std::size_t heldBefore = arenaRetainedFreeBytes();
    std::vector<std::uint8_t*> blocks;
    const std::size_t count = kArenaRetainedFreeLimit / (std::size_t{4} << 20) + 2;
    for (std::size_t i = 0; i < count; ++i) {
        auto* p = static_cast<std::uint8_t*>(arenaAllocateUninitialised(kBlock));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, kBlock);
        blocks.push_back(p);
    }
    const std::size_t held = arenaRetainedFreeBytes();
    EXPECT_LE(held, heldBefore) << "taking free blocks takes their held bytes too";
    arenaFree(blocks[0]);
    EXPECT_EQ(arenaRetainedFreeBytes(), held + (std::size_t{4} << 20)) << "one free does not give pages back";
    bool released = false;
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t previous = arenaRetainedFreeBytes();
        arenaFree(blocks[i]);
        EXPECT_LE(arenaRetainedFreeBytes(), kArenaRetainedFreeLimit);
        released = released || arenaRetainedFreeBytes() < previous;
    }
    EXPECT_TRUE(released);
    EXPECT_LE(arenaRetainedFreeBytes(), kArenaRetainedFreeLimit / 2 + (std::size_t{4} << 20));
    // Every block comes back zeroed for a zeroing allocation, whether its pages were given back or not.
    std::vector<std::uint8_t*> again;
    for (std::size_t i = 0; i < count; ++i) {
        auto* p = static_cast<std::uint8_t*>(arenaAllocate(kBlock));
        ASSERT_NE(p, nullptr);
        for (std::size_t k = 0; k < kBlock; k += 4093) ASSERT_EQ(p[k], 0) << "block " << i << " byte " << k;
        ASSERT_EQ(p[kBlock - 1], 0);
        again.push_back(p);
    }
    for (std::uint8_t* p : again) arenaFree(p);
}

// Appending to an engine string: in place while the block has room, moved when it has not, the text may
// come from the string itself, and the result is always a well-formed string.
TEST(EngineString, AppendGrowsInPlaceOrMovesAndKeepsTheLayout) {
    const std::int64_t before = arenaLiveBlocks();
    EngineString s = appendSysString(nullptr, u"ab", 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sysStringView(s), u"ab");
    EXPECT_EQ(appendSysString(s, u"zz", 0), s) << "nothing to append";
    std::u16string expected = u"ab";
    bool moved = false, stayed = false;
    for (int i = 0; i < 200; ++i) {
        const char16_t piece[3] = {char16_t(u'a' + i % 26), u'-', 0};
        EngineString grown = appendSysString(s, piece, 2);
        ASSERT_NE(grown, nullptr);
        (grown == s ? stayed : moved) = true;
        s = grown;
        expected += piece;
        ASSERT_EQ(sysStringView(s), expected);
        ASSERT_EQ(s[expected.size()], 0) << "terminated";
    }
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(moved);
    s = appendSysString(s, s, sysStringLength(s));  // s + s
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sysStringView(s), expected + expected);
    freeSysString(s);
    EXPECT_EQ(arenaLiveBlocks(), before) << "moved strings free their old blocks";
}

TEST(EngineString, AppendThatCannotAllocateLeavesTheStringAsItWas) {
    EngineString s = allocSysStringCopy(u"abc", 3);
    ASSERT_NE(s, nullptr);
    const std::u16string big(std::size_t{1} << 16, u'x');  // far more than the block of "abc" holds
    arenaInjectFailure(1);
    EXPECT_EQ(appendSysString(s, big.data(), int32_t(big.size())), nullptr);
    arenaInjectFailure(0);
    EXPECT_EQ(sysStringView(s), u"abc");
    freeSysString(s);
}

#if defined(KORVANE_SANITIZE)
TEST(Arena, FreeSpaceAndRedZonesArePoisoned) {
    auto* p = static_cast<std::uint8_t*>(arenaAllocate(20));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 19));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 20)) << "slack after the block";
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1)) << "the header before it";
    arenaFree(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p)) << "freed space";
}
#endif

}  // namespace
}  // namespace orvitex
