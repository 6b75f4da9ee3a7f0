// ElementArray: records with owned string fields, moves, resizing and failed allocations.
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/element_array.h"
#include "core/engine_string.h"

namespace orvitex {
namespace {

// The record the assembler keeps: one text and a number.
struct Entry {
    const char16_t* text;  // pointer-sized string field
    std::int32_t number;
    std::int32_t pad;
};
// Keeps the record at 16 bytes, the element size SetUp passes and the Arguments test uses for a
// record with one string field.
static_assert(sizeof(Entry) == 16);

// Reinterprets the raw element bytes as an Entry, which holds only while the array's element size
// is sizeof(Entry) and the index lies within the upper bound.
const Entry& at(ElementArray* a, std::int32_t i) { return *reinterpret_cast<const Entry*>(a->elementArrayGet(i)); }
// Copies the element's text into a std::u16string, so the comparison does not depend on the stored
// pointer.
std::u16string textAt(ElementArray* a, std::int32_t i) { return std::u16string(textView(at(a, i).text)); }

class ElementArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = arenaLiveBlocks();
        // Upper bound 3 gives four elements, indices 0 to 3, each 16 bytes with one owned string
        // field.
        m_array = newElementArray(3, sizeof(Entry), 1);
        ASSERT_NE(m_array, nullptr);
        // Index 2 gets a null string so the tests also cover an element without text. The numbers
        // are i*10, giving 0, 10, 20 and 30.
        const char16_t* names[] = {u"zero", u"one", nullptr, u"three"};
        for (std::int32_t i = 0; i < 4; ++i) {
            Entry e{names[i], i * 10, 0};
            ASSERT_NE(m_array->elementArraySet(i, &e), nullptr);
        }
    }
    void TearDown() override {
        // Free releases each element and its owned string. The live-block comparison below catches
        // any test that leaves one behind.
        if (m_array) m_array->elementArrayFree();
        // Clears any injected failure, so an assertion that stopped a test early cannot make later
        // allocations fail.
        arenaInjectFailure(0);
        EXPECT_EQ(arenaLiveBlocks(), m_before) << "every element and string is released";
    }
    std::int64_t m_before = 0;
    ElementArray* m_array = nullptr;
};

TEST(ElementArrayConstruction, Arguments) {
    // Rejected arguments: a negative upper bound, a zero element size and a negative string-field
    // count.
    EXPECT_EQ(newElementArray(-1, 4, 0), nullptr);
    EXPECT_EQ(newElementArray(0, 0, 0), nullptr);
    EXPECT_EQ(newElementArray(0, 4, -1), nullptr);
    EXPECT_EQ(newElementArray(0, 4, 1), nullptr) << "a string field needs 8 bytes";
    // Upper bound 0 still holds one element, index 0, which starts cleared.
    ElementArray* one = newElementArray(0, 8, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->arrayUpperBound(), 0);
    EXPECT_EQ(at(one, 0).text, nullptr);
    one->elementArrayFree();
    // Makes the first, second, third and fourth allocation fail in turn. Each construction must
    // return null and release what it had already allocated, so the block count returns to where
    // it was.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const std::int64_t before = arenaLiveBlocks();
        arenaInjectFailure(k);
        EXPECT_EQ(newElementArray(2, 16, 1), nullptr);
        arenaInjectFailure(0);
        EXPECT_EQ(arenaLiveBlocks(), before);
    }
}

TEST_F(ElementArrayTest, SetCopiesTheStrings) {
    char16_t mutableText[] = u"temp";
    Entry e{mutableText, 7, 0};
    ASSERT_NE(m_array->elementArraySet(1, &e), nullptr);
    // Changing the source after Set shows that the element holds its own copy of the text.
    mutableText[0] = u'X';
    EXPECT_EQ(textAt(m_array, 1), u"temp");
    EXPECT_NE(at(m_array, 1).text, mutableText);
    EXPECT_EQ(at(m_array, 1).number, 7);
    // Index 4 is one past the upper bound and -1 is below zero. Both return null.
    EXPECT_EQ(m_array->elementArraySet(4, &e), nullptr);
    EXPECT_EQ(m_array->elementArraySet(-1, &e), nullptr);
}

TEST_F(ElementArrayTest, SetWithoutARecordClearsTheElement) {
    // A null record resets the element to zeros and drops its string "zero". The TearDown leak
    // check shows that string was released.
    ASSERT_NE(m_array->elementArraySet(0, nullptr), nullptr);
    EXPECT_EQ(at(m_array, 0).text, nullptr);
    EXPECT_EQ(at(m_array, 0).number, 0);
}

TEST_F(ElementArrayTest, FailedStringCopyLeavesTheElement) {
    Entry e{u"new", 99, 0};
    arenaInjectFailure(2);  // the block succeeds, its string copy fails
    // Set is all-or-nothing: when the string copy fails, the old text "zero" and number 0 stay in
    // place.
    EXPECT_EQ(m_array->elementArraySet(0, &e), nullptr);
    arenaInjectFailure(0);
    EXPECT_EQ(textAt(m_array, 0), u"zero");
    EXPECT_EQ(at(m_array, 0).number, 0);
}

