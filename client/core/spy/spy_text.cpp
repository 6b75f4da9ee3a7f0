// Text helpers of the Spy log and the triggers.
#include "spy/spy_text.h"

#include <cctype>

namespace korvane::spy {
namespace {

// The caller must ensure at + token.size() <= text.size(). Bytes are compared after std::tolower.
bool matchesAt(std::string_view text, std::size_t at, std::string_view token) {
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(token[i]))) {
      return false;
    }
  }
  return true;
}

} // namespace

// With an empty token the text is returned unchanged. Otherwise replaceNoCase("a<DATE>b",
// "<date>", "X") gives "aXb".
std::string replaceNoCase(std::string_view text, std::string_view token, std::string_view value) {
  if (token.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Checks the bounds first, so matchesAt never reads past the end of text.
    if (i + token.size() <= text.size() && matchesAt(text, i, token)) {
      out.append(value);
      i += token.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Reserves the exact output size, for example 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One or two leftover bytes become four characters padded with "=". For example, "Ma" packs to
  // 0x4D6100 and encodes as "TWE=".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

} // namespace korvane::spy
