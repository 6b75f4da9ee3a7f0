// The kit's text markup.
#include "kit/markup.h"

namespace korvane::kit {
namespace {

constexpr std::string_view kColourCode = "\\c";
constexpr std::string_view kEndCode = "\\n";
constexpr std::size_t kHexDigits = 6;

// Returns the value of one hexadecimal digit in either case, or -1 for any other character, which
// leaves the colour code as literal text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Doubles each "&" so that a wx label shows the character instead of taking it as a mnemonic
// marker: "A&B" becomes "A&&B".
std::string escapeAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

} // namespace

KitText parseKitText(std::string_view kitText) {
  KitText result;
  std::string_view rest = kitText;
  // The colour code counts only at the very start and only with all six digits present, so the
  // text needs at least eight characters.
  if (rest.substr(0, kColourCode.size()) == kColourCode && rest.size() >= kColourCode.size() + kHexDigits) {
    const std::string_view hex = rest.substr(kColourCode.size(), kHexDigits);
    unsigned value = 0;
    bool valid = true;
    for (char c : hex) {
      const int digit = hexValue(c);
      if (digit < 0) {
        valid = false;
        break;
      }
      // Digits accumulate most significant first: "\c0A0B0C" gives 0x0A0B0C, which is split below
      // into the bytes 0x0A, 0x0B and 0x0C.
      value = value * 16 + static_cast<unsigned>(digit);
    }
    if (valid) {
      result.colour = session::Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value)};
      rest.remove_prefix(kColourCode.size() + kHexDigits);
    }
  }
  // Only one trailing end code is removed, and only at the very end of the text.
  if (rest.size() >= kEndCode.size() && rest.substr(rest.size() - kEndCode.size()) == kEndCode) {
    rest.remove_suffix(kEndCode.size());
  }
  result.text.assign(rest);
  return result;
}

std::string menuLabel(std::string_view kitText) {
  const std::string text = parseKitText(kitText).text;
  const std::size_t dollar = text.find('$');
  if (dollar == std::string::npos) return escapeAmpersands(text);
  // The text after the first "$" is not escaped, and any later "$" stays in it: "Save$Ctrl+S"
  // becomes "Save\tCtrl+S".
  return escapeAmpersands(std::string_view(text).substr(0, dollar)) + "\t" + text.substr(dollar + 1);
}

std::string controlLabel(std::string_view kitText) { return escapeAmpersands(parseKitText(kitText).text); }

std::string plainKitText(std::string_view kitText) { return parseKitText(kitText).text; }

} // namespace korvane::kit
