// The program in this process on the test display: window 7, start-up with and without the engine
// and the database, "/c" to the loopback server with a chat line, and the "GUI" group at quit.
#include "program_test_support.h"

#include "config/settings.h"
#include "dialogs/dialogs.h"
#include "layer/dispatch.h"
#include "layer/screenshot.h"
#include "layer/ui_hooks.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/report_list.h"
#include "platform/link_opener.h"
#include "program/first_run_window.h"
#include "program/program.h"
#include "rcon_server.h"
#include "tab_bar/tab_bar.h"

#include <wx/bmpcbox.h>
#include <wx/clipbrd.h>
#include <wx/button.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <thread>

#include <sys/wait.h>

namespace korvane::ui::testing {
namespace {

// A window that fits the test display, and no web call at start.
constexpr char kSettings[] = "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n"
                             "[GUI]\r\nWindowX=20\r\nWindowY=20\r\nWindowWidth=900\r\nWindowHeight=600\r\n";

// Reports a failure through EXPECT_NE, because an ASSERT cannot return from a function that
// returns a value.
MainWindow &mainOrFail() {
  MainWindow *w = mainWindow();
  EXPECT_NE(w, nullptr);
  return *w;
}

// Focusing first makes the field the focused control, as it would be while typing.
void typeInto(wxTextCtrl *field, const std::string &text) {
  field->SetFocus();
  field->SetValue(wxString::FromUTF8(text));  // a change event, as typing gives
}

// Return is dispatched as a menu event. Window 0 and the first-run window use different numbers
// for it.
void pressReturn(int window) { dispatch(UiEvent{EventKind::Menu, window, window == kMainWindow ? kMenuReturn : kMenuFirstRunReturn, 0}); }

// Sends a button event straight to the button's handlers, as a click would.
void clickButton(wxWindow *button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

TEST(FirstRunWindow, AsksForTheNameUntilOneIsConfirmed) {
  struct Case {
    const char *name;
    const char *typed;
    bool byButton;
    const char *stored;
  };
  // One case confirms with Return and one with the OK button. Both must store the same cleaned
  // name.
  const Case cases[] = {
      {"Return", "Tester", false, "Tester"},
      {"OK button", "Te\nster\x7F", true, "Tester"},  // control characters never reach the file
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, so each starts with no admin name in its settings.
    ProgramRig rig;
    // The settings have no AdminName line, so the program opens the first-run window at start.
    rig.writeProgramFile("settings.ini", "[General]\r\nCheckForUpdates=0\r\n");
    bool checked = false;
    // rig.run calls the lambda once the program is up and returns the program's exit code.
    EXPECT_EQ(rig.run([&] {
                auto *first = dynamic_cast<FirstRunWindow *>(window(kFirstRunWindow));
                ASSERT_NE(first, nullptr);
                wxTopLevelWindow *main = window(kMainWindow);
                // Client size is compared in device-independent units, so display scaling does not
                // change the result.
                EXPECT_EQ(first->GetClientSize(), first->FromDIP(wxSize(kFirstRunWidth, kFirstRunHeight)));
                const wxPoint mainCentre = main->GetScreenRect().GetPosition() + main->GetSize() / 2;
                const wxPoint firstCentre = first->GetScreenRect().GetPosition() + first->GetSize() / 2;
                // The first-run window is centred on window 0 within 2 pixels each way.
                EXPECT_LE(std::abs(mainCentre.x - firstCentre.x), 2);
                EXPECT_LE(std::abs(mainCentre.y - firstCentre.y), 2);
                EXPECT_EQ(first->GetTitle(), "Korvane");
                EXPECT_FALSE(main->IsEnabled());
                // OK stays disabled while the name field is empty.
                EXPECT_FALSE(first->okButton()->IsEnabled());

                pressReturn(kFirstRunWindow);  // an empty name is not taken
                EXPECT_FALSE(first->Close());  // the close box is refused
                EXPECT_EQ(window(kFirstRunWindow), first);

                // OK follows the field: enabled after typing, disabled again when cleared, enabled
                // after typing once more.
                typeInto(first->nameField(), c.typed);
                EXPECT_TRUE(first->okButton()->IsEnabled());
                typeInto(first->nameField(), "");
                EXPECT_FALSE(first->okButton()->IsEnabled());
                typeInto(first->nameField(), c.typed);
                screenshot(*first, std::string("first_run_window_") + (c.byButton ? "button" : "return"));

                if (c.byButton) {
                  clickButton(first->okButton());
                } else {
                  pressReturn(kFirstRunWindow);
                }
                // Confirming closes the window, which re-enables window 0 and hands the name to
                // the core.
                EXPECT_TRUE(waitUntil([] { return window(kFirstRunWindow) == nullptr; }));
                EXPECT_TRUE(main->IsEnabled());
                EXPECT_EQ(program()->core->adminName(), c.stored);
                // Settings opened later shows the name, so its OK does not blank it in the file.
                EXPECT_EQ(dialogs::settingsShown().adminName, c.stored);
                // Set only if the lambda ran to its end, because a failed ASSERT inside it returns
                // early.
                checked = true;
              }),
              0);
    EXPECT_TRUE(checked);
    // Read back after quitting: the file holds the cleaned name.
    EXPECT_EQ(config::readSettings(rig.program.file("settings.ini")).adminName, c.stored);
  }
}

// A start and an exit script that leave a mark each.
void writeScripts(ProgramRig &rig) {
  // Names the start and the exit script the program runs when the engine is present.
  rig.writeProgramFile("kvscriptsettings.ini", "class kvScriptSettings{\r\n  StartScript = \"start.bs\"\r\n"
                                               "  ExitScript = \"exit.bs\"\r\n}\r\n");
  // Each script creates its file, writes "ran" into it and logs the file's name, so both the file
  // and the log show that it ran.
  const auto mark = [](const char *file) {
    return std::string("Function Export Main(arg As String)\n  Dim f As Integer\n  f = CreateFile(\"") + file +
           "\")\n  WriteString(f, \"ran\")\n  CloseFile(f)\n  LogOutput \"" + file + "\"\nEndFunction\n";
  };
  rig.writeProgramFile("start.bs", mark("start-ran.txt"));
  rig.writeProgramFile("exit.bs", mark("exit-ran.txt"));
}

// Without the engine, the script page reports the failure and neither mark file appears.
TEST(StartUp, WithoutTheEngineNoScriptRunsAndTheScriptPageSaysSo) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  writeScripts(rig);
  std::string scriptPage;
  EXPECT_EQ(rig.run([&] { scriptPage = mainOrFail().scriptView->allText(); }), 0);
  EXPECT_NE(scriptPage.find("Korvane:Script could not be initialized."), std::string::npos) << scriptPage;
  EXPECT_FALSE(std::filesystem::exists(rig.program.file("start-ran.txt")));
  EXPECT_FALSE(std::filesystem::exists(rig.program.file("exit-ran.txt")));
  EXPECT_NE(rig.settingsText().find("[GUI]"), std::string::npos) << "quitting still writes the GUI group";
}

// addEngine makes the script engine available, so both scripts run: start during start-up and exit
// at quit.
TEST(StartUp, WithTheEngineTheStartAndExitScriptsRun) {
  ProgramRig rig;
  rig.addEngine();
  rig.writeProgramFile("settings.ini", kSettings);
  writeScripts(rig);
  std::string scriptPage;
  std::string logView;
  EXPECT_EQ(rig.run([&] {
              scriptPage = mainOrFail().scriptView->allText();
              logView = mainOrFail().logView->allText();
            }),
            0);
  EXPECT_NE(scriptPage.find("Korvane:Script initialized."), std::string::npos) << scriptPage;
  EXPECT_NE(logView.find("start-ran.txt"), std::string::npos) << logView;
  // The file reads "ran" followed by CR LF after WriteString.
  EXPECT_EQ(readFile(rig.program.file("start-ran.txt")), "ran\r\n");
  EXPECT_EQ(readFile(rig.program.file("exit-ran.txt")), "ran\r\n");
}

TEST(StartUp, DatabaseFileThatIsAFolderTurnsTheDatabaseOffWithALogLine) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", std::string(kSettings) + "[Database]\r\nEnable=1\r\n");
  // A folder stands where the database file belongs, so opening the database fails.
  std::filesystem::create_directories(rig.appData.file("Korvane/db.db"));
  EXPECT_EQ(rig.run([&] {
              MainWindow &w = mainOrFail();
              // The database is read on a loader thread; its outcome reaches the window soon after.
              ASSERT_TRUE(waitUntil([&] { return !w.databaseList->IsEnabled(); }));
              EXPECT_NE(w.logView->allText().find(app::kDatabaseOffLine), std::string::npos);
              // All four database gadgets are disabled: the list, the search field, the search
              // text and the exact-match box.
              for (int number : {kDatabaseList, kDatabaseSearchField, kDatabaseSearchText, kExactMatch}) {
                EXPECT_FALSE(gadget(kMainWindow, number)->IsEnabled()) << number;
              }
              EXPECT_FALSE(menuItemEnabled(kMenuImportDatabase));
              EXPECT_FALSE(menuItemEnabled(kMenuExportDatabase));
              // Its search stays off whatever the "Search for" list says.
              dispatch(UiEvent{EventKind::Control, kMainWindow, kExactMatch, kLeftClick});
              EXPECT_FALSE(w.databaseSearchText->IsEnabled());
            }),
            0);
}

TEST(EndToEnd, CommandLineConnectListsPlayersAndAChatLineReachesTheServer) {
  rcon_server::RconServer server;
  // The loopback server is started before the program runs, so "/c" has a port to reach.
  ASSERT_TRUE(server.start());
  ProgramRig rig;
  rig.addEngine();
  rig.writeProgramFile("settings.ini", std::string(kSettings) + "[Database]\r\nEnable=1\r\n");
  // Favourites are four lines: name, host, port and password.
  rig.writeFavs("Test\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\nsecret\r\n");
  // "/c Test" connects at start to the saved server named Test.
  rig.args = {"/c", "Test"};
  std::vector<std::string> players;
  EXPECT_EQ(rig.run([&] {
              MainWindow &w = mainOrFail();
              EXPECT_EQ(w.frame->GetTitle(), "127.0.0.1 : " + std::to_string(server.port()) + " | Korvane");
              // The loopback server lists three players.
              ASSERT_TRUE(waitUntil([&] { return w.playerList->rowCount() == 3; }));
              for (int row = 0; row < 3; ++row) players.push_back(w.playerList->cellText(row, 0));
              // The database is read on a loader thread, so its page may fill after the player list.
              EXPECT_TRUE(waitUntil([&] { return w.databaseList->rowCount() == 3; }))
                  << "each player is recorded: " << w.databaseList->rowCount();

              w.commandBox->SetFocus();
              w.commandBox->ChangeValue("hello there");
              // Return is handled by the focused control, so the test waits until the program
              // reports the command box as focused.
              ASSERT_TRUE(waitUntil([] { return program()->appUi.focusedControl() == kCommandBox; }));
              pressReturn(kMainWindow);
              // Sending clears the command box.
              EXPECT_EQ(w.commandBox->GetValue(), "");
              // The line is sent as a say command, with the admin name from kSettings in brackets
              // before the text.
              ASSERT_TRUE(waitUntil([&] {
                const auto texts = server.commandTexts();
                return std::find(texts.begin(), texts.end(), "say -1 [Tester] hello there") != texts.end();
              }));
              // The server shows it to everyone, the admin included.
              ASSERT_TRUE(waitUntil([&] {
                return w.chatView->control()->GetText().Contains("RCon admin #0: (Global) [Tester] hello there");
              }));
              // A right click on a chat selection offers the chat view's copy menu; copying it takes the text.
              std::vector<int> popups;
              // Records each requested popup and answers with the copy item, instead of showing a
              // menu.
              uiHooks().popupMenu = [&](const PopupRequest &request) {
                popups.push_back(request.popup);
                return kMenuCopyChat;
              };
              wxStyledTextCtrl *chat = w.chatView->control();
              wxContextMenuEvent noSelection(wxEVT_CONTEXT_MENU, chat->GetId());
              // A context menu with nothing selected shows no popup, since the list below ends up
              // holding exactly one entry.
              chat->ProcessWindowEvent(noSelection);
              chat->SetSelection(0, 3);
              wxContextMenuEvent onSelection(wxEVT_CONTEXT_MENU, chat->GetId());
              chat->ProcessWindowEvent(onSelection);
              // Waits a limited time. The check below fails if no popup was asked for.
              waitUntil([&] { return !popups.empty(); }, 5000);
              EXPECT_EQ(popups, std::vector<int>{kChatPopup});
              // Puts the real hooks back before the screenshot and the close.
              resetUiHooks();
              screenshot(*w.frame, "main_window_connected");
              // Closing window 0 ends the program, so run returns its exit code.
              closeMainWindow();
            }),
            0);
  // The player rows keep the order in which the server listed them.
  EXPECT_EQ(players, (std::vector<std::string>{"Peter", "Anna Maria", "Newcomer (Lobby)"}));
  const config::Settings saved = config::readSettings(rig.program.file("settings.ini"));
  // The saved size equals the size in kSettings, written at quit.
  EXPECT_EQ(saved.windowWidth, 900);
  EXPECT_EQ(saved.windowHeight, 600);
}

// A hostile server's text: invalid UTF-8, a terminal escape and a right-to-left override reach the
// log page, the player list, the database page, the chat page and the clipboard shown as U+FFFD,
// with nothing dropped or empty.
TEST(EndToEnd, HostileServerTextIsShownAndCopiedWithReplacementCharacters) {
  rcon_server::RconServer server;
  ASSERT_TRUE(server.start());
  // The reply holds a name with an invalid byte and a name with a right-to-left override.
  server.setReply("players", "Players on server:\n[#] [IP Address]:[Port] [Ping] [GUID] [Name]\n" + std::string(50, '-') +
                                 "\n0   10.0.0.1:2304   25   0123456789abcdef0123456789abcdef(OK) Bad\xFFName\n"
                                 "1   10.0.0.2:2304   31   fedcba9876543210fedcba9876543210(OK) Evil\xE2\x80\xAEtxt.exe\n"
                                 "(2 players in total)");
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", std::string(kSettings) + "[Database]\r\nEnable=1\r\n");
  rig.writeFavs("Test\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\nsecret\r\n");
  rig.args = {"/c", "Test"};
  // Each bad byte and the override character become exactly one U+FFFD, and the text around them
  // stays.
  const std::string bad = "Bad\xEF\xBF\xBDName", evil = "Evil\xEF\xBF\xBDtxt.exe";
  EXPECT_EQ(rig.run([&] {
              MainWindow &w = mainOrFail();
              ASSERT_TRUE(waitUntil([&] { return w.playerList->rowCount() == 2; }));
              EXPECT_EQ(w.playerList->GetItemText(0, 0).utf8_string(), bad);
              EXPECT_EQ(w.playerList->GetItemText(1, 0).utf8_string(), evil);
              ASSERT_TRUE(waitUntil([&] { return w.databaseList->rowCount() == 2; }));
              EXPECT_EQ(w.databaseList->GetItemText(0, 0).utf8_string(), bad);

              // Three server messages follow. Only the "(Global)" one counts as chat, so the chat
              // view ends with one line.
              ASSERT_TRUE(server.sendMessage("repro B \xFF end"));
              ASSERT_TRUE(server.sendMessage("colour \x1B[31m red"));
              ASSERT_TRUE(server.sendMessage("(Global) X: chat \xFF end"));
              ASSERT_TRUE(waitUntil([&] { return w.chatView->control()->GetLineCount() == 1 &&
                                                 w.chatView->control()->GetLength() > 0; }));
              ASSERT_TRUE(waitUntil([&] { return w.logView->allText().find("colour") != std::string::npos; }));
              const std::string log = w.logView->allText();
              // Log lines end with ") : " before the message. The invalid byte shows as U+FFFD.
              EXPECT_NE(log.find(") : repro B \xEF\xBF\xBD end\n"), std::string::npos) << log;
              // The escape character is replaced, while the rest of the sequence stays as plain
              // text.
              EXPECT_NE(log.find(") : colour \xEF\xBF\xBD[31m red"), std::string::npos) << log;

              // Selects the chat tab on the lower bar and shows its page, as a tab click would.
              w.lowerTabs->selectTab(1);
              showPage(kLowerTabBar, 1);
              w.chatView->control()->SelectAll();
              // Copies the whole chat selection through the copy-chat menu command.
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuCopyChat, 0});
              wxTextDataObject copied;
              ASSERT_TRUE(wxTheClipboard->Open());
              wxTheClipboard->GetData(copied);
              wxTheClipboard->Close();
              // The clipboard holds the replaced text, not the raw bytes.
              EXPECT_EQ(copied.GetText().utf8_string(), "(Global) X: chat \xEF\xBF\xBD end");
              screenshot(*w.frame, "main_window_hostile_text");
              w.lowerTabs->selectTab(0);
              showPage(kLowerTabBar, 0);
              screenshot(*w.frame, "main_window_hostile_log");
              closeMainWindow();
            }),
            0);
}

} // namespace
} // namespace korvane::ui::testing

