// RTF reader: the fixture against its golden dump, and the rules of single control words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtf/rtf_reader.h"
#include "rtf_test_util.h"

namespace korvane::rtf {
namespace {

using test::fixture;

// Every control word of the fixture is checked at once through the full dump.
TEST(RtfReader, FixtureWithEveryControlWordMatchesGoldenDump) {
  auto doc = readRtf(fixture("fixture.rtf"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(dump(*doc), fixture("fixture.dump"));
}

TEST(RtfReader, RefusesInputWithoutRtfMark) {
  EXPECT_FALSE(readRtf(""));
  EXPECT_FALSE(readRtf("plain text"));
  // A leading space is enough to refuse the input: the mark must start at the first byte.
  EXPECT_FALSE(readRtf(" {\\rtf1 x}"));
  EXPECT_FALSE(readRtf("{\\rt"));
  // The five bytes of the mark alone are accepted, with no version number, text or closing brace.
  EXPECT_TRUE(readRtf("{\\rtf"));
}

struct TextCase {
  const char* name;
  const char* rtf;
  const char* text;
};

TEST(RtfReader, TextOfEscapesAndUnicode) {
  const TextCase cases[] = {
      {"hex is Windows-1252", "{\\rtf1 \\'80\\'93\\'e9\\'81}", "\u20AC\u201C\u00E9\u0081"},
      {"raw high bytes are Windows-1252", "{\\rtf1 \x80\xe9}", "\u20AC\u00E9"},
      {"bad hex dropped", "{\\rtf1 a\\'zzb\\'4}", "azzb4"},
      {"negative \\u", "{\\rtf1 \\u-3856?}", "\uF0F0"},
      {"\\u-1 is U+FFFF", "{\\rtf1 \\u-1?}", "\uFFFF"},
      {"surrogate pair", "{\\rtf1 \\u55357?\\u56832?}", "\U0001F600"},
      {"lone high surrogate", "{\\rtf1 \\u55357?x}", "\uFFFDx"},
      {"lone low surrogate", "{\\rtf1 \\u56832?x}", "\uFFFDx"},
      {"two high surrogates", "{\\rtf1 \\u55357?\\u55357?\\u56832?}", "\uFFFD\U0001F600"},
      {"uc0 skips nothing", "{\\rtf1\\uc0 \\u233?}", "\u00E9?"},
      {"uc2 skips hex as one", "{\\rtf1\\uc2 \\u233\\'e9\\'e9x}", "\u00E9x"},
      {"skip counts a control word", "{\\rtf1\\uc1 \\u233\\tab x}", "\u00E9x"},
      {"skip ends at a group", "{\\rtf1\\uc3 {\\u233}xy}", "\u00E9xy"},
      {"uc is scoped to its group", "{\\rtf1 {\\uc0 \\u233}\\u233?x}", "\u00E9\u00E9x"},
      {"escaped braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\"},
      {"named characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~}",
       "\u2014\u2013\u2022\u2018\u2019\u201C\u201D\u00A0"},
      {"line and tab", "{\\rtf1 a\\line b\\tab c}", "a\vb\tc"},
      {"par and backslash-newline end paragraphs", "{\\rtf1 a\\par b\\\nc}", "a\nb\nc"},
      {"raw line ends ignored", "{\\rtf1 a\r\nb}", "ab"},
      {"par words that are not par", "{\\rtf1 a\\pard b\\par0 c\\pars d{\\*\\par e}\\par}", "ab\ncd\n"},
      {"space after word is its delimiter", "{\\rtf1\\b  x}", " x"},
      {"starred destinations skipped", "{\\rtf1 a{\\*\\unknown b{c}}d}", "ad"},
      {"known destinations skipped", "{\\rtf1 a{\\stylesheet{x}}{\\info{\\title t}}{\\pict 00}{\\header h}b}", "ab"},
      {"bin skips its bytes", "{\\rtf1 a\\bin2 {}b}", "ab"},
      {"text after the document ends", "{\\rtf1 a}b", "a"},
      {"unterminated groups end with the input", "{\\rtf1 a{\\b b{\\i c", "abc"},
      {"cut after backslash", "{\\rtf1 a\\", "a"},
      {"pntext is not text", "{\\rtf1 {\\pntext\\'b7\\tab}x}", "x"},
      {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt y}}}", "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = readRtf(c.rtf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->plainText(), c.text);
  }
}

// The text of each paragraph.
std::vector<std::string> paragraphTexts(const Document& doc) {
  std::vector<std::string> texts;
  for (const auto& p : doc.paragraphs) {
    texts.emplace_back();
    // A paragraph's runs are joined without separators, so this compares text only, not its split
    // into runs.
    for (const auto& run : p.runs) texts.back() += run.text;
  }
  return texts;
}

TEST(RtfReader, LineFeedCharactersEndParagraphsAndNulIsNoText) {
  struct Case {
    const char* name;
    const char* rtf;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"escaped line feed", "{\\rtf1 a\\'0ab}", {"a", "b"}},
      {"unicode line feed", "{\\rtf1 a\\u10?b}", {"a", "b"}},
      {"line feed keeps the paragraph format", "{\\rtf1\\qc a\\'0a\\'0a}", {"a", "", ""}},
      {"escaped and unicode NUL", "{\\rtf1 a\\'00b\\u0?c}", {"abc"}},
      {"only a NUL", "{\\rtf1 \\'00}", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = readRtf(c.rtf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(paragraphTexts(*doc), c.paragraphs);
  }
  // All three paragraphs, including the two empty ones made by the line feeds, keep the \qc that
  // was in force.
  auto centred = readRtf("{\\rtf1\\qc a\\'0a\\'0a}");
  for (const auto& p : centred->paragraphs) EXPECT_EQ(p.format.align, Align::Centre);
  // Neither belongs in a font name or a link either.
  auto doc = readRtf("{\\rtf1{\\fonttbl{\\f0 A\\'0aB\\'00C;}}{\\field{\\*\\fldinst{HYPERLINK \"u\\'0av\\'00w\"}}{\\fldrslt\\f0 x}}}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->paragraphs.size(), 1u);
  ASSERT_EQ(doc->paragraphs[0].runs.size(), 1u);
  // "A\'0aB\'00C" reads as "ABC": both bytes are dropped, not turned into a break.
  EXPECT_EQ(doc->fontName(doc->paragraphs[0].runs[0].format), "ABC");
  EXPECT_EQ(doc->linkTarget(doc->paragraphs[0].runs[0].format), "uvw");
}

// The format of the first run of the first paragraph.
CharFormat firstFormat(std::string_view rtf) {
  auto doc = readRtf(rtf);
  // A default CharFormat is returned when the input is refused or has no run, so such cases
  // compare against the defaults.
  if (!doc || doc->paragraphs.front().runs.empty()) return {};
  return doc->paragraphs.front().runs.front().format;
}

// The font name and the link of the first run of the first paragraph.
std::string firstFont(std::string_view rtf) {
  auto doc = readRtf(rtf);
  // "(none)" keeps a missing run apart from an existing run with an empty font name.
  if (!doc || doc->paragraphs.front().runs.empty()) return "(none)";
  return doc->fontName(doc->paragraphs.front().runs.front().format);
}
std::string firstLink(std::string_view rtf) {
  auto doc = readRtf(rtf);
  if (!doc || doc->paragraphs.front().runs.empty()) return "(none)";
  return doc->linkTarget(doc->paragraphs.front().runs.front().format);
}

TEST(RtfReader, ClampsNumbersAndFallsBackForUnknownIndexes) {
  EXPECT_EQ(firstFormat("{\\rtf1\\fs999999999 x}").halfPoints, kMaxHalfPoints);
  // A twenty-digit value that does not fit an int is clamped to the maximum as well, not wrapped.
  EXPECT_EQ(firstFormat("{\\rtf1\\fs99999999999999999999 x}").halfPoints, kMaxHalfPoints);
  EXPECT_EQ(firstFormat("{\\rtf1\\fs-5 x}").halfPoints, kMinHalfPoints);
  // \fs without a number gives the default size, not zero.
  EXPECT_EQ(firstFormat("{\\rtf1\\fs x}").halfPoints, kDefaultHalfPoints);

  const char* tables = "{\\rtf1\\deff1{\\fonttbl{\\f1 Arial;}{\\f2 Courier New;}}{\\colortbl;\\red1\\green2\\blue3;}";
  EXPECT_EQ(firstFont(std::string(tables) + "\\f2 x}"), "Courier New");
  // An index beyond the table or below zero falls back to the \deff1 font, Arial.
  EXPECT_EQ(firstFont(std::string(tables) + "\\f999 x}"), "Arial");
  EXPECT_EQ(firstFont(std::string(tables) + "\\f-4 x}"), "Arial");
  EXPECT_EQ(firstFormat(std::string(tables) + "\\cf1 x}").colour, (Colour{1, 2, 3}));
  // Entry 0 of the colour table is empty, so \cf0 means no colour, as does an index beyond the
  // table.
  EXPECT_EQ(firstFormat(std::string(tables) + "\\cf0 x}").colour, std::nullopt);
  EXPECT_EQ(firstFormat(std::string(tables) + "\\cf999 x}").colour, std::nullopt);
  EXPECT_EQ(firstFormat(std::string(tables) + "\\highlight9 x}").background, std::nullopt);
  // The font table needs no inner groups: entries are split at each semicolon.
  EXPECT_EQ(firstFont("{\\rtf1{\\fonttbl\\f0 Sans;\\f1 Serif;}\\f1 x}"), "Serif");
  EXPECT_EQ(firstFont("{\\rtf1 x}"), "");
}

TEST(RtfReader, ParagraphFormatIsTheOneInForceAtItsEnd) {
  // Paragraph 1 ends after \pard, so it is Left, with -40000 clamped to -31680. The \qr for c
  // closes with its group before the paragraph ends, so paragraph 2 is Left too. Its \sl-5 is kept
  // negative, and \slmult0 clears lineMultiple.
  auto doc = readRtf("{\\rtf1\\qc a\\par b\\pard\\li-40000\\par{\\qr c}\\sl-5\\slmult0}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->paragraphs.size(), 3u);
  EXPECT_EQ(doc->paragraphs[0].format.align, Align::Centre);
  EXPECT_EQ(doc->paragraphs[1].format.align, Align::Left);
  EXPECT_EQ(doc->paragraphs[1].format.leftIndent, -31680);
  EXPECT_EQ(doc->paragraphs[2].format.align, Align::Left);
  EXPECT_EQ(doc->paragraphs[2].format.lineSpacing, -5);
  EXPECT_FALSE(doc->paragraphs[2].format.lineMultiple);
}

TEST(RtfReader, HyperlinkTargetsWithSwitchesAndWithoutQuotes) {
  struct Case {
    const char* inst;
    const char* link;
  } cases[] = {
      {"HYPERLINK \"https://a.example/x?y=1\"", "https://a.example/x?y=1"},
      {" hyperlink http://b.example ", "http://b.example"},
      {"HYPERLINK \"http://c.example\" \\\\l \"anchor\"", "http://c.example"},
      {"HYPERLINK \\\\l \"anchor\"", ""},
      {"PAGE", ""},
      {"HYPERLINK", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inst);
    EXPECT_EQ(firstLink(std::string("{\\rtf1{\\field{\\*\\fldinst{") + c.inst + "}}{\\fldrslt text}}}"), c.link);
  }
  // The link ends with the field's result.
  auto doc = readRtf("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt a}}b}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->paragraphs[0].runs.size(), 2u);
  // The run "b" after the field has no link.
  EXPECT_EQ(doc->linkTarget(doc->paragraphs[0].runs[1].format), "");
}

TEST(RtfReader, BulletsBelongToTheirParagraphOnly) {
  auto doc = readRtf("{\\rtf1{\\pntext\\'b7\\tab}a\\par{\\pntext\\'b7\\tab}b\\par c}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->paragraphs.size(), 3u);
  // Each \pntext marks only the paragraph it sits in, so c, which has none, gets no bullet.
  EXPECT_TRUE(doc->paragraphs[0].format.bullet);
  EXPECT_TRUE(doc->paragraphs[1].format.bullet);
  EXPECT_FALSE(doc->paragraphs[2].format.bullet);
}

} // namespace
} // namespace korvane::rtf
