// The mutex-guarded server lists.
#include "lists/list_models.h"

namespace korvane::lists {

void ListModels::setPlayers(std::vector<PlayerEntry> players) {
  // Each setter replaces the whole list under the mutex with the moved-in vector, so a reader
  // never sees a half-built list.
  std::lock_guard lock(m_mutex);
  m_players = std::move(players);
}

void ListModels::setBans(std::vector<BanEntry> bans) {
  std::lock_guard lock(m_mutex);
  m_bans = std::move(bans);
}

void ListModels::setMissions(std::vector<std::string> missions) {
  std::lock_guard lock(m_mutex);
  m_missions = std::move(missions);
}

void ListModels::setAdmins(std::vector<AdminEntry> admins) {
  std::lock_guard lock(m_mutex);
  m_admins = std::move(admins);
}

void ListModels::clearPlayers() {
  std::lock_guard lock(m_mutex);
  m_players.clear();
}

// Getters return a copy taken under the lock, so callers can iterate without holding the mutex
// while the pump replaces the list.
std::vector<PlayerEntry> ListModels::players() const {
  std::lock_guard lock(m_mutex);
  return m_players;
}

std::vector<BanEntry> ListModels::bans() const {
  std::lock_guard lock(m_mutex);
  return m_bans;
}

std::vector<std::string> ListModels::missions() const {
  std::lock_guard lock(m_mutex);
  return m_missions;
}

std::vector<AdminEntry> ListModels::admins() const {
  std::lock_guard lock(m_mutex);
  return m_admins;
}

// The count is read under the same lock, so it matches the list at that moment, although a later
// copy may differ.
std::size_t ListModels::playerCount() const {
  std::lock_guard lock(m_mutex);
  return m_players.size();
}

std::size_t ListModels::banCount() const {
  std::lock_guard lock(m_mutex);
  return m_bans.size();
}

// Returns a copy of the first player whose GUID is byte-for-byte equal, or nullopt when none
// matches.
std::optional<PlayerEntry> ListModels::findPlayerByGuid(std::string_view guid) const {
  std::lock_guard lock(m_mutex);
  for (const PlayerEntry &player : m_players) {
    if (player.guid == guid) return player;
  }
  return std::nullopt;
}

// Uses the same exact-match rule on the ban list; removeBanAction relies on it to get the ban
// number of a selected row.
std::optional<BanEntry> ListModels::findBan(std::string_view guidOrIp) const {
  std::lock_guard lock(m_mutex);
  for (const BanEntry &ban : m_bans) {
    if (ban.guidOrIp == guidOrIp) return ban;
  }
  return std::nullopt;
}

} // namespace korvane::lists
