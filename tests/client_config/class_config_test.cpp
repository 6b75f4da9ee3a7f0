// The class-configuration reader and the three files read or written with it.
#include "config/class_config.h"
#include "config/class_config_files.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace korvane::config {
namespace {

using testing::dataFile;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Every class in iteration order, each key as "key=[value]" below it.
std::string dump(const ClassConfig &cfg) {
  // The output is compared byte for byte with "classes.expected", so this exact layout must match
  // that file. The layout is each class path in brackets, then each key indented two spaces. The
  // value is bracketed so that empty or space-padded values stay visible.
  std::string out;
  for (const std::string &path : cfg.classPaths()) {
    out += "[" + path + "]\n";
    for (const auto &[key, value] : cfg.classKeys(path)) out += "  " + key + "=[" + value + "]\n";
  }
  return out;
}

// The fixture and its expected dump live in data files, so a change in parsing, nesting or key
// order shows up as one text difference.
TEST(ClassConfig, FixtureCoversEveryTokenAndNestingRule) {
  ClassConfig cfg;
  // ASSERT stops the test when the file does not open, so the dump is never compared against an
  // empty config.
  ASSERT_EQ(cfg.openClassConfig(dataFile("classes.cfg")), Status::Ok);
  EXPECT_EQ(dump(cfg), readBytes(dataFile("classes.expected")));
}

TEST(ClassConfig, ReadsEachEncodingByItsMark) {
  // "é" as UTF-16 LE, as UTF-8 and as the Windows-1252 byte; "€" only as UTF-16 and UTF-8.
  std::string utf16 = "\xFF\xFE";
  // Each UTF-16 code unit is written low byte first after the FF FE mark. For example, U+20AC
  // becomes the bytes 0xAC then 0x20.
  for (char16_t u : std::u16string(u"class A{\r\nK=\"\u00E9\u20AC\"\r\n}")) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  // All three cases expect the same UTF-8 bytes for "é€". The ansi case has no mark, so its bytes
  // 0xE9 and 0x80 must be read as Windows-1252, where they are "é" and "€".
  struct Case {
    const char *name;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"utf-16", utf16, "\xC3\xA9\xE2\x82\xAC"},
      {"utf-8", "\xEF\xBB\xBF" "class A{\r\nK=\"\xC3\xA9\xE2\x82\xAC\"\r\n}", "\xC3\xA9\xE2\x82\xAC"},
      {"ansi", "class A{\r\nK=\"\xE9\x80\"\r\n}", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case &c : cases) {
    // Labels any failure with the encoding, since all three cases run inside one test.
    SCOPED_TRACE(c.name);
    ClassConfig cfg;
    // The bytes are parsed from memory, so no temporary file is involved.
    ASSERT_EQ(cfg.openClassConfigBytes(c.bytes), Status::Ok);
    EXPECT_EQ(cfg.getClassConfigValue("A", "K"), c.want);
  }
}

// Input that ends inside two open classes still returns Ok. A nested class is named by its path
// joined with "->", so B inside A is "A->B", and its key is kept.
TEST(ClassConfig, UnclosedClassKeepsWhatWasRead) {
  ClassConfig cfg;
  ASSERT_EQ(cfg.openClassConfigBytes("class A{\nclass B{\nK = \"v\"\n"), Status::Ok);
  EXPECT_EQ(cfg.classPaths(), (std::vector<std::string>{"A", "A->B"}));
  EXPECT_EQ(cfg.getClassConfigValue("A->B", "K"), "v");
}

TEST(ClassConfig, OneFileAtATimeAndLookupsAddWhatIsAbsent) {
  TempDir dir;
  ClassConfig cfg;
  // A failed open leaves the object unloaded and empty, so a later open can still succeed.
  EXPECT_EQ(cfg.openClassConfig(dir.file("missing.ini")), Status::NotFound);
  EXPECT_FALSE(cfg.loaded());
  EXPECT_TRUE(cfg.classPaths().empty());

  writeBytes(dir.file("a.ini"), "class A{\r\nK = \"1\"\r\n}\r\n");
  writeBytes(dir.file("b.ini"), "class B{\r\nK = \"2\"\r\n}\r\n");
  ASSERT_EQ(cfg.openClassConfig(dir.file("a.ini")), Status::Ok);
  // While a file is loaded, a second open is refused and the first file's contents stay; A.K still
  // reads "1", not "2".
  EXPECT_EQ(cfg.openClassConfig(dir.file("b.ini")), Status::AlreadyLoaded);
  EXPECT_EQ(cfg.getClassConfigValue("A", "K"), "1");
  // A lookup of an absent key returns "" and also records it, as the next checks show. Class Z is
  // appended to classPaths, and A now has two keys, K and "Absent".
  EXPECT_EQ(cfg.getClassConfigValue("A", "Absent"), "");
  EXPECT_EQ(cfg.getClassConfigValue("Z", "K"), "");
  EXPECT_EQ(cfg.classPaths(), (std::vector<std::string>{"A", "Z"}));
  EXPECT_EQ(cfg.classKeys("A").size(), 2u);

  // Closing twice is allowed. After closing, another file opens normally and only its classes are
  // present, with none of A or Z.
  cfg.closeClassConfig();
  cfg.closeClassConfig();
  ASSERT_EQ(cfg.openClassConfig(dir.file("b.ini")), Status::Ok);
  EXPECT_EQ(cfg.classPaths(), std::vector<std::string>{"B"});
  EXPECT_EQ(cfg.getClassConfigValue("B", "K"), "2");
}

// Round trip through writeSpySettings and readSpySettings with values that are easy to mangle.
// These include spaces, UTF-8 accents, "|" in patterns and masks, "<...>" placeholders, "=", an
// empty string and space-padded text.
TEST(SpySettingsFile, WriteThenReadKeepsSpacesAccentsAndBars) {
  TempDir dir;
  const std::string path = dir.file("kvspysettings.ini");
  SpySettingsValues v;
  v.logEnable = 1;
  v.logPath = "/home/admin/Korvane logs/caf\xC3\xA9";
  v.fileMask = "<ServerDescription> <Date>.log";
  v.dateMask = "%yyyy|%mm";
  v.timeMask = "";
  v.triggers = {{"Chat", "a|b", "http://x.invalid/?q=<Host>&p=<Port>", "  ding.wav  ", "\xC3\xA9t\xC3\xA9.bs"},
                {"Log", "=", "", "", ""}};
  ASSERT_EQ(writeSpySettings(path, v), Status::Ok);
  // The written file begins with the UTF-8 byte-order mark.
  EXPECT_EQ(readBytes(path).substr(0, 3), "\xEF\xBB\xBF");

  SpySettings s = readSpySettings(path);
  EXPECT_EQ(s.logEnabled, 1);
  EXPECT_EQ(s.logPath, v.logPath);
  EXPECT_EQ(s.fileMask, v.fileMask);
  EXPECT_EQ(s.dateMask, v.dateMask);
  EXPECT_EQ(s.timeMask, "");
  ASSERT_EQ(s.triggers.size(), 2u);
  // The type text "Chat" written above is read back as the constant kTriggerTypeChat.
  EXPECT_EQ(s.triggers[0].type, kTriggerTypeChat);
  EXPECT_EQ(s.triggers[0].pattern, "a|b");
  EXPECT_EQ(s.triggers[0].call, v.triggers[0].call);
  // Leading and trailing spaces in the sound name survive, so values are not trimmed on either
  // write or read.
  EXPECT_EQ(s.triggers[0].sound, "  ding.wav  ");
  EXPECT_EQ(s.triggers[0].script, v.triggers[0].script);
  EXPECT_EQ(s.triggers[1].type, kTriggerTypeLog);
  EXPECT_EQ(s.triggers[1].pattern, "=");
}

// A double quote anywhere, in a trigger field or in the log path, makes the write fail with
// QuoteInValue. The existing bytes "old" stay in place.
TEST(SpySettingsFile, RefusesADoubleQuoteAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("kvspysettings.ini");
  writeBytes(path, "old");
  SpySettingsValues v;
  v.triggers = {{"Log", "say \"hi\"", "", "", ""}};
  EXPECT_EQ(writeSpySettings(path, v), Status::QuoteInValue);
  v.triggers.clear();
  v.logPath = "C:\\\"logs\"";
  EXPECT_EQ(writeSpySettings(path, v), Status::QuoteInValue);
  EXPECT_EQ(readBytes(path), "old");
  // The folder "no" does not exist inside the temp folder, so the file cannot be created.
  EXPECT_EQ(writeSpySettings(dir.file("no/folder.ini"), SpySettingsValues{}), Status::WriteError);
}

TEST(SpySettingsFile, ReadsTypesAndTheEnableFlagStrictly) {
  TempDir dir;
  const std::string path = dir.file("kvspysettings.ini");
  // The values are chosen so that strict parsing shows. Enable "yes" is not a number, "CHAT"
  // differs in case from "Chat", "Other" is an unknown type, and t2 has no Type at all.
  writeBytes(path, "class kvSpySettings{\r\n"
                   "  class Log{\r\n    Enable = \"yes\"\r\n    LogPath = \"logs\"\r\n  }\r\n"
                   "  class Triggers{\r\n"
                   "    class t0{\r\n      Type = \"CHAT\"\r\n      Pattern = \"p0\"\r\n    }\r\n"
                   "    class t1{\r\n      Type = \"Other\"\r\n      Pattern = \"p1\"\r\n    }\r\n"
                   "    class t2{\r\n      Pattern = \"p2\"\r\n    }\r\n"
                   "  }\r\n"
                   "}\r\n");
  SpySettings s = readSpySettings(path);
  // The non-numeric Enable reads as 0.
  EXPECT_EQ(s.logEnabled, 0);
  EXPECT_EQ(s.logPath, "logs");
  ASSERT_EQ(s.triggers.size(), 3u);
  EXPECT_EQ(s.triggers[0].type, kTriggerTypeChat);
  // Both an unknown type and a missing one fall back to kTriggerTypeLog, while "CHAT" matched
  // Chat.
  EXPECT_EQ(s.triggers[1].type, kTriggerTypeLog);
  EXPECT_EQ(s.triggers[2].type, kTriggerTypeLog);
  EXPECT_EQ(s.triggers[2].pattern, "p2");

  // A missing file yields defaults instead of an error: logging off and no triggers.
  SpySettings none = readSpySettings(dir.file("missing.ini"));
  EXPECT_EQ(none.logEnabled, 0);
  EXPECT_TRUE(none.triggers.empty());
}

TEST(BanReasonPresets, EveryClassBelowThePrefixInFileOrder) {
  TempDir dir;
  // Each class at any depth under kvRConSettings->BanReasons gives one preset, in file order. This
  // includes "sub", nested inside r1. r2 has no Display and gives "".
  writeBytes(dir.file("advsettings.ini"), "class kvRConSettings{\r\n"
                                          "  class BanReasons{\r\n"
                                          "    class r1{\r\n      Display = \"Cheating\"\r\n"
                                          "      class sub{\r\n        Display = \"nested\"\r\n      }\r\n"
                                          "    }\r\n"
                                          "    class r2{\r\n    }\r\n"
                                          "    class r3{\r\n      Display = \"Spam\"\r\n    }\r\n"
                                          "  }\r\n"
                                          "}\r\n");
  EXPECT_EQ(readBanReasonPresets(dir.file("advsettings.ini")),
            (BanReasonPresets{"Cheating", "nested", "", "Spam"}));
  // A missing file gives an empty list.
  EXPECT_TRUE(readBanReasonPresets(dir.file("missing.ini")).empty());
}

TEST(ScriptSettingsFile, ReadsTheThreeScripts) {
  TempDir dir;
  writeBytes(dir.file("kvscriptsettings.ini"), "class kvScriptSettings{\r\n"
                                               "  StartScript = \"start.bs\"\r\n"
                                               "  ExitScript = \"/x/exit script.bs\"\r\n"
                                               "}\r\n");
  // A key absent from the file reads as "", and a path with a space keeps it.
  ScriptSettings s = readScriptSettings(dir.file("kvscriptsettings.ini"));
  EXPECT_EQ(s.startScript, "start.bs");
  EXPECT_EQ(s.connectScript, "");
  EXPECT_EQ(s.exitScript, "/x/exit script.bs");
}

} // namespace
} // namespace korvane::config
