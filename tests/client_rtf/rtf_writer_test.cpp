// RTF writer: read(write(d)) == d for the fixture and for generated documents; output is 7-bit ASCII.
#include <gtest/gtest.h>

#include <random>

#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"
#include "rtf_test_util.h"

namespace korvane::rtf {
namespace {

// Any byte at 0x80 or above fails, so UTF-8 text in a document may reach the output only through
// escapes.
bool isSevenBitAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Writes, checks for 7-bit ASCII, reads back and compares twice: dump() gives a readable diff with
// the written RTF attached, and operator== then catches any difference dump() does not show.
void expectRoundTrip(const Document& doc) {
  std::string rtf = writeRtf(doc);
  EXPECT_TRUE(isSevenBitAscii(rtf));
  auto back = readRtf(rtf);
  ASSERT_TRUE(back);
  EXPECT_EQ(dump(*back), dump(doc)) << rtf;
  EXPECT_TRUE(*back == doc);
}

TEST(RtfWriter, FixtureRoundTrips) {
  auto doc = readRtf(test::fixture("fixture.rtf"));
  ASSERT_TRUE(doc);
  expectRoundTrip(*doc);
}

TEST(RtfWriter, WritesUnicodeAsSignedUnitsWithFallback) {
  Document doc;
  doc.append("\u00E9\uFFFF\U0001F600", {});
  std::string rtf = writeRtf(doc);
  EXPECT_NE(rtf.find("\\uc1"), std::string::npos);
  EXPECT_NE(rtf.find("\\u233?\\u-1?\\u-10179?\\u-8704?"), std::string::npos) << rtf;
}

TEST(RtfWriter, EdgeDocumentsRoundTrip) {
  Document empty;
  expectRoundTrip(empty);

  Document emptyParagraphs;
  // Paragraphs with formats but no text, so only the paragraph marks carry the properties.
  emptyParagraphs.newParagraph({Align::Right, 0, 0, false, false});
  emptyParagraphs.newParagraph({Align::Left, 0, 0, true, true});
  expectRoundTrip(emptyParagraphs);

  auto special = [](std::string_view link) {
    Document doc;
    CharFormat unnamed;
    CharFormat named;
    // Font names with braces, a backslash and a semicolon must be escaped inside the font table,
    // and the next run holds the RTF specials plus tab, vertical tab, carriage return and a
    // control byte.
    named.font = doc.fonts.add("Font {with} \\ braces");
    doc.append(" leading space", unnamed);
    doc.append("{\\}\t\v\r\x01", named);
    named.font = doc.fonts.add("a;b");
    doc.append("semicolon", named);
    CharFormat linked = named;
    linked.link = doc.links.add(link);
    doc.newParagraph();
    doc.append("a", linked);
    linked.bold = true;
    doc.append("b", linked);
    return doc;
  };
  expectRoundTrip(special("http://x.example/?q=;"));

  // A '"' in a link target is written percent-encoded; everything else survives.
  auto back = readRtf(writeRtf(special("http://x.example/?q=\"quoted\"")));
  ASSERT_TRUE(back);
  EXPECT_EQ(dump(*back), dump(special("http://x.example/?q=%22quoted%22")));
}

TEST(RtfWriter, DocumentsReadFromTrickyInputsRoundTrip) {
  const char* inputs[] = {
      "{\\rtf1 \\'00}",
      "{\\rtf1 a\\'00b}",
      "{\\rtf1{\\fonttbl{\\f0 a\\'3bb;}{\\f1 c\\'3b;}}\\f0 x\\f1 y}",
      "{\\rtf1 a\\'0ab\\u10?c}",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    auto doc = readRtf(input);
    ASSERT_TRUE(doc);
    expectRoundTrip(*doc);
  }
}

// Runs of one link that follow one another share one field, across paragraph ends; paragraph
// properties set inside the field are written again where it ends.
TEST(RtfWriter, LinkOverParagraphsIsWrittenOnce) {
  Document doc;
  // A Document starts with one paragraph, so its format is set in place, and later paragraphs come
  // from newParagraph.
  doc.paragraphs[0].format = {Align::Right, 0, 0, false, false};
  CharFormat linked;
  linked.link = doc.links.add("http://one.example/");
  doc.append("a", linked);
  doc.newParagraph({Align::Centre, 100, 0, false, true});
  doc.newParagraph({Align::Justify, 0, 240, true, false});
  doc.append("b", linked);
  doc.append("c", {});
  doc.newParagraph({Align::Right, 0, 0, false, false});
  doc.append("d", linked);
  doc.newParagraph({Align::Left, 0, 0, false, true});
  expectRoundTrip(doc);
  std::string rtf = writeRtf(doc);
  std::size_t fields = 0;
  // Counts occurrences of the target: a and b share one field across the two paragraph ends
  // between them, c without a link closes it, and d opens a second, giving 2.
  for (auto at = rtf.find("one.example"); at != std::string::npos; at = rtf.find("one.example", at + 1)) ++fields;
  EXPECT_EQ(fields, 2u) << rtf;
}

// Random documents over every property the model holds.
Document randomDocument(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* fonts[] = {"", "Arial", "Times New Roman", "Courier New", "a;b"};
  const char* texts[] = {"plain", " spaced ", "caf\u00E9", "\u20AC\U0001F600", "{br}\\", "a\tb", "x\vy", "\u4E2D\u6587"};
  const char* links[] = {"", "", "http://a.example/", "https://b.example/x?y=1&z=2"};
  Document doc;
  int paragraphs = 1 + pick(5);
  for (int p = 0; p < paragraphs; ++p) {
    ParaFormat para;
    para.align = static_cast<Align>(pick(4));
    // leftIndent is 0 two times in three, else in [-1000, 3999]; lineSpacing is 0 half the time,
    // else in [0, 959].
    para.leftIndent = pick(3) ? 0 : pick(5000) - 1000;
    para.lineSpacing = pick(2) ? 0 : pick(960);
    para.lineMultiple = pick(2);
    para.bullet = pick(4) == 0;
    if (p == 0)
      doc.paragraphs[0].format = para;
    else
      doc.newParagraph(para);
    int runs = pick(6);
    for (int r = 0; r < runs; ++r) {
      CharFormat f;
      f.font = doc.fonts.add(fonts[pick(5)]);
      // Default size two times in three, else any size from kMinHalfPoints to kMaxHalfPoints
      // inclusive, because pick's bound is the span plus one.
      f.halfPoints = pick(3) ? kDefaultHalfPoints : kMinHalfPoints + pick(kMaxHalfPoints - kMinHalfPoints + 1);
      f.bold = pick(2);
      f.italic = pick(2);
      f.strike = pick(4) == 0;
      f.allCaps = pick(4) == 0;
      f.smallCaps = pick(4) == 0;
      f.underline = static_cast<Underline>(pick(3));
      f.script = static_cast<Script>(pick(3));
      if (pick(2)) f.colour = Colour{static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256)), 7};
      if (pick(3) == 0) f.background = Colour{255, static_cast<std::uint8_t>(pick(2) * 255), 0};
      f.link = doc.links.add(links[pick(4)]);
      doc.append(texts[pick(8)], f);
    }
  }
  return doc;
}

TEST(RtfWriter, GeneratedDocumentsRoundTrip) {
  // A fixed seed, so the document number shown by SCOPED_TRACE names the same document on every
  // run.
  std::mt19937 rng(20260419);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE(i);
    expectRoundTrip(randomDocument(rng));
    if (HasFailure()) break;
  }
}

} // namespace
} // namespace korvane::rtf
