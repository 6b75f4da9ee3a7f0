// Requests of the four server lists and their reply handlers: the replies rebuild the models,
// refill the views through ListsWindow, set the status fields and record players.
#pragma once

#include "lists/list_models.h"
#include "lists/lists_window.h"
#include "lists/player_recorder.h"
#include "session/session.h"

#include <cstdint>
#include <string_view>

namespace korvane::lists {

using session::Session;

struct ListsSettings {
  // "ShowPlayerID": the player number as the player view's eighth column.
  bool showPlayerId = false;
};

// Pause between the three commands of a ban-list request.
inline constexpr std::int64_t kBanRequestPauseMs = 200;

// Ticket arguments of the list handlers: 1 refreshes the view, 0 only rebuilds the model.
inline constexpr std::int32_t kRefreshView = 1;
inline constexpr std::int32_t kModelOnly = 0;

// The tickets it makes point at it: it must outlive the session it serves.
class ServerLists final : public session::SessionLists {
public:
  // The recorder is optional; neither it nor the window is owned.
  ServerLists(ListsWindow &window, ListsSettings settings, PlayerRecorder *recorder = nullptr);

  ListModels &models() { return m_models; }
  const ListModels &models() const { return m_models; }
  ListsWindow &window() { return m_window; }

  // Requests; the caller holds the NetworkMutex. Each returns the sequence of the ticket that
  // waits for the list (negative when nothing was sent).
  int requestPlayersTicket(Session &session, std::int32_t argument);
  int requestMissionsTicket(Session &session);
  // "writeBans", "loadBans", then "bans", with kBanRequestPauseMs between them; each has a ticket.
  // Datagrams that arrive during the pauses are acknowledged at once and handled by the next pump step.
  int requestBans(Session &session, std::int32_t argument);
  // "admins" with its ticket and the status text "Received admin list.".
  int requestAdmins(Session &session);

  // SessionLists: the first requests after a login, and the end of a session.
  void requestPlayers(Session &session, std::int32_t argument) override;
  void requestMissions(Session &session) override;
  void clearLists() override;

  // Reply handlers (session::ReplyHandler); each returns 0.
  std::int32_t parsePlayersReply(Session &session, std::string_view reply, std::int32_t argument);
  std::int32_t parseBansReply(Session &session, std::string_view reply, std::int32_t argument);
  std::int32_t parseMissionsReply(Session &session, std::string_view reply, std::int32_t argument);
  std::int32_t parseAdminsReply(Session &session, std::string_view reply, std::int32_t argument);

private:
  ListsWindow &m_window;
  ListsSettings m_settings;
  PlayerRecorder *m_recorder;
  ListModels m_models;
};

} // namespace korvane::lists
