// The pending actions and their queue.
#include "lists/pending_actions.h"

#include "lists/dialog_input.h"
#include "lists/reply_parsers.h"

#include <algorithm>
#include <string>

namespace korvane::lists {

namespace {

std::string number(std::int32_t value) { return std::to_string(value); }

// The text without its first UTF-8 character.
std::string_view withoutFirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  // Starts after the lead byte and skips its continuation bytes, so the whole first character is
  // dropped however many bytes it has; an empty text stays empty.
  std::size_t pos = 1;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return text.substr(pos);
}

void sendWithStatus(Session &session, std::string_view command, std::string_view status) {
  // Sends with no reply handler and argument 0, passing the status text along with the ticket.
  session.sendCommandWithTicket(command, nullptr, 0, status);
}


// Accepts only codes from RequestPlayers through RequestAdmins, so this check depends on those two
// staying first and last in ActionCode; queue drops anything outside that range.
bool validCode(ActionCode code) {
  const auto value = static_cast<std::int32_t>(code);
  return value >= static_cast<std::int32_t>(ActionCode::RequestPlayers) &&
         value <= static_cast<std::int32_t>(ActionCode::RequestAdmins);
}

} // namespace

PendingAction kickAction(std::int32_t playerNumber, std::string reason) {
  return PendingAction{.code = ActionCode::Kick, .playerNumber = playerNumber, .reason = std::move(reason)};
}

PendingAction banAction(std::int32_t playerNumber, std::int32_t banMinutes, std::string reason) {
  return PendingAction{
      .code = ActionCode::Ban, .playerNumber = playerNumber, .banMinutes = banMinutes, .reason = std::move(reason)};
}

PendingAction addBanAction(std::string guidOrIp, std::int32_t banMinutes, std::string reason) {
  return PendingAction{.code = ActionCode::AddBan,
                       .banMinutes = banMinutes,
                       .reason = std::move(reason),
                       .guidOrIp = std::move(guidOrIp)};
}

// The text sent to everyone starts with the admin name in brackets: name "Op" and text "hi" give
// "[Op] hi".
PendingAction sayToAllAction(std::string_view adminName, std::string_view text) {
  return PendingAction{.code = ActionCode::SayToAll,
                       .consoleText = "[" + std::string(adminName) + "] " + std::string(text)};
}

PendingAction consoleCommandAction(std::string typedText) {
  return PendingAction{.code = ActionCode::ConsoleCommand, .consoleText = std::move(typedText)};
}

// Looks up the selected first-column text in the model so that the action carries the server's ban
// number; a selection that is no longer in the list gives no action.
std::optional<PendingAction> removeBanAction(const ListModels &models, std::string_view selectedGuidOrIp) {
  const std::optional<BanEntry> ban = models.findBan(selectedGuidOrIp);
  if (!ban) return std::nullopt;
  return PendingAction{.code = ActionCode::RemoveBan, .guidOrIp = ban->guidOrIp, .banNumber = ban->number};
}

std::optional<PendingAction> maxPingAction(std::string_view answer) {
  const std::int32_t value = readNumber(answer);
  // An answer that reads as zero or negative gives no action, and the MaxPing case below checks
  // the value again before sending.
  if (value <= 0) return std::nullopt;
  return PendingAction{.code = ActionCode::MaxPing, .maxPing = value};
}

std::optional<PendingAction> askMaxPingAction(ListsWindow &window) {
  // A cancelled box gives no action, and askText must run on the GUI thread.
  const std::optional<std::string> answer = window.askText("Set MaxPing", "Please enter a value:");
  if (!answer) return std::nullopt;
  return maxPingAction(*answer);
}

std::optional<PendingAction> loadMissionAction(const std::optional<std::string> &selectedMission) {
  if (!selectedMission) return std::nullopt;
  // missionNameFromFile turns the selected file name into the name that the "#mission" command
  // receives.
  return PendingAction{.code = ActionCode::LoadMission, .mission = missionNameFromFile(*selectedMission)};
}

