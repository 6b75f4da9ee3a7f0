// The INI document: line rules, lookups, and the rewrite that keeps what it does not touch.
#include "config/ini_file.h"
#include "config/number_text.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane::config {
namespace {

using testing::TempDir;

// The cases show the parse rules. Leading spaces and tabs are skipped, then one optional sign,
// then decimal digits up to the first other character. "- 5" and "0x10" therefore give 0. Results
// beyond int32 clamp to INT_MAX or INT_MIN, even past 64-bit range, as with 18446744073709551617.
TEST(LeadingInteger, ParsesLikeTheSettingsFileExpects) {
  struct Case {
    const char *text;
    int32_t want;
  } cases[] = {
      {"42", 42},           {"  \t-17", -17},      {"+8", 8},
      {"12abc", 12},        {"abc", 0},            {"", 0},
      {"-", 0},             {"- 5", 0},            {"0x10", 0},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
      {"9223372036854775808", INT_MAX}, {"18446744073709551617", INT_MAX},
      {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN}, {"-99999999999999999999", INT_MIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseLeadingInteger(c.text), c.want);
  }
}

// The input shows these line rules. A key before any group belongs to group "". A bare CR also
// ends a line. Key and value are trimmed of spaces and tabs. Only a leading ";" makes a comment,
// so "a=b ; ..." stays whole. The first of duplicate keys wins. A group header repeated later in
// another case, "[general]", adds to the same group.
TEST(IniFile, ReadsGroupsKeysAndValuesByItsLineRules) {
  IniFile ini;
  ini.parse("Loose = before any group\r\n"
            "[General]\n"
            "  Name \t=\t  two words  \r"
            "Expr = a=b ; not a comment\r\n"
            ";Hidden = 1\r\n"
            "Empty =\r\n"
            "Dup = first\r\n"
            "Dup = second\r\n"
            "[Other]\r\n"
            "Name = other group\r\n"
            "[general]\r\n"
            "Late = second section of the same group\r\n");
  EXPECT_EQ(ini.find("", "Loose"), "before any group");
  EXPECT_EQ(ini.find("General", "Name"), "two words");
  // Group and key names compare without regard to case.
  EXPECT_EQ(ini.find("GENERAL", "name"), "two words");
  EXPECT_EQ(ini.find("General", "Expr"), "a=b ; not a comment");
  EXPECT_EQ(ini.find("General", "Hidden"), std::nullopt);
  EXPECT_EQ(ini.find("General", "Empty"), "");
  EXPECT_EQ(ini.find("General", "Dup"), "first");
  EXPECT_EQ(ini.find("Other", "Name"), "other group");
  EXPECT_EQ(ini.find("General", "Late"), "second section of the same group");
  EXPECT_EQ(ini.find("Missing", "Name"), std::nullopt);
  // An empty value parses as 0; the default 7 is used only when the key is absent.
  EXPECT_EQ(ini.readInteger("General", "Empty", 7), 0);
  EXPECT_EQ(ini.readInteger("General", "Absent", 7), 7);
  EXPECT_EQ(ini.readText("General", "Absent", "dflt"), "dflt");
}

// Without a byte-order mark, text is taken as Windows-1252 and converted to UTF-8, so 0xE9 becomes
// C3 A9 and 0x80 becomes E2 82 AC. With the mark, the bytes are kept as UTF-8.
TEST(IniFile, ReadsAnsiWithoutMarkAndUtf8WithIt) {
  IniFile ansi, utf8;
  ansi.parse("[G]\r\nName = Caf\xE9 \x80\r\n");
  utf8.parse("\xEF\xBB\xBF[G]\r\nName = Caf\xC3\xA9\r\n");
  EXPECT_EQ(ansi.find("G", "Name"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(utf8.find("G", "Name"), "Caf\xC3\xA9");
}

// The expected text shows how a rewrite works. It starts with the mark and an empty line, and
// every line ends in CRLF. An existing key keeps its spelling but loses its indent. A new key goes
// after the last key line of its group, or right after the header when the group has none. A
// missing group is appended after an empty line.
TEST(IniFile, RewriteKeepsSpellingCommentsAndUnknownLinesAndAddsWhatIsMissing) {
  IniFile ini;
  ini.parse("; head comment\r\n"
            "\r\n"
            "[general]\n"
            "  autorefreshtime=5\n"
            ";   indented comment\n"
            "Custom = keep\n"
            "no equals sign here\n"
            "\n"
            "[GUI]\n"
            "; only a comment\n");
  ini.writeInteger("General", "AutoRefreshTime", 30);
  ASSERT_EQ(ini.writeText("General", "AdminName", "J\xC3\xB6rg"), Status::Ok);
  ini.writeInteger("gui", "Splitter", -3);
  ASSERT_EQ(ini.writeText("Database", "Enable", "1"), Status::Ok);
  const std::string want = "\xEF\xBB\xBF\r\n"
                           "; head comment\r\n"
                           "[general]\r\n"
                           "autorefreshtime = 30\r\n"
                           "; indented comment\r\n"
                           "Custom = keep\r\n"
                           "AdminName = J\xC3\xB6rg\r\n"
                           "no equals sign here\r\n"
                           "\r\n"
                           "[GUI]\r\n"
                           "Splitter = -3\r\n"
                           "; only a comment\r\n"
                           "\r\n"
                           "[Database]\r\n"
                           "Enable = 1\r\n";
  EXPECT_EQ(ini.serialize(), want);

  // Parsing the output and writing it again gives the same bytes, so the rewrite is stable across
  // a save and a later load.
  IniFile again;
  again.parse(want);
  EXPECT_EQ(again.serialize(), want);
}

TEST(IniFile, LoadAndSaveGoThroughTheFile) {
  TempDir dir;
  IniFile ini;
  EXPECT_EQ(ini.load(dir.file("absent.ini")), Status::NotFound);
  ini.writeInteger("G", "K", 1);
  ASSERT_EQ(ini.save(dir.file("new.ini")), Status::Ok);
  // A document built only in memory is saved with the same leading mark and empty line as a
  // rewritten one.
  EXPECT_EQ(testing::readBytes(dir.file("new.ini")), "\xEF\xBB\xBF\r\n[G]\r\nK = 1\r\n");

  IniFile fromFolder;
  // Loading a folder is a ReadError, distinct from the NotFound of an absent path.
  EXPECT_EQ(fromFolder.load(dir.path()), Status::ReadError);
  EXPECT_EQ(ini.save(dir.file("no/such/folder.ini")), Status::WriteError);
}

} // namespace
} // namespace korvane::config