namespace korvane::ui::testing {
namespace {

// Quitting with the Settings and About windows open: the "GUI" group is written from window 0, the
// Settings window closes without saving, and no exit script runs without the engine.
std::string quitWithSettingsOpen(ProgramRig &rig) {
  // Both windows are opened through their menu commands before window 0 closes with them still
  // open.
  EXPECT_EQ(rig.run([] {
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuSettings, 0});
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuAbout, 0});
              EXPECT_TRUE(window(kSettingsWindow) != nullptr);
              EXPECT_TRUE(window(kAboutWindow) != nullptr);
              closeMainWindow();
            }),
            0);
  // The whole settings file as written at quit.
  return rig.settingsText();
}

// The "GUI" group after the window's first layout at 900 x 600 units: the player columns spread
// over the list's width, column 7 (ShowPlayerID off) kept as read, the splitter where the lower
// panel's least height allows.
constexpr char kGuiGroup[] = "WindowState = 0\r\nSplitter = 394\r\n"
                             "PlayerListColumn0 = 128\r\nPlayerListColumn1 = 128\r\nPlayerListColumn2 = 128\r\n"
                             "PlayerListColumn3 = 128\r\nPlayerListColumn4 = 128\r\nPlayerListColumn5 = 128\r\n"
                             "PlayerListColumn6 = 148\r\n";