// Maps each action code to the command it sends; replies are handled by ticket callbacks or by the
// lists' request methods, not here.
void runPendingAction(Session &session, ServerLists &lists, const PendingAction &action) {
  switch (action.code) {
  case ActionCode::RequestPlayers:
    lists.requestPlayersTicket(session, kRefreshView);
    break;
  case ActionCode::Reassign:
    sendWithStatus(session, "#reassign", "The players are being reassigned.");
    break;
  case ActionCode::Restart:
    sendWithStatus(session, "#restart", "The server is restarting now.");
    break;
  case ActionCode::Shutdown:
    session.sendCommandWithTicket(
        "#shutdown", [](Session &s, std::string_view, std::int32_t) { return s.disconnectServer(); }, 0,
        "The server is shutting down now. Please reconnect.");
    break;
  case ActionCode::Kick:
    // Kick and ban texts go in the ANSI code page and get no ticket: their replies are ignored.
    session.sendCommandBytes(kickCommandBytes(action.playerNumber, action.reason));
    break;
  case ActionCode::Ban:
    session.sendCommandBytes(banCommandBytes(action.playerNumber, action.banMinutes, action.reason));
    break;
  case ActionCode::RequestBans:
    lists.requestBans(session, kRefreshView);
    break;
  case ActionCode::RemoveBan:
    // The server is given the ban number, and the view row is removed at once by its text, without
    // waiting for a reply.
    session.sendCommand("removeBan " + number(action.banNumber));
    lists.window().removeBanRow(action.guidOrIp);
    break;
  case ActionCode::MaxPing: {
    if (action.maxPing <= 0) break;
    const std::string value = number(action.maxPing);
    // ignoreReply is the handler, with the new value as its argument; the status text repeats that
    // value.
    session.sendCommandWithTicket("maxping " + value, session::ignoreReply, action.maxPing,
                                  "MaxPing changed to " + value + ".");
    break;
  }
  case ActionCode::Lock:
    sendWithStatus(session, "#lock", "The server has been locked.");
    break;
  case ActionCode::Unlock:
    sendWithStatus(session, "#unlock", "The server has been unlocked.");
    break;
  case ActionCode::AddBan:
    // The add-ban text goes out in UTF-8 and is not converted like kick and ban.
    sendWithStatus(session, addBanCommandBytes(action.guidOrIp, action.banMinutes, action.reason),
                   "GUID/IP has been banned.");
    break;
  case ActionCode::LoadBans:
    sendWithStatus(session, "loadbans", "Ban-List has been reloaded.");
    break;
  case ActionCode::RequestMissions:
    lists.requestMissionsTicket(session);
    break;
  case ActionCode::LoadMission:
    sendWithStatus(session, "#mission " + action.mission, "Mission(" + action.mission + ") has been loaded.");
    break;
  case ActionCode::SayToAll:
    // Sent with an empty status text, so only the message itself goes out.
    sendWithStatus(session, "say -1 " + action.consoleText, "");
    break;
  case ActionCode::LoadScripts:
    sendWithStatus(session, "loadScripts", "Scripts have been loaded.");
    break;
  case ActionCode::LoadEvents:
    sendWithStatus(session, "loadEvents", "Events have been loaded.");
    break;
  case ActionCode::ConsoleCommand:
    // The typed text is sent without its first character, with no handler and kEchoReplyArgument
    // as the reply argument.
    session.sendCommandWithTicket(withoutFirstCharacter(action.consoleText), nullptr, session::kEchoReplyArgument,
                                  "");
    break;
  case ActionCode::RequestAdmins:
    lists.requestAdmins(session);
    break;
  }
}

ActionQueue::ActionQueue(Session &session, ServerLists &lists) : m_session(session), m_lists(lists) {}

void ActionQueue::queue(PendingAction action) {
  if (!validCode(action.code)) return;
  // Each entry is stamped with the current session generation so that runOne can drop it if a
  // login or disconnect happens before it runs.
  const std::uint64_t generation = m_session.generation();
  {
    std::lock_guard lock(m_mutex);
    m_actions.push_back(Entry{std::move(action), generation});
  }
  // Wakes the network thread only after the lock is released, so the new entry is already in the
  // queue when that thread looks.
  m_session.wakeNetworkThread();
}

void ActionQueue::clear() {
  std::lock_guard lock(m_mutex);
  m_actions.clear();
}

std::size_t ActionQueue::size() const {
  std::lock_guard lock(m_mutex);
  return m_actions.size();
}

bool ActionQueue::runOne(Session &session) {
  std::optional<PendingAction> next;
  {
    std::lock_guard lock(m_mutex);
    // Actions queued before the last login or disconnect belong to another session.
    const std::uint64_t generation = session.generation();
    // Stale entries are purged on every call, before the front entry is taken.
    std::erase_if(m_actions, [generation](const Entry &entry) { return entry.generation != generation; });
    if (m_actions.empty()) return false;
    next = std::move(m_actions.front().action);
    m_actions.pop_front();
  }
  // The action runs after the lock is released, so the queue mutex is never held while a command
  // is sent and queue() can be called meanwhile.
  runPendingAction(session, m_lists, *next);
  return true;
}

bool ActionQueue::hasAction() const {
  // Only entries of the current generation count, because runOne would discard the others.
  const std::uint64_t generation = m_session.generation();
  std::lock_guard lock(m_mutex);
  return std::any_of(m_actions.begin(), m_actions.end(),
                     [generation](const Entry &entry) { return entry.generation == generation; });
}

bool ActionQueue::playersRequestQueued() const {
  const std::uint64_t generation = m_session.generation();
  std::lock_guard lock(m_mutex);
  for (const Entry &entry : m_actions) {
    // Lets a caller avoid queuing a second players request within the same session.
    if (entry.action.code == ActionCode::RequestPlayers && entry.generation == generation) return true;
  }
  return false;
}

// Goes through queue, so the request is stamped and wakes the network thread like any other
// action.
void ActionQueue::queuePlayersRequest() { queue(ActionCode::RequestPlayers); }

} // namespace korvane::lists
