// Run-time functions of the server session: connect, disconnect, commands, the player and ban lists.
#include <mutex>

#include "lists/player_commands.h"
#include "script/handler_support.h"
#include "script/handlers.h"
#include "script/script_host.h"

namespace korvane::script {

namespace {

// The player view shows "?" for score, deaths and team: the protocol reports none of them, so the
// numbers read as 0.
constexpr std::string_view kUnknownColumn = "?";

// "BEGetBanList": fresh bans when a session is open; without one, or when the server stops
// answering, whatever the BanEntry list holds.
std::int32_t getBanList(ScriptHost& host) {
  session::Session& session = host.session();
  lists::ServerLists& lists = host.lists();
  {
    // The NetworkMutex is held across the request and the wait, so no other thread uses the
    // session until the reply arrives or the wait gives up.
    std::lock_guard lock(session.networkMutex());
    if (session.connected()) {
      // Clears the flag before requesting, so the wait ends only on this request's reply and not
      // on an earlier one.
      lists.models().setBansReceived(false);
      const int sequence = lists.requestBans(session, lists::kModelOnly);
      // A negative sequence skips the wait, and the count below then reflects whatever the list
      // already holds.
      if (sequence >= 0) lists::waitForReply(session, sequence, [&lists] { return lists.models().bansReceived(); });
    }
  }
  {
    // state.mutex is taken only after the NetworkMutex is released; it is never held while waiting
    // for that mutex.
    std::lock_guard lock(host.state().mutex);
    host.state().banPosition = 0;
  }
  return static_cast<std::int32_t>(lists.models().banCount());
}

std::int32_t nextBan(ScriptHost& host) {
  // Copies the ban list before locking state.mutex, and banPosition indexes into that copy.
  // Example: with 3 bans, calls one to three give 1 and the fourth gives 0, leaving the position
  // at 3.
  const std::vector<lists::BanEntry> bans = host.lists().models().bans();
  HostState& state = host.state();
  std::lock_guard lock(state.mutex);
  if (state.banPosition >= bans.size()) return 0;
  const lists::BanEntry& ban = bans[state.banPosition++];
  state.ban = {ban.guidOrIp, ban.expiry, ban.reason};
  return 1;
}

std::int32_t getPlayerList(ScriptHost& host) {
  // The count at this call caps the iteration, even if the list grows later.
  const std::size_t count = host.lists().models().playerCount();
  HostState& state = host.state();
  std::lock_guard lock(state.mutex);
  state.playerIndex = 0;
  state.playerCount = count;
  return static_cast<std::int32_t>(count);
}

// Reads the live list at each step; a list that shrank meanwhile ends the iteration early.
std::int32_t nextPlayer(ScriptHost& host) {
  const std::vector<lists::PlayerEntry> players = host.lists().models().players();
  HostState& state = host.state();
  std::lock_guard lock(state.mutex);
  // Example: with playerCount 5 and a list that shrank to 3, the fourth call gives 0.
  if (state.playerIndex >= state.playerCount || state.playerIndex >= players.size()) return 0;
  const lists::PlayerEntry& player = players[state.playerIndex++];
  state.player.name = player.name;
  // Score and deaths are reset to 0 and team to "?" for each player, so no values survive from an
  // earlier element.
  state.player.score = 0;
  state.player.deaths = 0;
  state.player.team = std::string(kUnknownColumn);
  state.player.ping = player.ping;
  state.player.ip = player.ip;
  return 1;
}

// "BESendCommand": a ticket that never expires and echoes the reply into the log. Nothing without a
// session; a text refused for its length leaves no ticket.
void sendCommand(ScriptHost& host, const std::string& text) {
  session::Session& session = host.session();
  std::lock_guard lock(session.networkMutex());
  // Returns without sending when not connected. The check and the send happen under the same lock,
  // so the session cannot close in between.
  if (!session.connected()) return;
  session.sendCommandWithTicket(text, nullptr, session::kEchoReplyArgument, "", false);
}

} // namespace

std::int32_t sessionFunctions(ExecutionContext*, std::int32_t id, std::int32_t, ValueRecord* arguments,
                              ValueRecord* result) {
  // Without an installed host, every id gives 0 and the result record is left untouched.
  ScriptHost* host = installedScriptHost();
  if (host == nullptr) return 0;
  const EngineBinding& engine = host->engine();
  // Copies one field out under state.mutex, so it never reads a half-written CurrentPlayer or
  // CurrentBan while nextPlayer or nextBan is writing it.
  auto current = [host](auto member) {
    std::lock_guard lock(host->state().mutex);
    return member(host->state());
  };

  switch (static_cast<RuntimeId>(id)) {
    case kIdConnect: {
      session::Session& session = host->session();
      session.setCurrentServer({scriptArgText(argumentAt(arguments, 0)),
                                scriptArgInteger(engine, argumentAt(arguments, 1)),
                                scriptArgText(argumentAt(arguments, 2))});
      session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
      // The result is read after connectServer returns: 1 only if the session is connected by
      // then.
      return setIntegerResult(engine, result, session.connected() ? 1 : 0);
    }
    case kIdDisconnect:
      host->session().disconnectServer();
      return 0;
    case kIdBESendCommand:
      // Only this function checks its argument type; a non-string argument yields
      // ErrInvalidValueType and sends nothing.
      if (!isStringRecord(argumentAt(arguments, 0))) return ErrInvalidValueType;
      sendCommand(*host, scriptArgText(argumentAt(arguments, 0)));
      return 0;
    case kIdBEGetBanList: return setIntegerResult(engine, result, getBanList(*host));
    case kIdBENextBanListElement: return setIntegerResult(engine, result, nextBan(*host));
    case kIdBEGetCurrentBanID:
      return setStringResult(engine, result, current([](HostState& s) { return s.ban.guidOrIp; }));
    case kIdBEGetCurrentBanDuration:
      return setStringResult(engine, result, current([](HostState& s) { return s.ban.expiry; }));
    case kIdBEGetCurrentBanReason:
      return setStringResult(engine, result, current([](HostState& s) { return s.ban.reason; }));
    case kIdBEGetPlayerList: return setIntegerResult(engine, result, getPlayerList(*host));
    case kIdBENextPlayerListElement: return setIntegerResult(engine, result, nextPlayer(*host));
    case kIdBEGetCurrentPlayerName:
      return setStringResult(engine, result, current([](HostState& s) { return s.player.name; }));
    case kIdBEGetCurrentPlayerScore:
      return setIntegerResult(engine, result, current([](HostState& s) { return s.player.score; }));
    case kIdBEGetCurrentPlayerDeaths:
      return setIntegerResult(engine, result, current([](HostState& s) { return s.player.deaths; }));
    case kIdBEGetCurrentPlayerTeam:
      return setStringResult(engine, result, current([](HostState& s) { return s.player.team; }));
    case kIdBEGetCurrentPlayerPing:
      return setIntegerResult(engine, result, current([](HostState& s) { return s.player.ping; }));
    case kIdBEGetCurrentPlayerIP:
      return setStringResult(engine, result, current([](HostState& s) { return s.player.ip; }));
    default:
      // Ids outside this group give 0.
      return 0;
  }
}

} // namespace korvane::script
