/*
 * Drives the player commands (refresh, ban, kick and private message) through a ListsRig whose
 * fake wire answers "players" with a canned reply. Each command refreshes the player list and
 * looks the selected GUID up in the fresh list, so the number in the sent command is the player's
 * current one. A missing reply or a GUID that is not in the list stops the command. Tests check
 * the return value and the window's dialog steps. After rig.pump() flushes the queue, they also
 * check the texts sent from a given sequence number on.
 */
#include "lists/player_commands.h"

#include "list_test_support.h"
#include "lists/reply_parsers.h"
#include "reply_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane::lists;
using namespace korvane::lists::testing;
namespace fx = korvane::lists::fixtures;

namespace {

// Sequence number handed to textsFrom so the texts start at the first command after connect(),
// which in these tests is the "players" refresh; adding 1 skips it.
constexpr std::size_t kFirstActionSequence = 4;

} // namespace

TEST(ListPlayerCommands, RefreshWaitsForTheReplyAndLeavesTheViewsAlone) {
  ListsRig rig;
  rig.connect();
  rig.wire->replies["players"] = fx::kThreePlayers;
  EXPECT_EQ(refreshPlayersSync(rig.session, rig.lists), WaitResult::Received);
  EXPECT_EQ(rig.lists.models().playerCount(), 3u);
  EXPECT_TRUE(rig.window.playerViews.empty());
  EXPECT_TRUE(rig.recorder.stored.empty());
  EXPECT_TRUE(rig.session.connected());
}

TEST(ListPlayerCommands, RefreshEndsWhenItsTicketIsDroppedOrTheSessionEnds) {
  {
    SCOPED_TRACE("no reply: the ticket expires after 10 s of the session clock");
    ListsRig rig;
    rig.connect();
    // With no reply set for "players" the ticket expires, yet the session stays connected: one
    // dropped ticket is not taken as a dead server.
    EXPECT_EQ(refreshPlayersSync(rig.session, rig.lists), WaitResult::TicketDropped);
    EXPECT_TRUE(rig.session.connected());
  }
  {
    SCOPED_TRACE("five tickets expire together: the server is not responding");
    ListsRig rig;
    rig.connect();
    {
      // These three ticketed commands, sent while holding the network mutex, get no reply either,
      // so they expire together with the refresh's ticket; the session then disconnects and logs
      // the message checked below.
      std::lock_guard lock(rig.session.networkMutex());
      for (const char *command : {"a", "b", "c"}) rig.session.sendCommandWithTicket(command, nullptr, 0, "");
    }
    EXPECT_EQ(refreshPlayersSync(rig.session, rig.lists), WaitResult::NotResponding);
    EXPECT_FALSE(rig.session.connected());
    EXPECT_EQ(rig.sessionWindow.logLines.back(), "[Server is not responding. Please reconnect.]");
  }
  {
    SCOPED_TRACE("not connected");
    ListsRig rig;
    // Without connect() the refresh fails at once and nothing reaches the wire.
    EXPECT_EQ(refreshPlayersSync(rig.session, rig.lists), WaitResult::NotConnected);
    EXPECT_EQ(rig.sentCount(), 0u);
  }
}

TEST(ListPlayerCommands, BanFromDialogQueuesTheBanForThePlayersCurrentNumber) {
  struct Case {
    const char *label;
    BanDialogInput input;
    BanDialogResult result;
    std::vector<std::string> steps;
    std::vector<std::string> sent;  // after the refresh
  };
  // Numbers 12 and 0 are the fixture's rows for kGuidC and kGuidA. Days become minutes, so "2"
  // gives 2880. The permanent box gives 0 and ignores the days text. A GUID missing from the fresh
  // list only disables the button.
  const Case cases[] = {
      {"two days", {fx::kGuidC, "wallhack", false, "2"}, BanDialogResult::Queued,
       {"remove selected player row", "close Ban Player window"}, {"ban 12 2880 wallhack"}},
      {"permanent", {fx::kGuidA, "cheating", true, "5"}, BanDialogResult::Queued,
       {"remove selected player row", "close Ban Player window"}, {"ban 0 0 cheating"}},
      {"player left", {"ffffffffffffffffffffffffffffffff", "x", true, ""}, BanDialogResult::PlayerLeft,
       {"disable Ban button"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    rig.wire->replies["players"] = fx::kThreePlayers;
    EXPECT_EQ(banPlayerFromDialog(rig.session, rig.lists, rig.queue, c.input), c.result);
    EXPECT_EQ(rig.window.dialogSteps, c.steps);
    rig.pump();
    // Starting one past the first action skips the "players" refresh that every case sends.
    EXPECT_EQ(rig.textsFrom(kFirstActionSequence + 1), c.sent);
  }
}

TEST(ListPlayerCommands, KickFromDialogAndRefusedInput) {
  // Each case runs on a fresh rig whose server lists kThreePlayers; `sent` is what follows the login.
  struct Case {
    const char *label;
    std::function<BanDialogResult(ListsRig &)> run;
    BanDialogResult result;
    std::vector<std::string> steps;
    std::vector<std::string> sent;
  };
  // Forty characters, longer than the 32 a kick reason is cut to.
  const std::string reason40(40, 'k');
  const Case cases[] = {
      {"kick, reason cut to 32",
       [&](ListsRig &r) { return kickPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, reason40}); },
       BanDialogResult::Queued, {"remove selected player row", "close Kick Player window"},
       {"players", "kick 12 " + std::string(32, 'k')}},
      {"kick, player left",
       [](ListsRig &r) { return kickPlayerFromDialog(r.session, r.lists, r.queue, {"ffff", "x"}); },
       BanDialogResult::PlayerLeft, {"disable Kick button"}, {"players"}},
      {"kick, line break in reason",
       [](ListsRig &r) { return kickPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, "a\nb"}); },
       BanDialogResult::BadReason, {}, {}},
      {"ban, line break in reason",
       [](ListsRig &r) { return banPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, "a\rb", true, ""}); },
       BanDialogResult::BadReason, {}, {}},
      {"ban, days not a number",
       [](ListsRig &r) { return banPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, "r", false, "1x"}); },
       BanDialogResult::BadDays, {}, {}},
      {"ban, huge days clamp",
       [](ListsRig &r) {
         // 9999999 days would overflow 32-bit minutes; the sent 2147483520 is 1491308 × 1440, the
         // largest whole number of days whose minutes stay under 2147483647.
         return banPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, "r", false, "9999999"});
       },
       BanDialogResult::Queued, {"remove selected player row", "close Ban Player window"},
       {"players", "ban 12 2147483520 r"}},
      {"ban, command one byte over the limit",
       [](ListsRig &r) {
         // "ban 12 0 " is 9 bytes; 1012 more make 1021.
         return banPlayerFromDialog(r.session, r.lists, r.queue, {fx::kGuidC, std::string(1012, 'r'), true, ""});
       },
       BanDialogResult::TooLong, {}, {"players"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    rig.wire->replies["players"] = fx::kThreePlayers;
    EXPECT_EQ(c.run(rig), c.result);
    EXPECT_EQ(rig.window.dialogSteps, c.steps);
    rig.pump();
    // Refused input (bad reason or bad days) returns before the refresh, so nothing is sent;
    // PlayerLeft and TooLong are found after it, leaving only "players" on the wire.
    EXPECT_EQ(rig.textsFrom(kFirstActionSequence), c.sent);
  }
}

