// Commands of the interface that talk to the server directly under the NetworkMutex: the synchronous
// player refresh, the Ban Player window's Ban button and a private message. They run on the GUI thread.
#pragma once

#include "lists/pending_actions.h"

#include <functional>
#include <string>

namespace korvane::lists {

// Pause between two pump steps of a wait, so a waiting thread does not spin.
inline constexpr std::int64_t kSyncWaitStepMs = 1;
inline constexpr std::string_view kNotRespondingLine = "[Server is not responding. Please reconnect.]";

enum class WaitResult {
  Received,       // the reply was handled
  TicketDropped,  // the ticket left the list without a reply (it expired or was replaced)
  NotResponding,  // the server stopped answering; the session was ended
  NotConnected,   // no session, or it ended while waiting
};

// Pumps the session (holding the NetworkMutex) until `received` holds. The wait always ends: when
// the reply came, when the ticket of `sequence` left the list, or when the session ended; a server that
// stops answering is disconnected with kNotRespondingLine.
WaitResult waitForReply(Session &session, int sequence, const std::function<bool()> &received);

// Rebuilds the PlayerEntry list from a fresh "players" reply (argument 0: views, status bar and
// database untouched), pumping the session until the reply is handled. The wait always ends: when the
// reply came, when its ticket left the list, or when the session ended.
WaitResult refreshPlayersSync(Session &session, ServerLists &lists);

// What the Ban Player window holds when its Ban button is pressed.
struct BanDialogInput {
  std::string guid;       // the player the window was opened for
  std::string reason;
  bool permanent = false;  // "Ban permanently."
  std::string days;        // the days field's text (see banMinutesFromDays)
};

enum class BanDialogResult {
  Queued,      // action 6 queued, the player's row removed and the window closed
  PlayerLeft,  // no player of a fresh list has the GUID: the Ban button is disabled, the window stays open
  BadReason,   // the reason holds a line break: nothing is asked or queued, the window stays open
  BadDays,     // the days field is not a number: likewise
  TooLong,     // the command would not fit a packet: nothing is queued, the window stays open
};

// Refreshes the player list and queues the ban for the player's current number; the window's
// outcome goes through ListsWindow (closeBanPlayerWindow, disableBanButton). Bad input is refused
// before the refresh; the result tells the window which field to name.
BanDialogResult banPlayerFromDialog(Session &session, ServerLists &lists, ActionQueue &queue,
                                    const BanDialogInput &input);

// What the Kick Player window holds when its Kick button is pressed.
struct KickDialogInput {
  std::string guid;    // the player the window was opened for
  std::string reason;  // cut to kMaxKickReasonChars characters
};

// The kick counterpart of banPlayerFromDialog: action 5 for the player's current number, then
// removeSelectedPlayerRow and closeKickPlayerWindow; disableKickButton when the player has left.
BanDialogResult kickPlayerFromDialog(Session &session, ServerLists &lists, ActionQueue &queue,
                                     const KickDialogInput &input);

// Asks for a message to the selected player ("Message - " + name) and sends "say " + number + " " +
// text to the current player with that GUID. True when it was sent.
bool sendPlayerMessage(Session &session, ServerLists &lists, const std::string &name, const std::string &guid);

} // namespace korvane::lists