// Kept apart from kGuiGroup so each case can put the PlayerListColumn7 line between them or
// earlier. For example, the fresh file writes "PlayerListColumn7 = 95" between the two parts.
constexpr char kGuiGroupTail[] = "BanListColumn0 = 220\r\nBanListColumn1 = 220\r\nBanListColumn2 = 220\r\n"
                                 "MissionListColumn = 650\r\n"
                                 "DataBaseListColumn0 = 130\r\nDataBaseListColumn1 = 130\r\nDataBaseListColumn2 = 130\r\n"
                                 "DataBaseListColumn3 = 130\r\nDataBaseListColumn4 = 130\r\nAutoscroll = 1\r\n";

// A connect from a dialog or "/c", or a reconnect's end, enables window 0 only when no window 1 to
// 8 is open and no reconnect waits.
TEST(MainWindowLock, StaysDisabledUnderAnOpenDialogOrAWaitingReconnect) {
  // A reconnect waits while enableMainWindow(false) stands. Window 0 then stays disabled even
  // after the dialogs close.
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  EXPECT_EQ(rig.run([] {
              wxTopLevelWindow *main = window(kMainWindow);
              session::SessionWindow &sessionWindow = program()->sessionWindow;
              // Opening Quick Connect as window 3 disables window 0.
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuQuickConnect, 0});
              ASSERT_NE(window(kQuickConnectWindow), nullptr);
              EXPECT_FALSE(main->IsEnabled());
              // An enable while window 3 is open leaves window 0 disabled.
              sessionWindow.enableMainWindow(true);
              EXPECT_FALSE(main->IsEnabled()) << "window 3 is still open";
              sessionWindow.closeWindow(kQuickConnectWindow);
              // Closing window 3 leaves nothing blocking, so window 0 is enabled again.
              EXPECT_TRUE(waitUntil([&] { return main->IsEnabled(); }));

              // Marks a waiting reconnect, so closing the next dialog must not enable window 0.
              sessionWindow.enableMainWindow(false);  // a reconnect waits
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuServerManager, 0});
              ASSERT_NE(window(kServerManagerWindow), nullptr);
              // A Close event for the server manager closes it.
              dispatch(UiEvent{EventKind::Close, kServerManagerWindow, kServerManagerWindow, 0});
              EXPECT_TRUE(waitUntil([] { return window(kServerManagerWindow) == nullptr; }));
              EXPECT_FALSE(main->IsEnabled()) << "the reconnect still waits";
              sessionWindow.enableMainWindow(true);
              // Ending the reconnect's wait enables window 0 at once on the GUI thread.
              EXPECT_TRUE(main->IsEnabled());
            }),
            0);
}

