// Decoding and showing server text.
#include "session/server_text.h"

#include "platform/text_encoding.h"

namespace korvane::session {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The C0 controls but TAB.
bool isControl(unsigned char c) { return c < 0x20 && c != '\t'; }

// Length of a bidirectional embedding, override or isolate character at `at` in valid UTF-8, or 0:
// U+202A-U+202E are E2 80 AA-AE, U+2066-U+2069 are E2 81 A6-A9.
std::size_t bidiControlAt(std::string_view text, std::size_t at) {
  // Three bytes are needed from `at`, so a shorter tail returns 0. Only a lead byte of E2 can
  // match.
  if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const auto third = static_cast<unsigned char>(text[at + 2]);
  // For example, U+202E is E2 80 AE, so 3 is returned.
  if (second == 0x80 && third >= 0xAA && third <= 0xAE) return 3;
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
  return 0;
}

} // namespace

bool isValidUtf8(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const auto *end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    // The lead byte narrows this range below to reject overlong forms, surrogates and code points
    // past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong 2-byte forms. A continuation byte 0x80-0xBF in lead
    // position also falls through to the final `else`.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;  // no overlong forms
      if (c == 0xED) high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
      return false;
    }
    // The remaining length is checked before p[1] is read, so a lone E2 at the end of the text
    // returns false.
    if (end - p < length || p[1] < low || p[1] > high) return false;
    // Every byte after the second must have the form 10xxxxxx.
    for (int k = 2; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  // Only invalid text is converted. The repair is left to the round trip through UTF-16 with the
  // platform converters.
  return platform::utf16ToUtf8(platform::utf8ToUtf16(text));
}

std::string_view decodedText(std::string_view bytes, std::string &storage) {
  // Valid input returns a view of the caller's bytes without a copy, and `storage` is not touched.
  // The result lives as long as whichever of the two it points into.
  if (isValidUtf8(bytes)) return bytes;
  storage = validUtf8(bytes);
  return storage;
}

std::string singleLine(std::string_view text) {
  std::string storage;
  const std::string_view valid = decodedText(text, storage);
  std::string out;
  out.reserve(valid.size());
  // UTF-8 bytes of multi-byte characters are 0x80 or above, so they never count as controls. They
  // are cast to unsigned char because char may be signed.
  for (const char c : valid) {
    // Each of CR and LF becomes a blank, so a CRLF pair gives two blanks.
    if (c == '\r' || c == '\n') out += ' ';
    else if (isControl(static_cast<unsigned char>(c))) out += kReplacement;
    else out += c;
  }
  return out;
}

std::string shownText(std::string_view text) {
  std::string storage;
  const std::string_view valid = decodedText(text, storage);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    // Only a CR directly before a LF is dropped. A lone CR falls through to the control check
    // below and becomes U+FFFD.
    if (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') continue;
    // LF is kept as a line break, and isControl already keeps TAB.
    if (c != '\n' && isControl(static_cast<unsigned char>(c))) {
      out += kReplacement;
    } else if (const std::size_t bidi = bidiControlAt(valid, i)) {
      out += kReplacement;
      // This skips the rest of the 3-byte character, and the loop's ++i steps over its last byte.
      i += bidi - 1;
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace korvane::session
