// Parsers of the replies to "players", "bans", "missions" and "admins". Pure functions over the
// reply text (UTF-8, without the packet header); every read is bounded by the text's length, so a
// short or garbled reply gives fewer or emptier rows, never a fault.
#pragma once

#include "lists/list_entries.h"
#include "session/clock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::lists {

// Header lengths of the replies: the players and bans headers are counted in characters, the
// missions and admins headers in bytes (all four are ASCII, so both agree on a well-formed reply).
inline constexpr std::size_t kPlayersHeaderChars = 115;  // three header lines
inline constexpr std::size_t kBansHeaderChars = 86;      // "GUID Bans:" and its two header lines
inline constexpr std::size_t kMissionsHeaderBytes = 20;  // "Missions on server:\n"
inline constexpr std::size_t kAdminsHeaderBytes = 77;    // three header lines
// The header between the GUID bans and the IP bans, removed wherever it occurs.
extern const std::string kIpBansHeader;

// A number as the lists read it: blanks and tabs skipped, an optional sign, then decimal digits up to
// the first non-digit; no digits give 0. Values beyond 32 bits saturate.
std::int32_t readNumber(std::string_view text);

// Player lines are the lines after the header that end in a line feed; the closing total line has
// none and is not parsed.
std::vector<PlayerEntry> parsePlayerLines(std::string_view reply);

// GUID and IP bans in reply order. A ban with minutes left expires at now + minutes, written as the
// local date "%dd.%mm.%yyyy - %hh:%ii"; "perm" becomes "permanently".
std::vector<BanEntry> parseBanLines(std::string_view reply, const session::LocalDateTime &now);

// The local date and time `minutes` after `date` (daylight saving taken into account).
session::LocalDateTime addMinutes(const session::LocalDateTime &date, std::int32_t minutes);

// One row per line-feed-separated piece after the header, the last one included even when empty.
std::vector<std::string> parseMissionLines(std::string_view reply);
std::vector<AdminEntry> parseAdminLines(std::string_view reply);

// The mission name of a mission file: the text without its last dot and what follows it.
std::string missionNameFromFile(std::string_view file);

} // namespace korvane::lists