TEST(StartUp, WithoutADisplayTheProgramSaysSoAndFails) {
  TempFolder folder;
  // Both display variables are removed and APPDATA points at an empty folder. Standard error goes
  // to a file to be checked.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY APPDATA=" + folder.path() + " " KORVANE_BIN_DIR
                              "/korvane 2>" + folder.file("stderr.txt");
  const int status = std::system(command.c_str());
  // The program must exit normally with a non-zero status, not die from a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(readFile(folder.file("stderr.txt")).find("korvane: cannot open the display"), std::string::npos)
      << readFile(folder.file("stderr.txt"));
}

// Each placeholder item appends its text to the end of its own mask field in the Settings window.
TEST(Settings, PlaceholderItemsAppendToTheirMaskFields) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  EXPECT_EQ(rig.run([] {
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuSettings, 0});
              ASSERT_NE(window(kSettingsWindow), nullptr);
              const struct {
                int menu;
                int field;
                const char *ending;
              } items[] = {{kMenuMaskServerDescription, kSettingsFileMask, "<ServerDescription>"},
                           {kMenuDateYYYY, kSettingsDateMask, "%yyyy"},
                           {kMenuTimeSS, kSettingsTimeMask, "%ss"}};
              for (const auto &item : items) {
                auto *field = gadgetAs<wxTextCtrl>(kSettingsWindow, item.field);
                ASSERT_NE(field, nullptr);
                const wxString before = field->GetValue();
                dispatch(UiEvent{EventKind::Menu, kSettingsWindow, item.menu, 0});
                // The field's old value stays, followed by the item's text.
                EXPECT_EQ(field->GetValue(), before + item.ending) << item.menu;
              }
            }),
            0);
}

