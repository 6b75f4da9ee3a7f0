// The entries of the server lists: players, bans and logged-in console administrators.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::lists {

// One player of the last "players" reply.
struct PlayerEntry {
  std::int32_t number = 0;  // the server's player number, used by kick, ban and "say"
  std::string ip;
  std::int32_t port = 0;
  std::int32_t ping = 0;
  std::string guid;         // at most kGuidLength characters
  std::string name;         // keeps inner blanks and a trailing "(Lobby)"

  bool operator==(const PlayerEntry &) const = default;
};

// One ban of the last "bans" reply, GUID and IP bans alike.
struct BanEntry {
  std::int32_t number = 0;  // used by "removeBan"
  std::string guidOrIp;
  std::string expiry;       // "permanently" or "%dd.%mm.%yyyy - %hh:%ii" local time
  std::string reason;

  bool operator==(const BanEntry &) const = default;
};

// One row of the "admins" reply; both texts are taken as the server wrote them.
struct AdminEntry {
  std::string ip;
  std::string port;

  bool operator==(const AdminEntry &) const = default;
};

// A player's GUID has 32 characters; the server may append a status suffix such as "(OK)".
inline constexpr std::size_t kGuidLength = 32;

} // namespace korvane::lists
