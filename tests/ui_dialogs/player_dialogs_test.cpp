// Kick Player (5), Ban Player (1) and Add Ban (6) against the loopback server.
#include "dialog_test_support.h"

#include "dialogs/player_dialogs.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/listctrl.h>
#include <wx/toplevel.h>

namespace korvane::ui::dialogs::testing {
namespace {

using PlayerDialogs = DialogTest;

// Peter, the selected row, is player 2.
const std::string kAccents40 = std::string(30, 'x') + "\xC3\xA9" + std::string(9, 'y'); // 40 characters

TEST_F(PlayerDialogs, KickCutsTheReasonAndSendsItInTheAnsiCodePage) {
  connect();
  openByMenu(kMenuKick);
  ASSERT_TRUE(isDialogOpen(kKickPlayerWindow));
  EXPECT_EQ(win(kKickPlayerWindow)->GetTitle(), "Kick Player - Peter");
  setText(kKickPlayerWindow, kKickReason, kAccents40);
  // 32 characters: the 30 x's, the two-byte character counted once, and one y, so the limit counts
  // characters rather than bytes.
  const std::string cut = std::string(30, 'x') + "\xC3\xA9" + "y"; // 32 characters
  EXPECT_EQ(textOf(kKickPlayerWindow, kKickReason), cut);
  screenshot(*win(kKickPlayerWindow), "kick_player");

  click(kKickPlayerWindow, kKickButton);
  EXPECT_FALSE(isDialogOpen(kKickPlayerWindow));
  EXPECT_TRUE(m_main->IsEnabled());
  // The kicked player's row is gone from the list, leaving one row.
  EXPECT_EQ(m_players->GetItemCount(), 1);
  // Waits until the queue is drained and the server has seen exactly two commands after login.
  ASSERT_TRUE(pumpUntil([&] { return m_queue.size() == 0 && commandsAfterLogin().size() == 2; }));
  // The two-byte character arrives as the single byte \xE9, so the sent reason holds one byte per
  // character.
  EXPECT_EQ(commandsAfterLogin(), (std::vector<std::string>{"players", "kick 2 " + std::string(30, 'x') + "\xE9y"}));
}

TEST_F(PlayerDialogs, KickOfAPlayerWhoLeftDisablesTheButton) {
  connect();
  openByMenu(kMenuKick);
  // From here the server's player list holds only Anna, so Peter, whom the dialog was opened for,
  // has left by the time Kick is pressed.
  m_server.setReply("players", playersReply({{"Anna", 1, kAnnaGuid}}));
  setText(kKickPlayerWindow, kKickReason, "bye");
  click(kKickPlayerWindow, kKickButton);
  EXPECT_TRUE(isDialogOpen(kKickPlayerWindow));
  // The press keeps the dialog open with its button disabled and queues nothing; Cancel still
  // closes it and re-enables the main window.
  EXPECT_FALSE(enabled(kKickPlayerWindow, kKickButton));
  EXPECT_EQ(m_queue.size(), 0u);
  click(kKickPlayerWindow, kKickCancel);
  EXPECT_FALSE(isDialogOpen(kKickPlayerWindow));
  EXPECT_TRUE(m_main->IsEnabled());
}

TEST_F(PlayerDialogs, BanSendsDaysAsMinutesWithinTheThirtyTwoBitRange) {
  struct Case {
    const char *label;
    bool permanent;
    const char *days;
    std::string sent;
  };
  // Minutes are days times 1440: 7 days gives 10080; permanent sends 0 whatever the days field
  // holds; 9999999 days would be 14399998560 minutes, so the expected value is 1491308 × 1440 =
  // 2147483520, the largest whole number of days whose minutes stay within 2147483647.
  const Case cases[] = {
      {"seven days", false, "7", "ban 2 10080 r"},
      {"permanent", true, "7", "ban 2 0 r"},
      {"a huge number of days", false, "9999999", "ban 2 2147483520 r"},
  };
  connect();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    m_server.clearRecords();
    // If an earlier round's ban removed Peter's row, he is put back at row 1 with his GUID in
    // column 6, so every round bans the same player.
    if (m_players->GetItemCount() < 2) {
      const long row = m_players->InsertItem(1, "Peter");
      m_players->SetItem(row, 6, kPeterGuid);
    }
    // The Ban dialog is opened for the selected row, so row 1 is selected again in each round.
    m_players->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    openByMenu(kMenuBan);
    ASSERT_TRUE(isDialogOpen(kBanPlayerWindow));
    EXPECT_EQ(win(kBanPlayerWindow)->GetTitle(), "Ban Player - Peter");
    // Days starts disabled, and only choosing the timed option enables it; the permanent case
    // never chooses it.
    EXPECT_FALSE(enabled(kBanPlayerWindow, kBanPlayerDays));
    setText(kBanPlayerWindow, kBanPlayerReason, "r");
    if (!c.permanent) {
      chooseOption(kBanPlayerWindow, kBanPlayerFor);
      EXPECT_TRUE(enabled(kBanPlayerWindow, kBanPlayerDays));
      setText(kBanPlayerWindow, kBanPlayerDays, c.days);
    }
    click(kBanPlayerWindow, kBanPlayerButton);
    EXPECT_FALSE(isDialogOpen(kBanPlayerWindow));
    // Two commands are expected: the players request and the ban itself.
    ASSERT_TRUE(pumpUntil([&] { return m_server.commandTexts().size() == 2; }));
    EXPECT_EQ(m_server.commandTexts(), (std::vector<std::string>{"players", c.sent}));
  }
}

TEST_F(PlayerDialogs, DaysFieldShowsSevenWhenEmptiedOrZero) {
  openByMenu(kMenuBan);
  chooseOption(kBanPlayerWindow, kBanPlayerFor);
  // An empty field, a zero and a double zero each turn back into 7; setting 12 first makes each
  // case start from a value other than the one expected.
  for (const char *days : {"", "0", "00"}) {
    SCOPED_TRACE(days);
    setText(kBanPlayerWindow, kBanPlayerDays, "12");
    setText(kBanPlayerWindow, kBanPlayerDays, days);
    EXPECT_EQ(textOf(kBanPlayerWindow, kBanPlayerDays), "7");
  }
  chooseOption(kBanPlayerWindow, kBanPlayerPermanent);
  EXPECT_FALSE(enabled(kBanPlayerWindow, kBanPlayerDays));
  screenshot(*win(kBanPlayerWindow), "ban_player");
}

TEST_F(PlayerDialogs, BanWhileDisconnectedDisablesTheButton) {
  openByMenu(kMenuBan);
  setText(kBanPlayerWindow, kBanPlayerReason, "r");
  // Without a connection the press keeps the dialog open and disables the button, and nothing is
  // queued.
  click(kBanPlayerWindow, kBanPlayerButton);
  EXPECT_TRUE(isDialogOpen(kBanPlayerWindow));
  EXPECT_FALSE(enabled(kBanPlayerWindow, kBanPlayerButton));
  EXPECT_EQ(m_queue.size(), 0u);
  closeBox(kBanPlayerWindow);
  EXPECT_FALSE(isDialogOpen(kBanPlayerWindow));
  EXPECT_TRUE(m_main->IsEnabled());
}

TEST_F(PlayerDialogs, BanReasonsComeFromThePresets) {
  openByMenu(kMenuBan);
  chooseItem(kBanPlayerWindow, kBanPlayerReason, 1);
  EXPECT_EQ(textOf(kBanPlayerWindow, kBanPlayerReason), "Team killing");
}

TEST_F(PlayerDialogs, AddBanQueuesItsCommand) {
  connect();
  openByMenu(kMenuAddBan);
  ASSERT_TRUE(isDialogOpen(kAddBanWindow));
  setText(kAddBanWindow, kAddBanTarget, kAnnaGuid);
  chooseItem(kAddBanWindow, kAddBanReason, 0);
  chooseOption(kAddBanWindow, kAddBanFor);
  setText(kAddBanWindow, kAddBanDays, "1");
  screenshot(*win(kAddBanWindow), "add_ban");
  click(kAddBanWindow, kAddBanButton);
  EXPECT_FALSE(isDialogOpen(kAddBanWindow));
  EXPECT_TRUE(m_main->IsEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !commandsAfterLogin().empty(); }));
  // One day becomes 1440 minutes, and preset 0 supplies the reason Cheating.
  EXPECT_EQ(commandsAfterLogin(), std::vector<std::string>{"addban " + std::string(kAnnaGuid) + " 1440 Cheating"});
  // Waits for the session window's last log line to report the ban.
  ASSERT_TRUE(pumpUntil([&] {
    return !m_sessionWindow.logLines.empty() && m_sessionWindow.logLines.back() == "[GUID/IP has been banned.]";
  }));
}