TEST(Menus, WebItemsOpenTheProjectsPages) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  std::vector<std::vector<std::string>> opened;
  // Records each command the program would run and reports success without starting anything.
  platform::setLinkSpawner([&opened](const std::vector<std::string> &argv) {
    opened.push_back(argv);
    return true;
  });
  const struct {
    int menu;
    const char *url;
  } items[] = {{kMenuWeb, "https://korvane.org/"},
               {kMenuUserManual, "https://korvane.org/manual/"},
               {kMenuVideos, "https://korvane.org/videos/"},
               {kMenuLicense, "https://korvane.org/manual/license/"},
               {kMenuReleaseNotes, "https://korvane.org/manual/release-notes/"},
               {kMenuFaq, "https://korvane.org/manual/faq/"},
               {kMenuDonate, "https://korvane.org/donate/"},
               {kMenuPrivacy, "https://korvane.org/privacy-policy/"}};
  EXPECT_EQ(rig.run([&] {
              for (const auto &item : items) {
                SCOPED_TRACE(item.menu);
                opened.clear();
                dispatch(UiEvent{EventKind::Menu, kMainWindow, item.menu, 0});
                // Each item opens exactly one page through xdg-open with its address.
                EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", item.url}}));
              }
            }),
            0);
  // Restores the default spawner for later tests.
  platform::setLinkSpawner({});
}

