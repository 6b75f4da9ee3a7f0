// The command texts of kick, ban and add ban, and the checks of what the Kick Player, Ban Player
// and Add Ban windows hand over before anything is queued.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::lists {

inline constexpr std::int32_t kMinutesPerDay = 1440;
// Days shown and used when the days field is emptied or holds only zeros.
inline constexpr std::int32_t kDefaultBanDays = 7;
// The longest timed ban: the most whole days whose minutes fit a signed 32-bit value (1491308 days),
// so a ban never overflows into a negative or permanent (0) one.
inline constexpr std::int32_t kMaxBanMinutes = 2147483520;
static_assert(kMaxBanMinutes % kMinutesPerDay == 0 && kMaxBanMinutes > INT32_MAX - kMinutesPerDay);
// The kick reason box keeps this many characters.
inline constexpr std::size_t kMaxKickReasonChars = 32;

// The days field's text as it must be shown: "7" when it is empty or only zeros, else unchanged.
std::string normalizedBanDays(std::string_view days);
// Minutes of a timed ban from the days field: empty or only zeros count as kDefaultBanDays; other
// text must be digits only (nullopt otherwise). Days x 1440 computed in 64 bits and clamped to
// kMaxBanMinutes, so the result is always between 1440 and kMaxBanMinutes.
std::optional<std::int32_t> banMinutesFromDays(std::string_view days);

// The first kMaxKickReasonChars characters (code points) of a UTF-8 reason.
std::string cutKickReason(std::string_view reason);

// The texts as sent: kick and ban in the ANSI code page, add ban in UTF-8.
std::string kickCommandBytes(std::int32_t playerNumber, std::string_view reason);
std::string banCommandBytes(std::int32_t playerNumber, std::int32_t banMinutes, std::string_view reason);
std::string addBanCommandBytes(std::string_view guidOrIp, std::int32_t banMinutes, std::string_view reason);
// Whether an encoded command text fits a command packet (the session refuses a longer one).
bool commandFits(std::string_view encoded);

bool hasLineBreak(std::string_view text);
// An add-ban target is one word: not empty, without blanks or control characters, which would
// shift the minutes and reason of "addban <target> <minutes> <reason>".
bool validAddBanTarget(std::string_view target);

} // namespace korvane::lists
