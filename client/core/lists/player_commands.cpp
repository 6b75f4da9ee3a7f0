// The synchronous player refresh, the Ban Player window's Ban button and private messages.
#include "lists/player_commands.h"

#include "lists/dialog_input.h"
#include "lists/reply_parsers.h"

#include <algorithm>
#include <mutex>

namespace korvane::lists {

namespace {

// Searches a copy of the session's pending-request list for this sequence; once the ticket has
// left the list (for whatever reason), this is false.
bool ticketWaiting(const Session &session, int sequence) {
  const std::vector<session::PendingRequest> tickets = session.pendingRequests();
  return std::any_of(tickets.begin(), tickets.end(),
                     [sequence](const session::PendingRequest &t) { return t.sequence == sequence; });
}

// The player with this GUID in a freshly received list. Without a fresh list there is none: player
// numbers are reused as players come and go, so an older list may give another player's number.
std::optional<PlayerEntry> currentPlayer(Session &session, ServerLists &lists, const std::string &guid) {
  // Any outcome other than Received gives nullopt, so the GUID is only ever looked up in a list
  // that arrived during this call.
  if (refreshPlayersSync(session, lists) != WaitResult::Received) return std::nullopt;
  return lists.models().findPlayerByGuid(guid);
}

} // namespace

WaitResult waitForReply(Session &session, int sequence, const std::function<bool()> &received) {
  std::lock_guard lock(session.networkMutex());
  // The generation taken at the start lets a disconnect followed by a new login during the wait
  // end it as NotConnected instead of waiting on a ticket of the old session.
  const std::uint64_t generation = session.generation();
  while (!received()) {
    // The connection and generation check comes before the ticket check, so a session that ended
    // reports NotConnected rather than TicketDropped.
    if (!session.connected() || session.generation() != generation) return WaitResult::NotConnected;
    if (!ticketWaiting(session, sequence)) return WaitResult::TicketDropped;
    // A zero from expirePendingRequests is taken as a server that has stopped answering: the line
    // is logged and the session ended before returning.
    if (session.expirePendingRequests() == 0) {
      session.window().addLogLine(kNotRespondingLine);
      session.disconnectServer();
      return WaitResult::NotResponding;
    }
    session.pumpNetwork();
    // The pause is skipped when this pump step handled the reply, so a prompt reply ends the wait
    // without delay.
    if (!received()) session.clock().sleepMs(kSyncWaitStepMs);
  }
  return WaitResult::Received;
}

WaitResult refreshPlayersSync(Session &session, ServerLists &lists) {
  std::lock_guard lock(session.networkMutex());
  if (!session.connected()) return WaitResult::NotConnected;
  // Cleared before sending so the wait below only sees true after this request's reply has run
  // parsePlayersReply, which sets the flag last.
  lists.models().setPlayersReceived(false);
  const int sequence = lists.requestPlayersTicket(session, kModelOnly);
  // A negative sequence means no ticket was made, so there is nothing to wait for.
  if (sequence < 0) return WaitResult::TicketDropped;
  return waitForReply(session, sequence, [&lists] { return lists.models().playersReceived(); });
}

BanDialogResult banPlayerFromDialog(Session &session, ServerLists &lists, ActionQueue &queue,
                                    const BanDialogInput &input) {
  // Input is checked before currentPlayer, so a bad field costs no server round trip.
  if (hasLineBreak(input.reason)) return BanDialogResult::BadReason;
  std::int32_t minutes = 0;
  // A permanent ban keeps minutes at 0, the value PendingAction reads as permanent.
  if (!input.permanent) {
    const std::optional<std::int32_t> timed = banMinutesFromDays(input.days);
    if (!timed) return BanDialogResult::BadDays;
    minutes = *timed;
  }
  const std::optional<PlayerEntry> player = currentPlayer(session, lists, input.guid);
  if (!player) {
    lists.window().disableBanButton();
    return BanDialogResult::PlayerLeft;
  }
  // Measured with the player's fresh number, whose digit count can differ from the one shown when
  // the window opened.
  if (!commandFits(banCommandBytes(player->number, minutes, input.reason))) return BanDialogResult::TooLong;
  queue.queue(banAction(player->number, minutes, input.reason));
  lists.window().removeSelectedPlayerRow();
  lists.window().closeBanPlayerWindow();
  return BanDialogResult::Queued;
}

BanDialogResult kickPlayerFromDialog(Session &session, ServerLists &lists, ActionQueue &queue,
                                     const KickDialogInput &input) {
  if (hasLineBreak(input.reason)) return BanDialogResult::BadReason;
  // The reason is cut before the size check, so the check measures the text that will be sent.
  const std::string reason = cutKickReason(input.reason);
  const std::optional<PlayerEntry> player = currentPlayer(session, lists, input.guid);
  if (!player) {
    lists.window().disableKickButton();
    return BanDialogResult::PlayerLeft;
  }
  if (!commandFits(kickCommandBytes(player->number, reason))) return BanDialogResult::TooLong;
  queue.queue(kickAction(player->number, reason));
  lists.window().removeSelectedPlayerRow();
  lists.window().closeKickPlayerWindow();
  return BanDialogResult::Queued;
}

bool sendPlayerMessage(Session &session, ServerLists &lists, const std::string &name, const std::string &guid) {
  const std::optional<std::string> text = lists.window().askText("Message - " + name, "Message:");
  // A cancelled or empty message returns before the refresh, so nothing reaches the server.
  if (!text || text->empty()) return false;
  const std::optional<PlayerEntry> player = currentPlayer(session, lists, guid);
  if (!player) return false;
  // The refresh in currentPlayer has already released the lock; it is taken again here and the
  // connection is checked again, since the session may have ended in between.
  std::lock_guard lock(session.networkMutex());
  if (!session.connected()) return false;
  // Sent at once with no reply handler rather than through the ActionQueue; a sequence of 0 or
  // more counts as sent.
  return session.sendCommandWithTicket("say " + std::to_string(player->number) + " " + *text, nullptr, 0, "") >= 0;
}

} // namespace korvane::lists
