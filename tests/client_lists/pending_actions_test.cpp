/*
 * Checks the lists layer's action queue against a scripted wire: for each action code, the exact
 * command texts, sequence numbers, packet bytes and reply tickets it produces, and what the
 * handlers do with replies. Each case builds a fresh ListsRig and connects it, so the login takes
 * sequences 0 to 3. It then queues actions and steps with pump(), which advances the clock by the
 * send pause and runs one network step under the network mutex. Replies are injected with
 * pushReply under the wire's mutex, keyed by sequence. The ListQueue tests cover
 * first-in-first-out order, one action per step, auto-refresh without duplicates, and emptying at
 * login and disconnect.
 */
#include "lists/pending_actions.h"

#include "list_test_support.h"
#include "reply_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane::lists;
using namespace korvane::lists::testing;
using korvane::session::kNeverExpires;
namespace fx = korvane::lists::fixtures;

namespace {

// Commands a login sends before any action: "version", "maxping", "players", "missions".
constexpr std::uint8_t kFirstActionSequence = 4;

// Wraps a code with every other field defaulted, for actions that carry no data.
PendingAction simple(ActionCode code) { return PendingAction{.code = code}; }

} // namespace

// One fresh rig per case, so every action starts at sequence 4. One pump must send all of the
// action's commands with consecutive sequences, each datagram byte-equal to buildCommandPacket,
// and put a ticket only on the last one.
TEST(ListActions, EachCodeSendsItsExactTextAndTicket) {
  struct Case {
    const char *label;
    PendingAction action;
    std::vector<std::string> wire;  // command texts as encoded on the wire, in order
    bool ticket;                    // a ticket for the last command
    // Whether the ticket carries a reply handler.
    bool handler;
    // The ticket's argument: 1 for the players and bans refreshes, the value for maxping, and -2
    // for a console command.
    std::int32_t argument;
    // The text the ticket holds for the log; empty when there is none.
    std::string status;
  };
  // é in the single-byte code page and in UTF-8. Kick converts to the first, while add ban and say
  // to all send the second unchanged.
  const std::string eAcuteAnsi = "\xE9";
  const std::string eAcuteUtf8 = "\xC3\xA9";
  // Kick, ban and remove ban leave no ticket, and a console command is sent without its leading
  // "!".
  const Case cases[] = {
      {"1 players", simple(ActionCode::RequestPlayers), {"players"}, true, true, 1, ""},
      {"2 reassign", simple(ActionCode::Reassign), {"#reassign"}, true, false, 0, "The players are being reassigned."},
      {"3 restart", simple(ActionCode::Restart), {"#restart"}, true, false, 0, "The server is restarting now."},
      {"4 shutdown", simple(ActionCode::Shutdown), {"#shutdown"}, true, true, 0,
       "The server is shutting down now. Please reconnect."},
      {"5 kick in ANSI", kickAction(3, "Caf" + eAcuteUtf8 + " spam"), {"kick 3 Caf" + eAcuteAnsi + " spam"}, false,
       false, 0, ""},
      {"6 ban in ANSI", banAction(3, 1440, "cheating"), {"ban 3 1440 cheating"}, false, false, 0, ""},
      {"7 bans", simple(ActionCode::RequestBans), {"writeBans", "loadBans", "bans"}, true, true, 1,
       "Received ban list."},
      {"8 remove ban", PendingAction{.code = ActionCode::RemoveBan, .guidOrIp = fx::kGuidB, .banNumber = 1},
       {"removeBan 1"}, false, false, 0, ""},
      {"9 maxping", *maxPingAction("250"), {"maxping 250"}, true, true, 250, "MaxPing changed to 250."},
      {"10 lock", simple(ActionCode::Lock), {"#lock"}, true, false, 0, "The server has been locked."},
      {"11 unlock", simple(ActionCode::Unlock), {"#unlock"}, true, false, 0, "The server has been unlocked."},
      {"12 add ban in UTF-8", addBanAction(fx::kGuidC, 60, "Aim " + eAcuteUtf8),
       {"addban " + fx::kGuidC + " 60 Aim " + eAcuteUtf8}, true, false, 0, "GUID/IP has been banned."},
      {"13 reload bans", simple(ActionCode::LoadBans), {"loadbans"}, true, false, 0, "Ban-List has been reloaded."},
      {"14 missions", simple(ActionCode::RequestMissions), {"missions"}, true, true, 0, "Received missions."},
      {"15 mission", *loadMissionAction("co10_escape.Altis"), {"#mission co10_escape"}, true, false, 0,
       "Mission(co10_escape) has been loaded."},
      {"16 say to all", sayToAllAction("Admin", "hi " + eAcuteUtf8), {"say -1 [Admin] hi " + eAcuteUtf8}, true,
       false, 0, ""},
      {"17 scripts", simple(ActionCode::LoadScripts), {"loadScripts"}, true, false, 0, "Scripts have been loaded."},
      {"18 events", simple(ActionCode::LoadEvents), {"loadEvents"}, true, false, 0, "Events have been loaded."},
      {"19 console", consoleCommandAction("!#restart"), {"#restart"}, true, false, -2, ""},
      {"20 admins", simple(ActionCode::RequestAdmins), {"admins"}, true, true, 0, "Received admin list."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    ASSERT_TRUE(rig.session.connected());
    ASSERT_EQ(rig.sentCount(), kFirstActionSequence);
    rig.queue.queue(c.action);
    rig.pump();

    ASSERT_EQ(rig.textsFrom(kFirstActionSequence), c.wire);
    std::uint8_t sequence = kFirstActionSequence;
    // At the end, sequence is one past the last command sent, which must also be the session's
    // counter.
    for (std::size_t i = 0; i < c.wire.size(); ++i, ++sequence) {
      const SentCommand sent = rig.wire->commands.at(kFirstActionSequence + i);
      EXPECT_EQ(sent.sequence, sequence);
      EXPECT_EQ(sent.datagram, korvane::session::buildCommandPacket(sequence, c.wire[i]));
    }
    EXPECT_EQ(rig.session.sequenceCounter(), sequence);
    // The ticket belongs to the last command sent.
    const auto ticket = rig.ticket(static_cast<std::uint8_t>(sequence - 1));
    ASSERT_EQ(ticket.has_value(), c.ticket);
    if (!ticket) continue;
    EXPECT_EQ(static_cast<bool>(ticket->handler), c.handler);
    EXPECT_EQ(ticket->argument, c.argument);
    EXPECT_EQ(ticket->statusText, c.status);
    // A sent ticket carries a real send time, so it can expire.
    EXPECT_NE(ticket->sendTime, kNeverExpires);
  }
}

// The first pump sends the action as sequence 4. A reply with that sequence is then queued on the
// wire, and the second pump delivers it to the ticket's handler.
TEST(ListActions, RepliesReachTheActionsHandlers) {
  struct Case {
    const char *label;
    PendingAction action;
    std::string reply;
    std::function<void(ListsRig &)> check;
  };
  const Case cases[] = {
      {"admins", simple(ActionCode::RequestAdmins), fx::kAdmins,
       [](ListsRig &rig) {
         EXPECT_EQ(rig.window.adminViews.size(), 1u);
         // Status texts reach the log wrapped in brackets.
         EXPECT_EQ(rig.sessionWindow.logLines.back(), "[Received admin list.]");
       }},
      {"maxping", *maxPingAction("250"), "",
       [](ListsRig &rig) { EXPECT_EQ(rig.sessionWindow.logLines.back(), "[MaxPing changed to 250.]"); }},
      {"console echo", consoleCommandAction("!#restart"), "Restarting",
       [](ListsRig &rig) { EXPECT_EQ(rig.sessionWindow.logLines.back(), "> Restarting"); }},
      {"shutdown ends the session", simple(ActionCode::Shutdown), "",
       [](ListsRig &rig) {
         // A shutdown reply disconnects the session and clears the list views exactly once.
         EXPECT_FALSE(rig.session.connected());
         EXPECT_EQ(rig.window.clears, 1);
       }},
      {"players refresh the view", simple(ActionCode::RequestPlayers), fx::kThreePlayers,
       [](ListsRig &rig) { EXPECT_EQ(rig.window.playerViews.at(0).rows.size(), 3u); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig;
    rig.connect();
    rig.queue.queue(c.action);
    rig.pump();
    {
      std::lock_guard lock(rig.wire->mutex);
      rig.wire->pushReply(kFirstActionSequence, c.reply);
    }
    rig.pump();
    c.check(rig);
  }
}

// The pump starts 100 ms after start, one default send pause. The three ban commands are spaced by
// sleeps inside that same step, and each gets its own ticket.
TEST(ListActions, BanListRequestPausesBetweenItsCommands) {
  ListsRig rig;
  rig.connect();
  const std::int64_t before = rig.clock.sleptMs();
  const std::int64_t start = rig.clock.nowMs();
  rig.queue.queue(ActionCode::RequestBans);
  rig.pump();  // 100 ms after the start
  // Two pauses of 200 ms between the commands, which hold the 100 ms between commands.
  EXPECT_EQ(rig.clock.sleptMs() - before, 400);

  // Each command has its own ticket, stamped when it was sent: the pauses lie between the commands.
  struct Expected { const char *text; std::int64_t sentAfterMs; bool handler; };
  // Send times of 100, 300 and 500 ms: each later command waited one 200 ms pause, and only "bans"
  // has a handler.
  const Expected expected[] = {{"writeBans", 100, false}, {"loadBans", 300, false}, {"bans", 500, true}};
  ASSERT_EQ(rig.textsFrom(kFirstActionSequence), (std::vector<std::string>{"writeBans", "loadBans", "bans"}));
  for (std::uint8_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].text);
    const auto ticket = rig.ticket(static_cast<std::uint8_t>(kFirstActionSequence + i));
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(ticket->sendTime - start, expected[i].sentAfterMs);
    EXPECT_EQ(static_cast<bool>(ticket->handler), expected[i].handler);
  }
}

TEST(ListActions, BanListForAScriptHasNoStatusText) {
  // A script's ban-list request (argument 0) rebuilds the list without a LogView line.
  ListsRig rig;
  rig.connect();
  {
    // requestBans is called directly, under the same mutex the pump would hold.
    std::lock_guard lock(rig.session.networkMutex());
    rig.lists.requestBans(rig.session, kModelOnly);
  }
  // The ticket sits on the third command, "bans", at sequence 6.
  const auto ticket = rig.ticket(kFirstActionSequence + 2);
  ASSERT_TRUE(ticket.has_value());
  EXPECT_EQ(ticket->argument, kModelOnly);
  EXPECT_EQ(ticket->statusText, "");
  {
    std::lock_guard lock(rig.wire->mutex);
    // The fixture's two sections parse into three bans.
    rig.wire->pushReply(kFirstActionSequence + 2, fx::kTwoSectionBans);
  }
  const std::size_t logLines = rig.sessionWindow.logLines.size();
  rig.pump();
  EXPECT_EQ(rig.lists.models().banCount(), 3u);
  EXPECT_TRUE(rig.window.banViews.empty());
  // The model is filled, but neither the ban view nor the log hears of it.
  EXPECT_EQ(rig.sessionWindow.logLines.size(), logLines);
}

// A leading number after whitespace is read and trailing text is ignored, so " 250x" gives 250.
// Zero, negatives, non-numbers and a cancelled dialog give no action, and the question is asked
// either way.
TEST(ListActions, MaxPingIsAskedOnTheGuiThreadAndOnlyPositiveValuesAreQueued) {
  struct Case { std::optional<std::string> answer; std::optional<std::int32_t> value; };
  const Case cases[] = {
      {"abc", std::nullopt}, {"0", std::nullopt}, {"-5", std::nullopt},
      {" 250x", 250},        {std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    RecordingListsWindow window;
    window.answers.push_back(c.answer);
    const std::optional<PendingAction> action = askMaxPingAction(window);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0], (std::pair<std::string, std::string>{"Set MaxPing", "Please enter a value:"}));
    ASSERT_EQ(action.has_value(), c.value.has_value());
    if (action) {
      EXPECT_EQ(action->maxPing, *c.value);
    }
  }
}

