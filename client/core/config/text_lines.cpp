// Byte-order marks and line splitting.
#include "config/text_lines.h"

#include "platform/text_encoding.h"

namespace korvane::config {
namespace {

// Only the little-endian mark is recognised; big-endian text falls through to ANSI.
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

} // namespace

// Input shorter than a mark, including empty input, fails both comparisons and gives Ansi. The
// UTF-8 mark is tested first.
TextFormat detectTextFormat(std::string_view bytes, bool allowUtf16) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return TextFormat::Utf8;
  if (allowUtf16 && bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) return TextFormat::Utf16;
  return TextFormat::Ansi;
}

std::string decodeText(std::string_view bytes, TextFormat format) {
  switch (format) {
  case TextFormat::Utf8:
    // The mark is removed only when present, so text in Utf8 format without a mark passes through
    // unchanged.
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    return std::string(bytes);
  case TextFormat::Utf16: {
    if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) bytes.remove_prefix(kUtf16LeBom.size());
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Bytes are paired little-endian: 0x41 0x00 becomes unit 0x0041. The i + 1 bound skips a final
    // odd byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return platform::utf16ToUtf8(units);
  }
  case TextFormat::Ansi: break;
  }
  return platform::ansiToUtf8(bytes);
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is taken as one break, so "a\r\n\nb" gives "a", "", "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no break. "a\n" gives just "a", and empty text gives no lines.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

} // namespace korvane::config
