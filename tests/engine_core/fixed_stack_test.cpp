// FixedStack: capacity, full and empty stacks, peeking and resizing.
#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/fixed_stack.h"

namespace orvitex {
namespace {

TEST(FixedStack, PushPopPeekAtTheLimits) {
    // Capacity must be at least 1, so zero and negative capacities give null.
    EXPECT_EQ(newFixedStack(0), nullptr);
    EXPECT_EQ(newFixedStack(-3), nullptr);
    FixedStack* s = newFixedStack(2);
    ASSERT_NE(s, nullptr);
    // An empty stack answers 0 to Pop and to both Peek modes.
    EXPECT_EQ(s->fixedStackPop(), 0) << "empty";
    EXPECT_EQ(s->fixedStackPeek(kPeekTop), 0);
    EXPECT_EQ(s->fixedStackPeek(kPeekTopAddress), 0);
    // Push returns 1 when it stores a value and 0 once the count has reached the capacity of 2.
    EXPECT_EQ(s->fixedStackPush(10), 1);
    EXPECT_EQ(s->fixedStackPush(20), 1);
    EXPECT_EQ(s->fixedStackPush(30), 0) << "full";
    EXPECT_EQ(s->fixedStackCount(), 2);
    EXPECT_EQ(s->fixedStackPeek(kPeekTop), 20);
    // kPeekTopAddress returns the top slot's address as a number. Writing through it replaces what
    // Pop returns next, 21 instead of 20.
    auto* top = reinterpret_cast<std::int32_t*>(s->fixedStackPeek(kPeekTopAddress));
    ASSERT_NE(top, nullptr);
    *top = 21;
    EXPECT_EQ(s->fixedStackPop(), 21);
    EXPECT_EQ(s->fixedStackPop(), 10);
    EXPECT_EQ(s->fixedStackPop(), 0);
    EXPECT_EQ(s->fixedStackCount(), 0);
    EXPECT_EQ(s->fixedStackFree(), 0);
}

TEST(FixedStack, ResizeKeepsEntriesAndLowersTheCount) {
    const std::int64_t before = arenaLiveBlocks();
    FixedStack* s = newFixedStack(4);
    ASSERT_NE(s, nullptr);
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(s->fixedStackPush(i), 1);
    // Resize returns null for the same capacity, for 0, and when its allocation fails. In each
    // case the old capacity stays.
    EXPECT_EQ(s->fixedStackResize(4), nullptr) << "same capacity";
    EXPECT_EQ(s->fixedStackResize(0), nullptr);
    arenaInjectFailure(1);
    EXPECT_EQ(s->fixedStackResize(8), nullptr);
    arenaInjectFailure(0);
    EXPECT_EQ(s->fixedStackCapacity(), 4);
    // Growth to 8 keeps all four entries, so a fifth push fits.
    ASSERT_NE(s->fixedStackResize(8), nullptr);
    EXPECT_EQ(s->fixedStackPush(5), 1);
    EXPECT_EQ(s->fixedStackCount(), 5);
    // Shrinking to 2 keeps the bottom entries 1 and 2, drops 3 to 5 and lowers the count, so Pop
    // gives 2.
    ASSERT_NE(s->fixedStackResize(2), nullptr);
    EXPECT_EQ(s->fixedStackCount(), 2);
    EXPECT_EQ(s->fixedStackPop(), 2);
    EXPECT_EQ(s->fixedStackClear(), 0);
    EXPECT_EQ(s->fixedStackCount(), 0);
    s->fixedStackFree();
    // The block count shows that Free released the stack and its storage.
    EXPECT_EQ(arenaLiveBlocks(), before);
}

}  // namespace
}  // namespace orvitex