TEST(Quit, WritesTheGuiGroupExactly) {
  struct Case {
    const char *name;
    std::string before;
    std::string after;
  };
  // The written file starts with a UTF-8 byte order mark and an empty line, and writes keys as
  // "key = value".
  const std::string head = "\xEF\xBB\xBF\r\n[General]\r\nAdminName = Tester\r\nCheckForUpdates = 0\r\n\r\n[GUI]\r\n"
                           "WindowX = 20\r\nWindowY = 20\r\nWindowWidth = 900\r\nWindowHeight = 600\r\n";
  // In the second case the file's own PlayerListColumn7 = 123 keeps its place after the comment
  // line, and the Database group follows after an empty line. head.substr(5) drops the 3-byte mark
  // and the 2-byte line end, because that case's comment line comes between them.
  const Case cases[] = {
      {"fresh file", kSettings, head + kGuiGroup + "PlayerListColumn7 = 95\r\n" + kGuiGroupTail},
      {"file with comments",
       std::string("; Korvane's settings\r\n") + kSettings + "; widths below\r\nPlayerListColumn7=123\r\n[Database]\r\nEnable=0\r\n",
       "\xEF\xBB\xBF\r\n; Korvane's settings\r\n" + head.substr(5) + "; widths below\r\nPlayerListColumn7 = 123\r\n" +
           kGuiGroup + kGuiGroupTail + "\r\n[Database]\r\nEnable = 0\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.writeProgramFile("settings.ini", c.before);
    EXPECT_EQ(quitWithSettingsOpen(rig), c.after);
    // The Settings window closed without writing its values.
    EXPECT_FALSE(std::filesystem::exists(rig.program.file("kvspysettings.ini")));
  }
}

} // namespace
} // namespace korvane::ui::testing

