/*
 * Checks conversions between UTF-8, UTF-16 and the Windows-1252 ANSI code page. It covers round
 * trips, the '?' written for characters that have no byte in the code page, and U+FFFD
 * replacements for invalid input. It also covers surrogate pairs and the first and last code point
 * of each UTF-8 length.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

using namespace korvane::platform;

TEST(TextEncoding, AnsiRoundTripsWindows1252) {
  struct Case { const char *utf8; std::string ansi; };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xE9"},                 // é
      {"\xE2\x82\xAC", "\x80"},             // €
      {"\xC5\xB8", "\x9F"},                 // Ÿ
      {"\xE2\x80\x94", "\x97"},             // em dash
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi);
    EXPECT_EQ(ansiToUtf8(c.ansi), c.utf8);
  }
}

TEST(TextEncoding, UnmappableAndInvalidInput) {
  EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD"), "?");          // CJK has no Windows-1252 byte
  EXPECT_EQ(ansiToUtf8("\x81"), "\xC2\x81");            // undefined position keeps its C1 control
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");     // a stray byte is one replacement
  // The truncated sequence is two bytes long and yields two replacements, one per byte.
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong NUL is refused
}

TEST(TextEncoding, Utf16SurrogatePairs) {
  EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A lone high surrogate has no UTF-8 form, so it becomes the three-byte UTF-8 encoding of
  // U+FFFD.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextEncoding, SingleBytesAndCodePointsAtTheirEdges) {
  struct Byte { unsigned char ansi; char32_t codePoint; };
  // 0x7F and 0xA0 lie just outside 0x80–0x9F and map to themselves. Inside that range, 0x80 and
  // 0x9F map to other code points, while the undefined 0x8D keeps its own value.
  const Byte bytes[] = {{0x7F, 0x7F}, {0x80, 0x20AC}, {0x8D, 0x8D}, {0x9F, 0x178}, {0xA0, 0xA0}, {0xFF, 0xFF}};
  for (const Byte &b : bytes) {
    SCOPED_TRACE(static_cast<int>(b.ansi));
    EXPECT_EQ(ansiCodePoint(b.ansi), b.codePoint);
  }
  struct Point { char32_t codePoint; std::string utf8; };
  // Each entry is the last or first code point of a UTF-8 length, so every switch between one,
  // two, three and four bytes is crossed, up to 0x10FFFF.
  const Point points[] = {{0x7F, "\x7F"},           {0x80, "\xC2\x80"},         {0x7FF, "\xDF\xBF"},
                          {0x800, "\xE0\xA0\x80"},  {0xFFFF, "\xEF\xBF\xBF"},   {0x10000, "\xF0\x90\x80\x80"},
                          {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const Point &p : points) {
    SCOPED_TRACE(static_cast<unsigned>(p.codePoint));
    // out starts non-empty, which shows that appendUtf8 appends to the string rather than
    // replacing it.
    std::string out = "x";
    appendUtf8(out, p.codePoint);
    EXPECT_EQ(out, "x" + p.utf8);
  }
}
