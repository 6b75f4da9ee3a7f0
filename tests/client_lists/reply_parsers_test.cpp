/*
 * Checks the reply parsers on fixture texts and on short, cut or binary input. Each parser returns
 * plain entries, so cases compare whole structs. Player and ban lines are read only after the
 * fixed header, which is skipped by its length in characters, so replies shorter than the header
 * give no rows. Ban tests pin the time zone and pass a fixed "now", which keeps expiry texts
 * reproducible.
 */
#include "lists/reply_parsers.h"

#include "session/local_time.h"
#include "reply_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvane::lists;
namespace fx = korvane::lists::fixtures;

namespace {

// Ban expiry dates are local time; the tests pin the zone.
class ListParsersDated : public ::testing::Test {
protected:
  // setenv plus tzset make local-time conversion use UTC from here on in the process.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

std::string repeated(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The "now" handed to the ban parser; each ban's minutes left are added to it.
const korvane::session::LocalDateTime kNow{2024, 5, 1, 13, 45, 7};

} // namespace

TEST(ListParsers, ReadNumberTakesLeadingDigits) {
  struct Case { const char *text; std::int32_t value; };
  // Leading blanks and a sign are accepted and reading stops at the first non-digit; no digits
  // give 0, and values out of range saturate at the int32 limits.
  const Case cases[] = {
      {"42", 42},          {" \t 7x", 7},     {"", 0},       {"abc", 0},
      {"-5", -5},          {"+3", 3},         {" 250x", 250}, {"0012", 12},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readNumber(c.text), c.value);
  }
}

TEST(ListParsers, PlayersReplyGivesOneEntryPerTerminatedLine) {
  const auto players = parsePlayerLines(fx::kThreePlayers);
  ASSERT_EQ(players.size(), 3u);  // the total line has no line feed
  EXPECT_EQ(players[0], (PlayerEntry{0, "10.0.0.1", 2304, 25, fx::kGuidA, "Peter Smith"}));
  // A lobby player keeps the suffix in his name; the GUID loses the server's status suffix.
  EXPECT_EQ(players[1], (PlayerEntry{1, "10.0.0.2", 2316, 0, fx::kGuidB, "Anna (Lobby)"}));
  EXPECT_EQ(players[2], (PlayerEntry{12, "192.168.100.200", 61000, 123, fx::kGuidC, "Zoë"}));
}

TEST(ListParsers, ShortOrGarbledPlayersRepliesGiveFewerRows) {
  struct Case { const char *label; std::string reply; std::size_t rows; };
  // Only line-feed-terminated lines after the header count, blank ones included: "missing fields"
  // has three (a number, an empty line, spaces). The last case is 121 bytes but only 61
  // characters, fewer than the 115-character header, so no row.
  const Case cases[] = {
      {"empty", "", 0},
      {"header cut short", fx::kPlayersHeader.substr(0, 60), 0},
      {"header only", fx::kPlayersHeader, 0},
      {"line without line feed", fx::kPlayersHeader + "0 1.2.3.4:1 5 " + fx::kGuidA + " x", 0},
      {"binary noise", std::string("\x01\xff\xfe\n\n\x80\n", 7), 0},
      {"missing fields", fx::kPlayersHeader + "7\n\n   \n", 3},
      {"multi-byte text counted in characters", repeated("\xC3\xA9", 60) + "\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parsePlayerLines(c.reply).size(), c.rows);
  }
  // Missing fields read as empty texts and zero numbers.
  const auto partial = parsePlayerLines(fx::kPlayersHeader + "7 10.0.0.1\n");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0], (PlayerEntry{7, "10.0.0.1", 0, 0, "", ""}));
  // The GUID field is cut after 32 characters, never inside a multi-byte one.
  const auto wide =
      parsePlayerLines(fx::kPlayersHeader + "1 10.0.0.1:2304 9 " + std::string(31, 'a') + "\xC3\xA9\xC3\xA9 Name\n");
  ASSERT_EQ(wide.size(), 1u);
  // Thirty-one single-byte characters and two two-byte ones make 33 characters; the cut after 32
  // keeps one whole two-byte character.
  EXPECT_EQ(wide[0].guid, std::string(31, 'a') + "\xC3\xA9");
  EXPECT_EQ(wide[0].name, "Name");
}

