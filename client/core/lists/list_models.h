// The server lists as the client knows them: players, bans, missions and administrators, each
// rebuilt by its reply. Every member is guarded by one mutex, so the pump (any thread) writes and the
// GUI thread reads copies; list views are filled from these copies, never read back from widgets.
#pragma once

#include "lists/list_entries.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::lists {

class ListModels {
public:
  void setPlayers(std::vector<PlayerEntry> players);
  void setBans(std::vector<BanEntry> bans);
  void setMissions(std::vector<std::string> missions);
  void setAdmins(std::vector<AdminEntry> admins);
  // The player list is also emptied when a session ends.
  void clearPlayers();

  std::vector<PlayerEntry> players() const;
  std::vector<BanEntry> bans() const;
  std::vector<std::string> missions() const;
  std::vector<AdminEntry> admins() const;
  std::size_t playerCount() const;
  std::size_t banCount() const;

  // First entries that match exactly, as the commands that use them require.
  std::optional<PlayerEntry> findPlayerByGuid(std::string_view guid) const;
  std::optional<BanEntry> findBan(std::string_view guidOrIp) const;

  // Set at the end of every "players" / "bans" reply; cleared by the callers that wait for one.
  bool playersReceived() const { return m_playersReceived.load(); }
  bool bansReceived() const { return m_bansReceived.load(); }
  void setPlayersReceived(bool value) { m_playersReceived.store(value); }
  void setBansReceived(bool value) { m_bansReceived.store(value); }

private:
  mutable std::mutex m_mutex;
  std::vector<PlayerEntry> m_players;
  std::vector<BanEntry> m_bans;
  std::vector<std::string> m_missions;
  std::vector<AdminEntry> m_admins;
  std::atomic<bool> m_playersReceived{false};
  std::atomic<bool> m_bansReceived{false};
};

} // namespace korvane::lists
