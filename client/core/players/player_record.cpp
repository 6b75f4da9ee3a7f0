// Record fields, the UTF-16 cut of the cache, case folding and the clipboard texts.
#include "players/player_record.h"

#include "platform/text_encoding.h"

#include <cwctype>
#include <locale.h>

namespace korvane::players {
namespace {

// A value above the Unicode maximum 0x10FFFF, so no decoded code point can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at the start of `s`; kInvalid with length 1 for a malformed byte.
char32_t decode(std::string_view s, std::size_t &length) {
  // Reads each byte as unsigned so that masks and comparisons on bytes 0x80 and above work.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t n;
  char32_t cp;
  char32_t min;
  // Example: "é" is 0xC3 0xA9. This branch gives cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which
  // is at least 0x80, so the result is valid with length 2.
  if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  // A sequence cut off by the end of the input is malformed; it consumes one byte.
  if (s.size() < n) return kInvalid;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms (0xC0 0x80 decodes to 0, below min 0x80), values past 0x10FFFF and
  // UTF-16 surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  // Length is set only on success, so a malformed sequence always advances one byte and the next
  // byte is examined afresh.
  length = n;
  return cp;
}

// Case mapping of the C.UTF-8 locale, independent of the process's own locale; null when the
// system lacks it (then only ASCII letters are lowered).
locale_t unicodeLocale() {
  // Created once, on the first call, and shared by every later call; it is never freed.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

} // namespace

// The Date case breaks out of the switch to the final return, which also catches any value outside
// the enum.
const std::string &PlayerRecord::field(RecordColumn column) const {
  switch (column) {
  case RecordColumn::Name: return name;
  case RecordColumn::Guid: return guid;
  case RecordColumn::Ip: return ip;
  case RecordColumn::Server: return server;
  case RecordColumn::Date: break;
  }
  return date;
}

std::vector<std::string> PlayerRecord::columns() const { return {name, guid, ip, server, date}; }

std::string cutToUtf16Units(std::string_view utf8, std::size_t units) {
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t length;
    const char32_t cp = decode(utf8.substr(pos), length);
    // A code point from 0x10000 up takes a surrogate pair. Example: "a" followed by an emoji, with
    // units 2: 'a' uses 1, the emoji needs 2, and 1 + 2 > 2 stops the loop, giving "a".
    const std::size_t need = cp != kInvalid && cp >= 0x10000 ? 2 : 1;
    // Stops at the first character that does not fit; pos only advances by whole sequences, so
    // none is split. A units value of 0 gives "".
    if (used + need > units) break;
    used += need;
    pos += length;
  }
  // Returns bytes of the input itself, so malformed bytes in the prefix stay as they were.
  return std::string(utf8.substr(0, pos));
}

void appendLowerCase(std::string_view utf8, std::string &out) {
  const locale_t locale = unicodeLocale();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[pos]);
    // ASCII is lowered directly, whatever the locale.
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++pos;
      continue;
    }
    std::size_t length;
    const char32_t cp = decode(utf8.substr(pos), length);
    // A malformed byte, or a missing locale, copies the original bytes unchanged.
    if (cp == kInvalid || locale == static_cast<locale_t>(0)) {
      out.append(utf8.substr(pos, length));
    } else {
      platform::appendUtf8(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), locale)));
    }
    pos += length;
  }
}

std::string lowerCase(std::string_view utf8) {
  std::string out;
  // Lowering can change the byte length, so this is only a size hint.
  out.reserve(utf8.size());
  appendLowerCase(utf8, out);
  return out;
}

std::string copyPlayerRecord(const std::vector<std::string> &row, int what) {
  const auto column = [&](std::size_t i) { return i < row.size() ? row[i] : std::string(); };
  switch (what) {
  case 0: {
    std::string text;
    for (std::size_t i = 0; i < kRecordColumns; ++i) {
      // The separator goes between values only. A row of three values gives "a\r\nb\r\nc\r\n\r\n":
      // five columns, the last two empty.
      if (i != 0) text += "\r\n";
      text += column(i);
    }
    return text;
  }
  case 1: return column(0);
  case 2: return column(1);
  case 3: return column(2);
  // Covers 4 and any negative or larger value.
  default: return column(3);
  }
}

} // namespace korvane::players