TEST_F(ElementArrayTest, GetCopyMakesStringsOwnedByTheRecord) {
    Entry out{nullptr, 0, 0};
    // GetCopy returns 0 on success and gives the record a string of its own, apart from the
    // element's.
    ASSERT_EQ(m_array->elementArrayGetCopy(3, &out), 0);
    EXPECT_EQ(std::u16string(textView(out.text)), u"three");
    EXPECT_NE(out.text, at(m_array, 3).text);
    EXPECT_EQ(out.number, 30);
    // A null element string: a record string becomes the empty text, a null one stays null.
    ASSERT_EQ(m_array->elementArrayGetCopy(2, &out), 0);
    ASSERT_NE(out.text, nullptr);
    EXPECT_EQ(out.text[0], 0);
    // The caller owns copied strings and frees them with arenaFree.
    arenaFree(const_cast<char16_t*>(out.text));
    Entry none{nullptr, 5, 0};
    ASSERT_EQ(m_array->elementArrayGetCopy(2, &none), 0);
    EXPECT_EQ(none.text, nullptr);
    EXPECT_EQ(none.number, 20);
    // An index past the upper bound also returns 0 but leaves the record unchanged, so number
    // stays 20.
    EXPECT_EQ(m_array->elementArrayGetCopy(9, &none), 0);
    EXPECT_EQ(none.number, 20);
}

TEST_F(ElementArrayTest, DeleteInsertAndSwapMoveBlocks) {
    // The tests compare block addresses to see where each element's block moves, since these
    // operations move blocks rather than copy contents.
    std::uint8_t* last = m_array->elementArrayGet(3);
    ASSERT_EQ(m_array->elementArrayDelete(3), 0);
    EXPECT_EQ(m_array->elementArrayGet(3), last) << "deleting the last clears it in place";
    EXPECT_EQ(at(m_array, 3).text, nullptr);

    std::uint8_t* first = m_array->elementArrayGet(0);
    // Deleting index 0 shifts the others down and moves its cleared block to the end. [zero, one,
    // null, cleared] becomes [one, null, cleared, first-block], and the upper bound stays 3.
    ASSERT_EQ(m_array->elementArrayDelete(0), 0);
    EXPECT_EQ(textAt(m_array, 0), u"one");
    EXPECT_EQ(m_array->elementArrayGet(3), first);
    EXPECT_EQ(at(m_array, 3).number, 0);
    EXPECT_EQ(m_array->arrayUpperBound(), 3);

    // Insert takes the last block, here first's cleared block, puts it at index 0 and shifts the
    // rest up, giving [first-block, one, null, cleared].
    ASSERT_EQ(m_array->elementArrayInsert(0), 0);
    EXPECT_EQ(m_array->elementArrayGet(0), first);
    EXPECT_EQ(textAt(m_array, 1), u"one");

    // After the swap the order is [one, first-block, null, cleared].
    ASSERT_EQ(m_array->arraySwap(1, 0), 0);
    EXPECT_EQ(textAt(m_array, 0), u"one");
    // Swapping an index with itself, swapping with or deleting index 4 past the bound, and
    // inserting at -1 must all leave the block at index 2 where it was.
    std::uint8_t* before = m_array->elementArrayGet(2);
    m_array->arraySwap(2, 2);
    m_array->arraySwap(2, 4);
    m_array->elementArrayDelete(4);
    m_array->elementArrayInsert(-1);
    EXPECT_EQ(m_array->elementArrayGet(2), before);
}

TEST_F(ElementArrayTest, ResizeGrowsAllOrNothingAndShrinksReleasingStrings) {
    // Resizing to the current upper bound returns 1 with nothing to do. A negative bound returns
    // 0.
    EXPECT_EQ(m_array->elementArrayResize(3), 1);
    EXPECT_EQ(m_array->elementArrayResize(-1), 0);
    // Failing each of the first three allocations of a growth to 5 must leave the bound, the
    // contents and the live block count unchanged.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::int64_t blocks = arenaLiveBlocks();
        arenaInjectFailure(k);
        EXPECT_EQ(m_array->elementArrayResize(5), 0);
        arenaInjectFailure(0);
        EXPECT_EQ(m_array->arrayUpperBound(), 3);
        EXPECT_EQ(textAt(m_array, 3), u"three");
        EXPECT_EQ(arenaLiveBlocks(), blocks);
    }
    // Growth to 5 adds indices 4 and 5 as cleared elements and keeps the existing text.
    ASSERT_EQ(m_array->elementArrayResize(5), 1);
    EXPECT_EQ(m_array->arrayUpperBound(), 5);
    EXPECT_EQ(at(m_array, 5).text, nullptr);
    EXPECT_EQ(textAt(m_array, 3), u"three");
    // Shrinking to 1 drops elements 2 to 5, releasing the string "three". Get past the new bound
    // returns null.
    ASSERT_EQ(m_array->elementArrayResize(1), 1);
    EXPECT_EQ(m_array->arrayUpperBound(), 1);
    EXPECT_EQ(m_array->elementArrayGet(2), nullptr);
    EXPECT_EQ(textAt(m_array, 1), u"one");
}

}  // namespace
}  // namespace orvitex
