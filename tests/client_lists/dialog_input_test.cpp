// Days to minutes, the kick reason cut, the add-ban target rule and the command-size limit.
#include "lists/dialog_input.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane::lists;

// The ban length is whole days times 1440, clamped at kMaxBanMinutes: 1491307 days give 2147482080
// minutes, and 1491308 days or more give the clamp. An empty or all-zero field means seven days,
// 10080 minutes. Leading zeros are accepted, while a sign, a space, a dot or any other non-digit
// gives nullopt.
TEST(DialogInput, BanMinutesFromDaysNeverOverflowsOrTurnsPermanent) {
  struct Case {
    const char *days;
    // nullopt marks input the function rejects.
    std::optional<std::int32_t> minutes;
  };
  const Case cases[] = {
      {"", 10080},
      {"0", 10080},
      {"000", 10080},
      {"1", 1440},
      {"7", 10080},
      {"0001", 1440},
      {"1491307", 2147482080},     // one day below the limit
      {"1491308", kMaxBanMinutes}, // the limit
      {"1491309", kMaxBanMinutes}, // 32-bit days x 1440 would wrap negative here
      {"2982616", kMaxBanMinutes}, // would wrap to a small positive number
      {"9999999", kMaxBanMinutes},
      {"99999999999999999999999", kMaxBanMinutes},
      {"1a", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(banMinutesFromDays(c.days), c.minutes);
  }
  // The clamp is 1491308 × 1440, a whole number of days that is 127 below INT32_MAX.
  EXPECT_EQ(kMaxBanMinutes, 2147483520);
}

// Only an empty or all-zero field is replaced; other digits, leading zeros included, stay as
// typed.
TEST(DialogInput, DaysFieldShowsSevenWhenEmptiedOrZero) {
  EXPECT_EQ(normalizedBanDays(""), "7");
  EXPECT_EQ(normalizedBanDays("0"), "7");
  EXPECT_EQ(normalizedBanDays("00"), "7");
  EXPECT_EQ(normalizedBanDays("10"), "10");
  EXPECT_EQ(normalizedBanDays("007"), "007");
}

// The limit counts UTF-8 characters. 40 two-byte é characters cut to 32 keep 64 bytes. 31 letters
// plus the three-byte € make 32 characters in 34 bytes, so the € stays whole and only the tail
// goes.
TEST(DialogInput, KickReasonIsCutToThirtyTwoCharactersNotBytes) {
  EXPECT_EQ(cutKickReason(std::string(40, 'x')), std::string(32, 'x'));
  EXPECT_EQ(cutKickReason("short"), "short");
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9"; // é
  EXPECT_EQ(cutKickReason(accents), accents.substr(0, 64));
  const std::string mixed = std::string(31, 'a') + "\xE2\x82\xAC" + "tail"; // 31 letters, €, tail
  EXPECT_EQ(cutKickReason(mixed), std::string(31, 'a') + "\xE2\x82\xAC");
}

// A valid target is non-empty and has no ASCII space, tab, line break or DEL, nor the multi-byte
// UTF-8 space and control characters of the last two cases; non-ASCII letters such as é pass.
TEST(DialogInput, AddBanTargetIsOneWord) {
  struct Case {
    const char *target;
    bool valid;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true},
      {"198.51.100.7", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"", false},
      {"a b", false},
      {"a\tb", false},
      {" a", false},
      {"a\r", false},
      {"a\n", false},
      {"a\x7F", false},
      {"a\xC2\xA0"
       "b",
       false},
      {"a\xC2\x85", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.target)));
    EXPECT_EQ(validAddBanTarget(c.target), c.valid);
  }
}

// The kick text goes from UTF-8 to the single-byte code page, so é becomes one byte, while addban
// keeps its UTF-8 bytes as given.
TEST(DialogInput, CommandTextsAndThePacketLimit) {
  EXPECT_EQ(kickCommandBytes(2, "Caf\xC3\xA9"), "kick 2 Caf\xE9");
  EXPECT_EQ(banCommandBytes(2, 10080, "r"), "ban 2 10080 r");
  EXPECT_EQ(addBanCommandBytes("g", 1440, "\xC3\xA9"), "addban g 1440 \xC3\xA9");
  // "addban g 0 " is 11 bytes: a reason of 1009 bytes fills the 1020-byte limit.
  EXPECT_TRUE(commandFits(addBanCommandBytes("g", 0, std::string(1009, 'r'))));
  // One more reason byte makes 1021 bytes, over the limit.
  EXPECT_FALSE(commandFits(addBanCommandBytes("g", 0, std::string(1010, 'r'))));
  // Either a carriage return or a line feed counts.
  EXPECT_TRUE(hasLineBreak("a\rb"));
  EXPECT_TRUE(hasLineBreak("a\n"));
  EXPECT_FALSE(hasLineBreak("a b"));
}