// The mission name is cut at its first dot. A name without a dot or the empty row passes
// unchanged, and no selection gives no action.
TEST(ListActions, MissionAndBanSelectionsAreCopiedWhenQueued) {
  struct Case { std::optional<std::string> selected; std::optional<std::string> mission; };
  const Case cases[] = {
      {"co10_escape.Altis", "co10_escape"},
      {"wasteland", "wasteland"},
      {"", ""},  // the view's trailing empty row
      {std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected.value_or("(no selection)"));
    const auto action = loadMissionAction(c.selected);
    ASSERT_EQ(action.has_value(), c.mission.has_value());
    if (action) {
      EXPECT_EQ(action->mission, *c.mission);
    }
  }

  ListsRig rig;
  rig.lists.models().setBans({{0, fx::kGuidA, "permanently", "a"}, {7, "10.0.0.9", "permanently", "b"},
                              {8, "10.0.0.9", "permanently", "duplicate"}});
  const auto remove = removeBanAction(rig.lists.models(), "10.0.0.9");
  ASSERT_TRUE(remove.has_value());
  EXPECT_EQ(remove->banNumber, 7);
  EXPECT_EQ(remove->guidOrIp, "10.0.0.9");
  // An address missing from the model gives no action.
  EXPECT_FALSE(removeBanAction(rig.lists.models(), "10.0.0.99").has_value());

  // The pump sends the copied number and removes the row by its GUID/IP, even after the model changed.
  rig.connect();
  // Emptying the model after the action was built shows that it runs from its own copied number
  // and GUID/IP.
  rig.lists.models().setBans({});
  rig.queue.queue(*remove);
  rig.pump();
  EXPECT_EQ(rig.textsFrom(kFirstActionSequence), std::vector<std::string>{"removeBan 7"});
  EXPECT_EQ(rig.window.removedBanRows, std::vector<std::string>{"10.0.0.9"});
}

