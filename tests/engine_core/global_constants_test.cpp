// Global constants: names, kinds, replacement, removal, snapshots and use from several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "core/global_constants.h"
#include "core/value.h"
#include "orvitex.h"

namespace {

using orvitex::snapshotGlobalConstants;

class GlobalConstants : public ::testing::Test {
protected:
    // The constant table is shared by the whole process, so each test starts and ends with it
    // empty.
    void SetUp() override { orvitex::clearGlobalConstants(); }
    void TearDown() override { orvitex::clearGlobalConstants(); }
};

TEST_F(GlobalConstants, NamesAreHashIdentifiersKeyedInLowerCase) {
    struct Case {
        const char* label;
        const char16_t* name;
        std::int32_t rc;
    };
    // A valid name is "#" followed by an identifier that does not start with a digit. Blanks
    // around it are trimmed, blanks inside are not. Empty, blank-only and null names are invalid
    // arguments rather than bad names.
    const Case cases[] = {
        {"mixed case", u"#Port", 0},
        {"blanks around", u"  #PORT ", 0},
        {"without #", u"Port", ErrConstantName},
        {"# and a digit first", u"#1x", ErrConstantName},
        {"# alone", u"#", ErrConstantName},
        {"blank inside", u"# Port", ErrConstantName},
        {"empty", u"", ErrInvalidArgument},
        {"only blanks", u"   ", ErrInvalidArgument},
        {"null", nullptr, ErrInvalidArgument},
    };
    // Each name is tried with the value 2302. Both accepted spellings map to the key "#port", so
    // the table ends with one entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Orvitex_AddIntegerGlobalConstant(c.name, 2302), c.rc);
    }
    const auto held = snapshotGlobalConstants();
    const auto& table = *held;
    ASSERT_EQ(table.size(), 1u);
    ASSERT_TRUE(table.count(u"#port"));
    EXPECT_EQ(table.at(u"#port").type, VtInteger);
    // The 64-bit value field holds the integer in its low 32 bits.
    EXPECT_EQ(static_cast<std::int32_t>(table.at(u"#port").value), 2302);
}

TEST_F(GlobalConstants, KindsAndReplacement) {
    ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#Host", 1), 0);
    // "#host" is the same key as "#Host", so the string constant replaces the integer. A string
    // constant is stored with type VtEmpty and its text in the text field.
    ASSERT_EQ(Orvitex_AddStringGlobalConstant(u"#host", u"example.org"), 0);
    ASSERT_EQ(Orvitex_AddDoubleGlobalConstant(u"#Ratio", 0.5), 0);
    // Currency is passed as low and high 32-bit halves. (15000, 0) gives 15000, and (0xFFFFFFFF,
    // -1) sets all 64 bits, which reads as -1.
    ASSERT_EQ(Orvitex_AddCurrencyGlobalConstant(u"#Price", 15000, 0), 0);
    ASSERT_EQ(Orvitex_AddCurrencyGlobalConstant(u"#Debt", 0xFFFFFFFFu, -1), 0);
    // A null string is stored as the empty text.
    ASSERT_EQ(Orvitex_AddStringGlobalConstant(u"#Empty", nullptr), 0);
    const auto held = snapshotGlobalConstants();
    const auto& table = *held;
    // Five keys remain: host, ratio, price, debt and empty.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.at(u"#host").type, VtEmpty) << "an integer constant became a string constant";
    EXPECT_EQ(table.at(u"#host").text, u"example.org");
    double ratio;
    // A double keeps its bit pattern in the 64-bit value field, so it is copied out with memcpy
    // rather than converted.
    std::memcpy(&ratio, &table.at(u"#ratio").value, sizeof ratio);
    EXPECT_EQ(table.at(u"#ratio").type, VtDouble);
    EXPECT_EQ(ratio, 0.5);
    EXPECT_EQ(table.at(u"#price").type, VtCurrency);
    EXPECT_EQ(table.at(u"#price").value, 15000);
    EXPECT_EQ(table.at(u"#debt").value, -1);
    EXPECT_EQ(table.at(u"#empty").text, u"");
}