namespace korvane::ui::testing {
namespace {

// Records a new player as a players refresh does: stored by the pump's thread, its row posted.
void refreshMeets(const std::string &name) {
  // Runs on its own thread, as the pump's refresh does: the record is stored first, then its row
  // is posted to the GUI.
  std::thread([name] {
    const std::string guid = "guid-" + name;
    // A failed ASSERT here ends only this thread's lambda. The test then fails on the row count.
    ASSERT_TRUE(program()->core->database()->storePlayerRecord(name, guid, "10.0.0.1", "127.0.0.1:2302",
                                                               "2026-12-12T20:15"));
    program()->listsWindow.addDatabaseRow({name, guid, "10.0.0.1", "127.0.0.1:2302", "2026-12-12T20:15"});
  }).join();
}

// Reads column 0 of every database row, top to bottom.
std::vector<std::string> databaseNames(const MainWindow &w) {
  std::vector<std::string> names;
  for (int row = 0; row < w.databaseList->rowCount(); ++row) names.push_back(w.databaseList->cellText(row, 0));
  return names;
}

void searchNames(MainWindow &w, const std::string &text) {
  w.databaseSearchField->SetSelection(1);  // "Name"
  w.databaseSearchText->ChangeValue(wxString::FromUTF8(text));
  // A change event for the search text runs the search.
  dispatch(UiEvent{EventKind::Control, kMainWindow, kDatabaseSearchText, 0});
}

// A search or a player's associations keeps its rows while refreshes meet new players; Reset lists
// every record again, each once, also one whose row was posted before the Reset and shown after it.
TEST(DatabasePage, NewPlayersJoinOnlyTheListOfAllRecords) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", std::string(kSettings) + "[Database]\r\nEnable=1\r\n");
  EXPECT_EQ(rig.run([] {
              MainWindow &w = mainOrFail();
              // The database loads on its own thread, so the test waits until the core has it.
              ASSERT_TRUE(waitUntil([] { return program()->core->database() != nullptr; }));
              refreshMeets("Anna");
              refreshMeets("Bert");
              ASSERT_TRUE(waitUntil([&] { return w.databaseList->rowCount() == 2; }));

              // "ann" matches only "Anna" among the two stored names.
              searchNames(w, "ann");
              EXPECT_EQ(databaseNames(w), std::vector<std::string>{"Anna"});
              refreshMeets("Carl");
              refreshMeets("Annabel");  // matches the search, yet the search is not run again
              // Runs the posted rows. The search result still lists only the record it found.
              settleEvents();
              EXPECT_EQ(databaseNames(w), std::vector<std::string>{"Anna"});

              w.databaseList->selectRow(0);
              // Showing the selected player's associations also keeps its rows while new players
              // arrive.
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuShowAssociations, 0});
              EXPECT_EQ(databaseNames(w), std::vector<std::string>{"Anna"});
              refreshMeets("Dora");
              settleEvents();
              EXPECT_EQ(databaseNames(w), std::vector<std::string>{"Anna"});

              // Posted now, shown after the Reset that already lists the record.
              refreshMeets("Emil");
              // Reset runs while Emil's row is still queued. Emil is already stored, so the Reset
              // lists the record.
              dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuDatabaseReset, 0});
              settleEvents();
              const std::vector<std::string> all = {"Anna", "Bert", "Carl", "Annabel", "Dora", "Emil"};
              // Every record appears once: Emil's queued row is not added a second time after the
              // Reset.
              EXPECT_EQ(databaseNames(w), all);
              refreshMeets("Fritz");
              // After the Reset, new players join the list again: Fritz is appended as the seventh
              // row.
              ASSERT_TRUE(waitUntil([&] { return w.databaseList->rowCount() == 7; }));
              settleEvents();
              EXPECT_EQ(databaseNames(w).back(), "Fritz");
              // Settling once more adds no duplicate row.
              EXPECT_EQ(w.databaseList->rowCount(), 7);
            }),
            0);
}

} // namespace
} // namespace korvane::ui::testing