TEST(ListPlayerCommands, NoFreshPlayerListMeansNoBanAndNoMessage) {
  // The list of an earlier refresh is all there is; the server never answers the new "players".
  // Player numbers are reused as players come and go, so an old number may name someone else.
  struct Case {
    const char *label;
    std::function<void(ListsRig &)> run;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"ban",
       [](ListsRig &rig) {
         // The older list still holds kGuidC, but the new refresh gets no answer, so the ban is
         // refused as PlayerLeft instead of using the old number.
         EXPECT_EQ(banPlayerFromDialog(rig.session, rig.lists, rig.queue, {fx::kGuidC, "wallhack", true, ""}),
                   BanDialogResult::PlayerLeft);
       },
       {"disable Ban button"}},
      {"message",
       [](ListsRig &rig) {
         rig.window.answers.push_back("hi");
         // The message is refused the same way, and no dialog step is recorded.
         EXPECT_FALSE(sendPlayerMessage(rig.session, rig.lists, "Zoë", fx::kGuidC));
       },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    // Models filled straight from the fixture, with no reply on the wire, stand for an earlier
    // refresh.
    rig.lists.models().setPlayers(parsePlayerLines(fx::kThreePlayers));
    c.run(rig);
    // A single unanswered refresh does not end the session.
    ASSERT_TRUE(rig.session.connected());
    EXPECT_EQ(rig.window.dialogSteps, c.steps);
    rig.pump();
    EXPECT_EQ(rig.textsFrom(kFirstActionSequence), std::vector<std::string>{"players"});
  }
}

TEST(ListPlayerCommands, PrivateMessageGoesToThePlayerWithTheSelectedGuid) {
  struct Case {
    const char *label;
    std::optional<std::string> answer;
    std::string guid;
    bool sent;
    std::vector<std::string> wire;
  };
  // The answer is sent as given, multi-byte UTF-8 included, as "say <number> <text>" with kGuidB's
  // number 1; an empty or cancelled answer returns before the refresh, so nothing at all is sent.
  const Case cases[] = {
      {"sent", "hello \xC3\xA9", fx::kGuidB, true, {"players", "say 1 hello \xC3\xA9"}},
      {"empty answer", "", fx::kGuidB, false, {}},
      {"cancelled", std::nullopt, fx::kGuidB, false, {}},
      {"player left", "hi", "ffffffffffffffffffffffffffffffff", false, {"players"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    rig.wire->replies["players"] = fx::kThreePlayers;
    rig.window.answers.push_back(c.answer);
    EXPECT_EQ(sendPlayerMessage(rig.session, rig.lists, "Anna (Lobby)", c.guid), c.sent);
    // The question is asked in every case, titled with the name passed in.
    EXPECT_EQ(rig.window.questions.at(0), (std::pair<std::string, std::string>{"Message - Anna (Lobby)", "Message:"}));
    EXPECT_EQ(rig.textsFrom(kFirstActionSequence), c.wire);
    if (c.sent) {
      // The say command carries a ticket with no reply handler and an empty status text.
      const auto ticket = rig.ticket(kFirstActionSequence + 1);
      ASSERT_TRUE(ticket.has_value());
      EXPECT_FALSE(static_cast<bool>(ticket->handler));
      EXPECT_EQ(ticket->statusText, "");
    }
  }
}
