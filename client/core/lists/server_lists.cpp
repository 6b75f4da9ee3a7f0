// Requests of the server lists and their reply handlers.
#include "lists/server_lists.h"

#include "lists/reply_parsers.h"
#include "session/local_time.h"

#include <string>

namespace korvane::lists {

namespace {

// The same pattern PlayerRecorder::storePlayer expects for its date.
constexpr std::string_view kPlayerDatePattern = "%yyyy-%mm-%ddT%hh:%ii";
constexpr std::string_view kLastRefreshPattern = "%hh:%ii";
// Score, deaths and team, which the protocol does not report.
constexpr std::string_view kUnknownColumn = "?";

// Shows the busy animation for the life of a handler, on every path.
class BusyScope {
public:
  // The animation is switched off in the destructor, so it also ends when a handler leaves by an
  // exception.
  explicit BusyScope(ListsWindow &window) : m_window(window) { m_window.showBusy(true); }
  ~BusyScope() { m_window.showBusy(false); }
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;

private:
  ListsWindow &m_window;
};

// One batch of player stores for the life of a reply, ended on every path.
class RefreshBatch {
public:
  explicit RefreshBatch(PlayerRecorder *recorder) : m_recorder(recorder) {
    // With a null recorder neither begin nor end is called, so a batch is opened only when players
    // will be stored.
    if (m_recorder != nullptr) m_recorder->beginRefresh();
  }
  ~RefreshBatch() {
    if (m_recorder != nullptr) m_recorder->endRefresh();
  }
  RefreshBatch(const RefreshBatch &) = delete;
  RefreshBatch &operator=(const RefreshBatch &) = delete;

private:
  PlayerRecorder *m_recorder;
};

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

ServerLists::ServerLists(ListsWindow &window, ListsSettings settings, PlayerRecorder *recorder)
    : m_window(window), m_settings(settings), m_recorder(recorder) {}

int ServerLists::requestPlayersTicket(Session &session, std::int32_t argument) {
  // The handler captures this, so this ServerLists must outlive every ticket it has sent; the
  // argument is passed back to the handler as arg.
  return session.sendCommandWithTicket(
      "players",
      [this](Session &s, std::string_view reply, std::int32_t arg) { return parsePlayersReply(s, reply, arg); },
      argument, "");
}

int ServerLists::requestMissionsTicket(Session &session) {
  return session.sendCommandWithTicket(
      "missions",
      [this](Session &s, std::string_view reply, std::int32_t arg) { return parseMissionsReply(s, reply, arg); },
      0, "Received missions.");
}

int ServerLists::requestBans(Session &session, std::int32_t argument) {
  // writeBans and loadBans go out without handlers, each followed by a pause, before "bans"; only
  // the "bans" ticket's sequence is returned.
  session.sendCommandWithTicket("writeBans", nullptr, 0, "");
  session.pauseAfterCommand(kBanRequestPauseMs);
  session.sendCommandWithTicket("loadBans", nullptr, 0, "");
  session.pauseAfterCommand(kBanRequestPauseMs);
  return session.sendCommandWithTicket(
      "bans",
      [this](Session &s, std::string_view reply, std::int32_t arg) { return parseBansReply(s, reply, arg); },
      argument, argument != 0 ? "Received ban list." : "");
}

int ServerLists::requestAdmins(Session &session) {
  return session.sendCommandWithTicket(
      "admins",
      [this](Session &s, std::string_view reply, std::int32_t arg) { return parseAdminsReply(s, reply, arg); },
      0, "Received admin list.");
}

void ServerLists::requestPlayers(Session &session, std::int32_t argument) {
  // The sequence is discarded; callers that must wait use requestPlayersTicket.
  requestPlayersTicket(session, argument);
}

void ServerLists::requestMissions(Session &session) { requestMissionsTicket(session); }

void ServerLists::clearLists() {
  // Missions and administrators exist only as view rows, so they go with their views; the ban list
  // is kept until the next "bans" reply.
  m_models.clearPlayers();
  m_models.setMissions({});
  m_models.setAdmins({});
  m_window.clearListViews();
}

std::int32_t ServerLists::parsePlayersReply(Session &session, std::string_view reply, std::int32_t argument) {
  // Lives for the whole handler, so the busy state ends on every return path.
  BusyScope busy(m_window);
  std::vector<PlayerEntry> players = parsePlayerLines(reply);
  // A nonzero argument fills the view, status bar and database; argument 0 only rebuilds the
  // model, as refreshPlayersSync needs.
  if (argument != 0) {
    const session::CurrentServer current = session.currentServer();
    // The host:port key under which each player is stored and shown in the database view.
    const std::string server = current.host + ":" + std::to_string(current.port);
    // Decided once per reply; when the database is off, the loop below skips storing and no batch
    // is opened.
    const bool record = m_recorder != nullptr && m_recorder->enabled();
    RefreshBatch batch(record ? m_recorder : nullptr);
    PlayerViewUpdate update;
    update.rows.reserve(players.size());
    for (const PlayerEntry &player : players) {
      ListRow row;
      row.columns = {player.name,
                     std::string(kUnknownColumn),
                     std::string(kUnknownColumn),
                     std::string(kUnknownColumn),
                     std::to_string(player.ping),
                     player.ip,
                     player.guid};
      // The ID column is added only when showPlayerId is set, so a row has 7 or 8 columns.
      if (m_settings.showPlayerId) row.columns.push_back(std::to_string(player.number));
      // Lobby rows are coloured only by this name suffix.
      if (endsWith(player.name, "(Lobby)")) row.rowColour = kLobbyRowColour;
      update.rows.push_back(std::move(row));
      if (!record) continue;
      // The date is read again for each stored player, so stores near a minute boundary can carry
      // different minutes within one reply.
      const std::string date = session::formatDate(kPlayerDatePattern, session.clock().localNow());
      // Only a new record adds a database-view row; an update of a known player adds none.
      if (m_recorder->storePlayer(player, server, date)) {
        m_window.addDatabaseRow({player.name, player.guid, player.ip, server, date});
      }
    }
    update.playersStatus = "Players: " + std::to_string(players.size());
    update.lastRefreshStatus =
        "Last Refresh: " + session::formatDate(kLastRefreshPattern, session.clock().localNow());
    // The players are moved into the model only after the rows and status text have been built
    // from them.
    m_models.setPlayers(std::move(players));
    m_window.fillPlayerView(std::move(update));
  } else {
    m_models.setPlayers(std::move(players));
  }
  // Set last, after the model holds the new list, because waitForReply stops as soon as this flag
  // reads true.
  m_models.setPlayersReceived(true);
  return 0;
}

std::int32_t ServerLists::parseBansReply(Session &session, std::string_view reply, std::int32_t argument) {
  BusyScope busy(m_window);
  // Expiry dates are counted from the session clock's local time at the moment the reply is
  // handled.
  std::vector<BanEntry> bans = parseBanLines(reply, session.clock().localNow());
  if (argument != 0) {
    BanViewUpdate update;
    update.rows.reserve(bans.size());
    for (const BanEntry &ban : bans) {
      ListRow row;
      row.columns = {ban.guidOrIp, ban.expiry, ban.reason};
      // A value of exactly kGuidLength bytes is coloured as a GUID ban; any other length is
      // coloured as an IP ban.
      row.firstCellColour = ban.guidOrIp.size() == kGuidLength ? kGuidBanColour : kIpBanColour;
      update.rows.push_back(std::move(row));
    }
    update.bansStatus = "Bans: " + std::to_string(bans.size());
    m_models.setBans(std::move(bans));
    m_window.fillBanView(std::move(update));
  } else {
    m_models.setBans(std::move(bans));
  }
  m_models.setBansReceived(true);
  return 0;
}

std::int32_t ServerLists::parseMissionsReply(Session &, std::string_view reply, std::int32_t) {
  BusyScope busy(m_window);
  std::vector<std::string> missions = parseMissionLines(reply);
  // The model gets a copy, because the list itself is moved into the mission view.
  m_models.setMissions(missions);
  m_window.fillMissionView(std::move(missions));
  return 0;
}

std::int32_t ServerLists::parseAdminsReply(Session &, std::string_view reply, std::int32_t) {
  BusyScope busy(m_window);
  std::vector<AdminEntry> admins = parseAdminLines(reply);
  std::vector<ListRow> rows;
  rows.reserve(admins.size());
  // Each admin row has two columns, ip and port, with default colours.
  for (const AdminEntry &admin : admins) rows.push_back(ListRow{{admin.ip, admin.port}, {}, {}});
  m_models.setAdmins(std::move(admins));
  m_window.fillAdminView(std::move(rows));
  return 0;
}

} // namespace korvane::lists
