// Keys typed through the X server, as a person types them (wxUIActionSimulator); closing every window
// at quit.
#include "dialog_test_support.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

namespace korvane::ui::dialogs::testing {
namespace {

// Fixture whose helpers send real key events through wxUIActionSimulator to whichever window holds
// the keyboard focus, so each helper settles afterwards to let the resulting events run before the
// test checks anything.
class Keyboard : public DialogTest {
protected:
  // Gives the gadget the keyboard focus and types.
  void typeInto(int window, int number, const std::string &text) {
    focus(window, number);
    wxUIActionSimulator keys;
    // Text sends every character as its own key press, so the field's own filtering sees each
    // character one at a time, as it would from a person typing.
    keys.Text(text.c_str());
    settle();
  }
  void focus(int window, int number) {
    // Raising first puts the window on top, so the focus set next, and the keys that follow, reach
    // it rather than another open window.
    win(window)->Raise();
    gadgetOf(window, number)->SetFocus();
    settle();
  }
  void pressReturn() {
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    settle();
  }
  void pressEscape() {
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    settle();
  }
};

TEST_F(Keyboard, DigitFieldsKeepOnlyTheDigitsTyped) {
  openByMenu(kMenuQuickConnect);
  // Only the digits survive: from "2a3b0x2" the field keeps 2, 3, 0 and 2, giving "2302".
  typeInto(kQuickConnectWindow, kQuickConnectPort, "2a3b0x2");
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPort), "2302");
  closeBox(kQuickConnectWindow);

  openByMenu(kMenuBan);
  chooseOption(kBanPlayerWindow, kBanPlayerFor);
  auto *days = dynamic_cast<wxTextCtrl *>(gadgetOf(kBanPlayerWindow, kBanPlayerDays));
  days->SetFocus();
  // Selecting the whole field makes the typed text replace what it already holds instead of being
  // added to it.
  days->SelectAll();
  typeInto(kBanPlayerWindow, kBanPlayerDays, "1x4-");
  EXPECT_EQ(textOf(kBanPlayerWindow, kBanPlayerDays), "14");
}

TEST_F(Keyboard, ReturnInQuickConnectConnectsOnce) {
  openByMenu(kMenuQuickConnect);
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 0);
  focus(kQuickConnectWindow, kQuickConnectPassword);
  // Return from the password field sets off the connect; the checks below require exactly one
  // login, a live session, the window closed and no message box.
  pressReturn();
  EXPECT_EQ(m_server.loginAttempts(), 1u);
  EXPECT_TRUE(m_session.connected());
  EXPECT_FALSE(isDialogOpen(kQuickConnectWindow));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Keyboard, ReturnElsewhereDoesNothing) {
  struct Case {
    const char *label;
    int menu, window, field;
  };
  const Case cases[] = {
      {"server manager", kMenuServerManager, kServerManagerWindow, kServerManagerHost},
      {"kick player", kMenuKick, kKickPlayerWindow, kKickReason},
      {"settings", kMenuSettings, kSettingsWindow, kSettingsAdminName},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    openByMenu(c.menu);
    // With a server row selected, a connect set off by Return would have a target, so the zero
    // login count checked after the loop is meaningful.
    if (c.window == kServerManagerWindow) selectRow(kServerManagerWindow, kServerManagerList, 0);
    focus(c.window, c.field);
    pressReturn();
    EXPECT_TRUE(isDialogOpen(c.window));
    EXPECT_TRUE(m_boxes.empty());
    closeBox(c.window);
  }
  EXPECT_EQ(m_server.loginAttempts(), 0u);
  EXPECT_EQ(readFile(m_spyPath).find("Pattern = \"typed\""), std::string::npos);

  openByMenu(kMenuSettings);
  click(kSettingsWindow, kSettingsTriggerAdd);
  typeInto(kTriggerWindow, kTriggerPattern, "typed");
  EXPECT_TRUE(enabled(kTriggerWindow, kTriggerOk));
  // Ok is enabled at this point, yet Return from the pattern field must leave the editor open.
  pressReturn();
  EXPECT_TRUE(isDialogOpen(kTriggerWindow));
}

TEST_F(Keyboard, EscapeClosesLikeTheCloseBox) {
  openByMenu(kMenuSettings);
  click(kSettingsWindow, kSettingsTriggerAdd);
  focus(kTriggerWindow, kTriggerPattern);
  // Escape from the nested editor closes only it and gives the Settings window its input back; the
  // next Escape closes Settings and re-enables the main window.
  pressEscape();
  EXPECT_FALSE(isDialogOpen(kTriggerWindow));
  EXPECT_TRUE(win(kSettingsWindow)->IsEnabled());
  focus(kSettingsWindow, kSettingsAdminName);
  pressEscape();
  EXPECT_FALSE(isDialogOpen(kSettingsWindow));
  EXPECT_TRUE(m_main->IsEnabled());
  const std::pair<int, std::pair<int, int>> windows[] = {{kMenuQuickConnect, {kQuickConnectWindow, kQuickConnectPort}},
                                                         {kMenuKick, {kKickPlayerWindow, kKickReason}},
                                                         {kMenuAddBan, {kAddBanWindow, kAddBanTarget}},
                                                         {kMenuAbout, {kAboutWindow, kAboutOk}}};
  for (const auto &[menu, field] : windows) {
    SCOPED_TRACE(menu);
    openByMenu(menu);
    focus(field.first, field.second);
    pressEscape();
    // All four windows are checked after each Escape, so a window left open by an earlier round
    // also fails the current case.
    for (int w : {kQuickConnectWindow, kKickPlayerWindow, kAddBanWindow, kAboutWindow}) EXPECT_FALSE(isDialogOpen(w));
    EXPECT_TRUE(m_main->IsEnabled());
  }
}

TEST_F(Keyboard, QuitClosesEveryWindowWithoutEnablingTheMainWindow) {
  // Opened directly: the menu commands cannot reach a disabled main window.
  openQuickConnect();
  openServerManager();
  openKickPlayer();
  openBanPlayer();
  openAddBan();
  openAbout();
  openSettings();
  settle();
  click(kSettingsWindow, kSettingsTriggerAdd);
  // The Add press opens the trigger editor over Settings, so the list checks it together with the
  // windows opened directly.
  for (int w : {1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_TRUE(isDialogOpen(w)) << w;
  // A second command raises the open window instead of building another.
  const size_t windows = wxTopLevelWindows.size();
  openQuickConnect();
  EXPECT_EQ(wxTopLevelWindows.size(), windows);

  closeAllDialogs();
  for (int w : {1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_FALSE(isDialogOpen(w)) << w;
  // Closing every dialog at quit must not hand input back to the main window.
  EXPECT_FALSE(m_main->IsEnabled());
  // Gives the closed windows' pending deletions a chance to run before the fixture is torn down.
  settle();
}

} // namespace
} // namespace korvane::ui::dialogs::testing