TEST_F(GlobalConstants, IntegerValueBytesMatchTheLiteralOfTheSameValue) {
    // A source that defines the constant again with the same value compares these 8 bytes.
    for (std::int32_t v : {-1, 7, std::numeric_limits<std::int32_t>::min()}) {
        // Each value must be stored sign-extended to 64 bits, as the literal parser stores it. -1
        // gives all bits set.
        SCOPED_TRACE(v);
        ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#Value", v), 0);
        ValueRecord literal{};
        const std::string digits = std::to_string(v);
        // Widens the ASCII digits from std::to_string to UTF-16 for the literal parser.
        ASSERT_EQ(orvitex::literalToValue(&literal, std::u16string(digits.begin(), digits.end()).c_str()), 0);
        std::int64_t bytes;
        std::memcpy(&bytes, literal.value, sizeof bytes);
        EXPECT_EQ(snapshotGlobalConstants()->at(u"#value").value, bytes);
    }
}

TEST_F(GlobalConstants, RemovalLowerCasesWithoutTrimming) {
    ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#Connected", 1), 0);
    // Removing an absent name returns 0. Empty and null names return ErrInvalidArgument.
    EXPECT_EQ(Orvitex_RemoveGlobalConstant(u"#Missing"), 0);
    EXPECT_EQ(Orvitex_RemoveGlobalConstant(u""), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_RemoveGlobalConstant(nullptr), ErrInvalidArgument);
    // The leading blank is not trimmed, so " #connected" matches nothing and the constant stays.
    EXPECT_EQ(Orvitex_RemoveGlobalConstant(u" #connected"), 0);
    EXPECT_EQ(snapshotGlobalConstants()->size(), 1u);
    EXPECT_EQ(Orvitex_RemoveGlobalConstant(u"#CONNECTED"), 0);
    EXPECT_TRUE(snapshotGlobalConstants()->empty());
}

TEST_F(GlobalConstants, SnapshotIsUnaffectedByLaterChanges) {
    ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#Port", 1), 0);
    auto snapshot = snapshotGlobalConstants();
    // The same value set again, as a host does before each run, leaves the table as it is.
    ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#PORT", 1), 0);
    // The same shared table comes back, so setting an unchanged value made no new copy.
    EXPECT_EQ(snapshotGlobalConstants(), snapshot);
    // Each later change builds a new table. The snapshot taken earlier keeps only "#port" with
    // value 1.
    ASSERT_EQ(Orvitex_AddStringGlobalConstant(u"#Other", u"x"), 0);
    EXPECT_EQ(snapshot->count(u"#other"), 0u);
    ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(u"#Port", 2), 0);
    ASSERT_EQ(Orvitex_RemoveGlobalConstant(u"#port"), 0);
    EXPECT_EQ(snapshot->at(u"#port").value, 1);
}

TEST_F(GlobalConstants, ChangedAndReadFromTwoThreads) {
    // The host sets constants before each run on its main and network threads while compiles read them.
    auto writer = [](const char16_t* name) {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(Orvitex_AddIntegerGlobalConstant(name, i), 0);
            ASSERT_EQ(Orvitex_AddStringGlobalConstant(u"#Shared", u"text"), 0);
            auto snapshot = snapshotGlobalConstants();
            // Builds the lower-case key by replacing the letter after '#' with its lower-case
            // form, so "#First" becomes "#first". The other letters are already lower case.
            ASSERT_EQ(snapshot->at(std::u16string(name).replace(1, 1, 1, name[1] + 32)).value, i);
            // Every third round removes the shared constant, which the other thread may add again
            // at any moment.
            if (i % 3 == 0) {
                ASSERT_EQ(Orvitex_RemoveGlobalConstant(u"#shared"), 0);
            }
        }
    };
    std::thread a(writer, u"#First"), b(writer, u"#Second");
    a.join();
    b.join();
    const auto held = snapshotGlobalConstants();
    const auto& table = *held;
    // Each thread's last write to its own key was 1999, and no other thread writes that key.
    EXPECT_EQ(table.at(u"#first").value, 1999);
    EXPECT_EQ(table.at(u"#second").value, 1999);
}

}  // namespace
