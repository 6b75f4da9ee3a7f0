// Command texts and input checks of the kick, ban and add-ban windows.
#include "lists/dialog_input.h"

#include "platform/text_encoding.h"
#include "session/packet.h"

#include <algorithm>

namespace korvane::lists {
namespace {

// Also true for the empty string, which has no non-zero character, so an emptied days field gets
// the default just like "000".
bool onlyZeros(std::string_view s) { return s.find_first_not_of('0') == std::string_view::npos; }

std::string number(std::int64_t value) { return std::to_string(value); }

} // namespace

std::string normalizedBanDays(std::string_view days) {
  return onlyZeros(days) ? std::to_string(kDefaultBanDays) : std::string(days);
}

std::optional<std::int32_t> banMinutesFromDays(std::string_view days) {
  if (onlyZeros(days)) return kDefaultBanDays * kMinutesPerDay;
  if (days.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  constexpr std::int64_t kMaxDays = kMaxBanMinutes / kMinutesPerDay;
  std::int64_t value = 0;
  // Clamping at each digit keeps the value small however long the text is: "99999999" stops at
  // 1491308 days and gives 2147483520 minutes, exactly kMaxBanMinutes.
  for (char c : days) value = std::min<std::int64_t>(value * 10 + (c - '0'), kMaxDays);
  return static_cast<std::int32_t>(value * kMinutesPerDay);
}

std::string cutKickReason(std::string_view reason) {
  std::size_t chars = 0, pos = 0;
  // Counts code points by stepping past one lead byte and every continuation byte (10xxxxxx) after
  // it, so a multi-byte character is never cut in half.
  while (pos < reason.size() && chars < kMaxKickReasonChars) {
    ++pos;
    while (pos < reason.size() && (static_cast<unsigned char>(reason[pos]) & 0xC0) == 0x80) ++pos;
    ++chars;
  }
  return std::string(reason.substr(0, pos));
}

std::string kickCommandBytes(std::int32_t playerNumber, std::string_view reason) {
  // Kick and ban texts are converted to the ANSI code page before they are returned, while
  // addBanCommandBytes below keeps its UTF-8.
  return platform::utf8ToAnsi("kick " + number(playerNumber) + " " + std::string(reason));
}

std::string banCommandBytes(std::int32_t playerNumber, std::int32_t banMinutes, std::string_view reason) {
  return platform::utf8ToAnsi("ban " + number(playerNumber) + " " + number(banMinutes) + " " + std::string(reason));
}

std::string addBanCommandBytes(std::string_view guidOrIp, std::int32_t banMinutes, std::string_view reason) {
  return "addban " + std::string(guidOrIp) + " " + number(banMinutes) + " " + std::string(reason);
}

// Compares the encoded byte count, so call this on the output of the command functions above, not
// on the UTF-8 input.
bool commandFits(std::string_view encoded) { return encoded.size() <= session::kMaxCommandTextBytes; }

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool validAddBanTarget(std::string_view target) {
  if (target.empty()) return false;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto u = static_cast<unsigned char>(target[i]);
    // Space and every byte below it, plus DEL, would split the word or are control characters.
    if (u <= 0x20 || u == 0x7F) return false;
    // C1 controls and the no-break space: U+0080 to U+00A0, encoded C2 80 to C2 A0.
    if (u == 0xC2 && i + 1 < target.size()) {
      const auto next = static_cast<unsigned char>(target[i + 1]);
      if (next >= 0x80 && next <= 0xA0) return false;
    }
  }
  return true;
}

} // namespace korvane::lists