// Sequence 2 is the login's players command, so its reply fills the player view, while sequence
// 200 matches no ticket. Both are read in the same step, before the first queued action goes out.
TEST(ListQueue, ActionsRunFirstInFirstOutOnePerStepAfterItsDatagrams) {
  ListsRig rig;
  rig.connect();
  rig.queue.queue(ActionCode::Reassign);
  rig.queue.queue(ActionCode::Lock);
  {
    // Waiting datagrams do not hold the action back: the step takes them in first.
    std::lock_guard lock(rig.wire->mutex);
    rig.wire->pushReply(2, fx::kThreePlayers);
    rig.wire->pushReply(200, "unsolicited");
  }
  rig.pump();
  EXPECT_EQ(rig.window.playerViews.size(), 1u);
  EXPECT_EQ(rig.textsFrom(kFirstActionSequence), std::vector<std::string>{"#reassign"});
  rig.pump();
  EXPECT_EQ(rig.textsFrom(kFirstActionSequence), (std::vector<std::string>{"#reassign", "#lock"}));
  EXPECT_EQ(rig.queue.size(), 0u);
  // A third step with an empty queue sends nothing.
  rig.pump();
  EXPECT_EQ(rig.sentCount(), kFirstActionSequence + 2u);
}

// With auto-refresh every 10 s and the clock 10001 ms on, a players request is appended after the
// queued actions only if none is queued already. Four steps send everything, one command per step.
TEST(ListQueue, AutoRefreshJoinsTheQueueOnlyWhenNoPlayersRequestWaits) {
  korvane::session::SessionSettings settings;
  settings.autoRefreshEnable = 1;
  settings.autoRefreshTime = 10;
  struct Case {
    const char *label;
    std::vector<ActionCode> queued;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"refresh appended", {ActionCode::Lock, ActionCode::Unlock}, {"#lock", "#unlock", "players"}},
      {"refresh already queued",
       {ActionCode::Lock, ActionCode::RequestPlayers, ActionCode::Unlock},
       {"#lock", "players", "#unlock"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ListsRig rig({}, settings);
    rig.connect();
    for (ActionCode code : c.queued) rig.queue.queue(code);
    rig.clock.advance(10001);
    for (int step = 0; step < 4; ++step) {
      // The auto-refresh is driven here through networkThreadStep, with the send pause advanced by
      // hand after each step.
      rig.session.networkThreadStep();
      rig.clock.advance(rig.session.settings().sendPauseMs);  // the thread's wait for the next command
    }
    EXPECT_EQ(rig.textsFrom(kFirstActionSequence), c.sent);
  }
}

TEST(ListQueue, LoginAndDisconnectEmptyTheQueue) {
  ListsRig rig;
  // An action queued before connecting is dropped at login, so only the login's four commands go
  // out.
  rig.queue.queue(ActionCode::Lock);  // queued while no session exists
  rig.connect();
  rig.pump();
  EXPECT_EQ(rig.sentCount(), kFirstActionSequence);

  rig.queue.queue(ActionCode::Restart);
  rig.queue.queue(ActionCode::Shutdown);
  rig.session.disconnectServer();
  rig.connect();
  ASSERT_TRUE(rig.session.connected());
  // Restart and Shutdown, queued before the disconnect, are gone after the new login.
  EXPECT_FALSE(rig.queue.playersRequestQueued());
  for (int step = 0; step < 3; ++step) rig.pump();
  // The wire keeps both sessions' commands, and the two logins fill indices 0 to 7, so anything
  // from index 8 on would be an action.
  EXPECT_EQ(rig.textsFrom(2 * kFirstActionSequence), std::vector<std::string>{});

  // An action queued in the new session runs.
  rig.queue.queue(ActionCode::Unlock);
  rig.pump();
  EXPECT_EQ(rig.textsFrom(2 * kFirstActionSequence), std::vector<std::string>{"#unlock"});
}
