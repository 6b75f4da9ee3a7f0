// Windows-1252 by table (iconv would stop at the first unmappable character), UTF-8/UTF-16 by hand.
#include "platform/text_encoding.h"

#include <array>
#include <cstdint>

namespace korvane::platform {
namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined positions, which map to C1 controls.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0-0xFF are the same values in Windows-1252; for 0x80-0x9F the table is searched,
// where a 0 entry matches its own C1 code point, so U+0081 gives 0x81 just as ansiCodePoint maps
// 0x81 back to U+0081. U+20AC gives 0x80; anything else, U+FFFD included, gives '?'.
char codePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    char16_t c = kCp1252High[i];
    if ((c && c == cp) || (!c && cp == static_cast<char32_t>(0x80 + i))) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Decodes one code point at s[i], advancing i; invalid sequences yield U+FFFD and consume one byte.
char32_t nextUtf8(std::string_view s, size_t &i) {
  // The caller keeps i < s.size().
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) { ++i; return b0; }
  // A continuation byte (0x80-0xBF) as lead gets length 0 and is invalid.
  int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  // Leads above F4 could only start values past U+10FFFF; a sequence cut off by the end is invalid
  // as well.
  if (len == 0 || b0 > 0xF4 || i + len > s.size()) { ++i; return 0xFFFD; }
  // 0x7F >> len keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
  char32_t cp = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is consumed, so the byte that broke the sequence is decoded anew: C3 41
    // gives U+FFFD, then 'A'.
    if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by length and rejects overlong forms; surrogates and values past U+10FFFF are
  // rejected too.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
  i += len;
  return cp;
}

} // namespace

std::string utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Every code point gives exactly one output byte, so the output never has more bytes than the
  // input.
  for (size_t i = 0; i < utf8.size();) out += codePointToCp1252(nextUtf8(utf8, i));
  return out;
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char b : ansi) appendUtf8(out, ansiCodePoint(b));
  return out;
}

char32_t ansiCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    const char16_t c = kCp1252High[byte - 0x80];
    // The five undefined bytes map to themselves, the C1 control of the same value.
    return c ? c : byte;
  }
  return byte;
}

void appendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Reached for every value from 0x10000 up; callers must keep to U+10FFFF, since nothing here
    // checks it.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Each input byte gives at most one UTF-16 unit (four bytes give two), so the input size is an
  // upper bound.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = nextUtf8(utf8, i);
    // A value past the BMP becomes a surrogate pair; for example U+1F600 minus 0x10000 is 0xF600,
    // giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate directly followed by a low one is combined into one code point, and the
    // extra ++i steps over the low unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

} // namespace korvane::platform