TEST_F(ListParsersDated, BansReplyJoinsBothSectionsWithExpiryDates) {
  const auto bans = parseBanLines(fx::kTwoSectionBans, kNow);
  ASSERT_EQ(bans.size(), 3u);
  EXPECT_EQ(bans[0], (BanEntry{0, fx::kGuidA, "permanently", "Cheating"}));
  // Sixty minutes added to the fixed 13:45 give 14:45 on the same day.
  EXPECT_EQ(bans[1], (BanEntry{1, fx::kGuidB, "01.05.2024 - 14:45", "Team killing in base"}));
  EXPECT_EQ(bans[2], (BanEntry{2, "10.0.0.9", "permanently", "VPN"}));
}

TEST_F(ListParsersDated, ShortOrGarbledBansRepliesGiveFewerRows) {
  struct Case { const char *label; std::string reply; std::size_t rows; };
  // Unlike the players reply, a last piece without a line feed still gives a row. Blank lines give
  // none, so in the noise case only the bytes after the newlines make a row.
  const Case cases[] = {
      {"empty", "", 0},
      {"header only", fx::kBansHeader, 0},
      {"IP header only", fx::kBansHeader + fx::kIpBansSection, 0},
      {"no trailing line feed", fx::kBansHeader + "4 1.1.1.1 perm", 1},
      {"number only", fx::kBansHeader + "9\n", 1},
      {"noise", std::string(90, '\n') + "\xff\xfe", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parseBanLines(c.reply, kNow).size(), c.rows);
  }
  const auto numberOnly = parseBanLines(fx::kBansHeader + "9\n", kNow);
  // A line holding only a number reads zero minutes, so its expiry equals the fixed time.
  EXPECT_EQ(numberOnly[0], (BanEntry{9, "", "01.05.2024 - 13:45", ""}));
}

TEST(ListParsers, MissionsKeepEveryPieceIncludingTheLast) {
  struct Case { const char *label; std::string reply; std::vector<std::string> rows; };
  // After the 20-byte header every line-feed piece is kept, so a final line feed yields an empty
  // last row; a reply shorter than the header yields no rows, not even an empty one.
  const Case cases[] = {
      {"two missions", fx::kMissions, {"co10_escape.Altis", "wasteland.Stratis", ""}},
      {"no final line feed", fx::kMissionsHeader + "one.Altis", {"one.Altis"}},
      {"header only", fx::kMissionsHeader, {""}},
      {"one byte short of the header", fx::kMissionsHeader.substr(0, 19), {}},
      {"shorter than the header", "Missions on", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parseMissionLines(c.reply), c.rows);
  }
}

TEST(ListParsers, AdminsTakeTheAddressField) {
  EXPECT_EQ(parseAdminLines(fx::kAdmins),
            (std::vector<AdminEntry>{{"127.0.0.1", "2306"}, {"10.0.0.5", "51234"}}));
  struct Case { const char *piece; AdminEntry row; };
  // The second space-separated field is split at colons into address and port; further colons and
  // fields are ignored, and missing parts read as empty.
  const Case cases[] = {
      {"", {"", ""}},
      {"3", {"", ""}},
      {"3 10.1.1.1", {"10.1.1.1", ""}},
      {"3 10.1.1.1:99:7 extra", {"10.1.1.1", "99"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.piece);
    EXPECT_EQ(parseAdminLines(fx::kAdminsHeader + c.piece), std::vector<AdminEntry>{c.row});
  }
  // A reply cut inside the header gives no rows at all.
  EXPECT_TRUE(parseAdminLines(fx::kAdminsHeader.substr(0, 40)).empty());
}

TEST(ListParsers, MissionNameDropsTheExtension) {
  struct Case { const char *file; const char *name; };
  // Everything from the last dot on is dropped; a name without a dot is kept whole.
  const Case cases[] = {
      {"co10_escape.Altis", "co10_escape"}, {"wasteland", "wasteland"},
      {"a.b.Tanoa", "a.b"},                 {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(missionNameFromFile(c.file), c.name);
  }
}

TEST_F(ListParsersDated, BanExpiryCrossesDayAndMonthEnds) {
  struct Case { std::int32_t minutes; const char *expiry; };
  // 660 minutes from 13:45 pass midnight into the next day. 44640 minutes are 31 days and reach
  // the next month. Negative minutes count back.
  const Case cases[] = {
      {0, "01.05.2024 - 13:45"},
      {60, "01.05.2024 - 14:45"},
      {11 * 60, "02.05.2024 - 00:45"},
      {31 * 1440, "01.06.2024 - 13:45"},
      {-90, "01.05.2024 - 12:15"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(korvane::session::formatDate("%dd.%mm.%yyyy - %hh:%ii", addMinutes(kNow, c.minutes)), c.expiry);
  }
}