// Each refused with a box naming the field; nothing queued or sent.
TEST_F(PlayerDialogs, BadInputIsRefusedWithABox) {
  connect();
  struct Case {
    const char *label;
    int menu, window, button;
    std::function<void(DialogTest &)> fill;
    const char *box;
  };
  const std::string longReason(1012, 'r'); // "ban 2 0 " + 1012 = 1020 bytes fits; one more does not
  // The limit is 1020 bytes: "addban g 0 " plus 1010 reason bytes makes 1021, and "ban 2 0 " plus
  // the 1013 bytes of longReason + "r" makes 1021 too, so both long cases sit one byte over.
  const Case cases[] = {
      {"add ban, empty target", kMenuAddBan, kAddBanWindow, kAddBanButton, [](DialogTest &) {},
       "Please enter a GUID or IP address!"},
      {"add ban, target with a blank", kMenuAddBan, kAddBanWindow, kAddBanButton,
       [&](DialogTest &) { setText(kAddBanWindow, kAddBanTarget, "a b"); },
       "The GUID/IP must not contain blanks or control characters!"},
      {"add ban, target with a tab", kMenuAddBan, kAddBanWindow, kAddBanButton,
       [&](DialogTest &) { setText(kAddBanWindow, kAddBanTarget, "a\tb"); },
       "The GUID/IP must not contain blanks or control characters!"},
      {"add ban, line break in reason", kMenuAddBan, kAddBanWindow, kAddBanButton,
       [&](DialogTest &) {
         setText(kAddBanWindow, kAddBanTarget, "g");
         setText(kAddBanWindow, kAddBanReason, "a\r\nb");
       },
       "The reason must not contain a line break!"},
      {"add ban, command of 1021 bytes", kMenuAddBan, kAddBanWindow, kAddBanButton,
       [&](DialogTest &) {
         setText(kAddBanWindow, kAddBanTarget, "g");
         setText(kAddBanWindow, kAddBanReason, std::string(1010, 'r')); // "addban g 0 " is 11 bytes
       },
       "The reason is too long!"},
      {"ban, line break in reason", kMenuBan, kBanPlayerWindow, kBanPlayerButton,
       [&](DialogTest &) { setText(kBanPlayerWindow, kBanPlayerReason, "a\nb"); },
       "The reason must not contain a line break!"},
      {"ban, command of 1021 bytes", kMenuBan, kBanPlayerWindow, kBanPlayerButton,
       [&](DialogTest &) { setText(kBanPlayerWindow, kBanPlayerReason, longReason + "r"); }, "The reason is too long!"},
      {"kick, line break in reason", kMenuKick, kKickPlayerWindow, kKickButton,
       [&](DialogTest &) { setText(kKickPlayerWindow, kKickReason, "a\rb"); },
       "The reason must not contain a line break!"},
  };
  // Each case starts with no boxes and no server records, so the checks see only this case's
  // effect.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    m_boxes.clear();
    m_server.clearRecords();
    openByMenu(c.menu);
    ASSERT_TRUE(isDialogOpen(c.window));
    c.fill(*this);
    click(c.window, c.button);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(isDialogOpen(c.window));
    EXPECT_EQ(m_queue.size(), 0u);
    closeBox(c.window);
    // Pumps a fixed 101 rounds so that any command a refused press might have queued has time to
    // reach the server; only the players refresh may show up.
    int steps = 0;
    pumpUntil([&] { return ++steps > 100; });
    for (const std::string &sent : m_server.commandTexts()) EXPECT_EQ(sent, "players");
  }

  // The longest reason that fits is sent.
  m_server.clearRecords();
  openByMenu(kMenuBan);
  // 1012 reason bytes make exactly 1020 bytes, the most accepted, and the whole reason is sent
  // unchanged.
  setText(kBanPlayerWindow, kBanPlayerReason, longReason);
  click(kBanPlayerWindow, kBanPlayerButton);
  EXPECT_FALSE(isDialogOpen(kBanPlayerWindow));
  ASSERT_TRUE(pumpUntil([&] { return m_server.commandTexts().size() == 2; }));
  EXPECT_EQ(m_server.commandTexts()[1], "ban 2 0 " + longReason);
}

// A name's direction override would show "Evil" + "exe.txt" in the title the admin reads before
// kicking or banning.
TEST_F(PlayerDialogs, TitlesShowADirectionOverrideAsAReplacementCharacter) {
  // Built directly, with a player whose name holds a direction override; the title must show a
  // replacement character in its place, so the text after it is not shown reversed.
  wxDialog *dialogs[] = {new KickPlayerDialog(m_main, {"Evil\xE2\x80\xAEtxt.exe", "0123"}),
                         new BanPlayerDialog(m_main, {"Evil\xE2\x80\xAEtxt.exe", "0123"}, {"Cheating"})};
  EXPECT_EQ(dialogs[0]->GetTitle().utf8_string(), "Kick Player - Evil\xEF\xBF\xBDtxt.exe");
  EXPECT_EQ(dialogs[1]->GetTitle().utf8_string(), "Ban Player - Evil\xEF\xBF\xBDtxt.exe");
  // Destroy only schedules the deletion, and settle lets it run before the test ends.
  for (wxDialog *dialog : dialogs) dialog->Destroy();
  settle();
}

} // namespace
} // namespace korvane::ui::dialogs::testing
