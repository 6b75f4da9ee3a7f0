// The Settings window (8) and the trigger editor (9).
#include "dialog_test_support.h"

#include "config/file_io.h"
#include "layer/program_font.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/fontenum.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <sys/stat.h>

namespace korvane::ui::dialogs::testing {
namespace {

// Text of the box shown after a successful save.
constexpr char kSavedNotice[] =
    "The settings have been saved. For the changes to take effect, Korvane must be restarted.";

class Settings : public DialogTest {
protected:
  // Opens through the menu as a user would; a failed ASSERT here ends only this helper, and the
  // calling test carries on.
  void openSettings() {
    openByMenu(kMenuSettings);
    ASSERT_TRUE(isDialogOpen(kSettingsWindow));
  }
  // Page n is the nth child of the tree's root, reached by walking siblings from the first child,
  // so page numbers follow the tree's order.
  void showPage(int page) {
    auto *tree = dynamic_cast<wxTreeCtrl *>(gadgetOf(kSettingsWindow, kSettingsTree));
    ASSERT_NE(tree, nullptr);
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
    for (int i = 0; i < page; ++i) item = tree->GetNextSibling(item);
    tree->SelectItem(item); // sends the selection event
    // Lets the selection event switch the visible page before a screenshot or a check.
    settle();
  }
  wxListCtrl *triggerList() { return dynamic_cast<wxListCtrl *>(gadgetOf(kSettingsWindow, kSettingsTriggerList)); }
  // Reads a row's five columns: type, pattern, call, sound and script, in the order the expected
  // rows below use.
  std::vector<std::string> triggerRow(long row) {
    std::vector<std::string> columns;
    for (int c = 0; c < 5; ++c) columns.push_back(triggerList()->GetItemText(row, c).utf8_string());
    return columns;
  }
  // Fills the open trigger editor and presses Ok.
  void editTrigger(int type, const std::string &pattern, const std::string &call, const std::string &sound,
                   const std::string &script) {
    // Type index 0 gives Log, as the edited row in the trigger test shows.
    chooseItem(kTriggerWindow, kTriggerType, type);
    setText(kTriggerWindow, kTriggerPattern, pattern);
    setText(kTriggerWindow, kTriggerCall, call);
    setText(kTriggerWindow, kTriggerSound, sound);
    setText(kTriggerWindow, kTriggerScript, script);
    click(kTriggerWindow, kTriggerOk);
  }
  // Compares both files byte for byte with copies read before the test acted.
  void expectFilesUnchanged(const std::string &settings, const std::string &spy) {
    EXPECT_EQ(readFile(m_settingsPath), settings);
    EXPECT_EQ(readFile(m_spyPath), spy);
  }
};

TEST_F(Settings, OutOfRangeValuesAreSavedAsTheControlsShowThem) {
  struct Case {
    const char *autoRefreshTime;
    const char *savedTime;
  };
  // The stored value is brought into the control's range when read: 0 shows and saves as 2, and 99
  // as 60.
  for (const Case &c : {Case{"0", "2"}, Case{"99", "60"}}) {
    SCOPED_TRACE(c.autoRefreshTime);
    // The file has CRLF lines, comment lines, out-of-range values and lacks several keys, so the
    // expected output shows what a save keeps, corrects and adds.
    writeFile(m_settingsPath, std::string("; Korvane settings\r\n[General]\r\nAutoRefreshTime = ") + c.autoRefreshTime +
                                  "\r\nReConnectDelay = 0\r\nNetworkModule = 5\r\nDebugMode = 1\r\n"
                                  "[GUI]\r\n; grid\r\nEnableGrid = 7\r\nWindowWidth = 800\r\n");
    init();
    openSettings();
    EXPECT_EQ(textOf(kSettingsWindow, kSettingsAutoRefreshTime), c.savedTime);
    // A ReConnectDelay of 0 is raised to 2, and NetworkModule 5 matches no entry, so the choice
    // shows empty and is saved as -1.
    EXPECT_EQ(textOf(kSettingsWindow, kSettingsReConnectDelay), "2");
    EXPECT_EQ(textOf(kSettingsWindow, kSettingsNetworkModule), "");
    m_boxes.clear();
    click(kSettingsWindow, kSettingsOk);
    ASSERT_EQ(boxTexts(), std::vector<std::string>{kSavedNotice});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Information);
    EXPECT_FALSE(isDialogOpen(kSettingsWindow));
    EXPECT_TRUE(m_main->IsEnabled());
    // The saved file starts with a three-byte mark and an empty line, keeps the comment lines and
    // existing keys in place with corrected values (EnableGrid 7 becomes 1), appends the missing
    // keys at the end of their section, and adds a [Database] section.
    EXPECT_EQ(readFile(m_settingsPath), std::string("\xEF\xBB\xBF\r\n; Korvane settings\r\n[General]\r\n") +
                                            "AutoRefreshTime = " + c.savedTime +
                                            "\r\n"
                                            "ReConnectDelay = 2\r\n"
                                            "NetworkModule = -1\r\n"
                                            "DebugMode = 1\r\n"
                                            "AutoRefreshEnable = 0\r\n"
                                            "AdminName = \r\n"
                                            "CheckForUpdates = 1\r\n"
                                            "\r\n[GUI]\r\n; grid\r\nEnableGrid = 1\r\nWindowWidth = 800\r\n"
                                            "ShowPlayerID = 0\r\n"
                                            "SplitterVertical = 1\r\n"
                                            "\r\n[Database]\r\nEnable = 0\r\n");
  }
}

TEST_F(Settings, CancelAndTheCloseBoxChangeNoFile) {
  // Snapshots taken before any edit; every edit below, including a removed trigger row, must be
  // dropped whichever way the window closes.
  const std::string settings = readFile(m_settingsPath), spy = readFile(m_spyPath);
  for (bool closeBoxUsed : {false, true}) {
    openSettings();
    setText(kSettingsWindow, kSettingsAdminName, "Someone else");
    setCheck(kSettingsWindow, kSettingsEnableGrid, false);
    selectRow(kSettingsWindow, kSettingsTriggerList, 0);
    click(kSettingsWindow, kSettingsTriggerRemove);
    if (closeBoxUsed)
      closeBox(kSettingsWindow);
    else
      click(kSettingsWindow, kSettingsCancel);
    EXPECT_FALSE(isDialogOpen(kSettingsWindow));
    EXPECT_TRUE(m_main->IsEnabled());
    expectFilesUnchanged(settings, spy);
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Settings, TriggerRowsAddedEditedAndRemovedAreWrittenToTheSpyFile) {
  openSettings();
  // Page 4 is the fifth page in the tree, the trigger page.
  showPage(4);
  EXPECT_EQ(triggerList()->GetItemCount(), 2);
  EXPECT_EQ(triggerRow(0), (std::vector<std::string>{"Chat", "admin|help", "http://example.invalid/?c=<Base64Content>",
                                                     "/sounds/ding.wav", ""}));
  screenshot(*win(kSettingsWindow), "settings_trigger");

  click(kSettingsWindow, kSettingsTriggerAdd);
  ASSERT_TRUE(isDialogOpen(kTriggerWindow));
  EXPECT_EQ(win(kTriggerWindow)->GetTitle(), "Add Trigger");
  EXPECT_FALSE(win(kSettingsWindow)->IsEnabled());
  // Ok stays disabled while the pattern is empty and becomes enabled once the pattern holds text.
  EXPECT_FALSE(enabled(kTriggerWindow, kTriggerOk));
  setText(kTriggerWindow, kTriggerPattern, "kill(ed)?");
  EXPECT_TRUE(enabled(kTriggerWindow, kTriggerOk));
  setText(kTriggerWindow, kTriggerCall, "https://example.invalid/h?<Host>:<Port>");
  screenshot(*win(kTriggerWindow), "trigger_editor_add");
  // Answers are used in order: the sound request gets the first, the script request the second,
  // and the third press, with none left, counts as cancelled.
  m_fileAnswers = {"/sounds/alarm.wav", "/scripts/kill.bs"};
  click(kTriggerWindow, kTriggerSoundButton);
  click(kTriggerWindow, kTriggerScriptButton);
  ASSERT_EQ(m_fileRequests.size(), 2u);
  EXPECT_EQ(m_fileRequests[0].title, "Please choose a sound file...");
  EXPECT_EQ(m_fileRequests[0].filter, "Waveform Audio File Format (*.wav)|*.wav");
  EXPECT_EQ(m_fileRequests[1].title, "Please choose a script file...");
  EXPECT_EQ(m_fileRequests[1].filter, "Korvane Script File (*.bs)|*.bs");
  // A cancelled requester leaves the field.
  click(kTriggerWindow, kTriggerScriptButton);
  EXPECT_EQ(textOf(kTriggerWindow, kTriggerScript), "/scripts/kill.bs");
  click(kTriggerWindow, kTriggerOk);
  EXPECT_FALSE(isDialogOpen(kTriggerWindow));
  EXPECT_TRUE(win(kSettingsWindow)->IsEnabled());
  // The new row is appended as row 2 with type Log, the editor's starting type, since no type was
  // chosen.
  EXPECT_EQ(triggerRow(2), (std::vector<std::string>{"Log", "kill(ed)?", "https://example.invalid/h?<Host>:<Port>",
                                                     "/sounds/alarm.wav", "/scripts/kill.bs"}));

  // Edit the first row; the row chosen at opening is the one changed.
  selectRow(kSettingsWindow, kSettingsTriggerList, 0);
  click(kSettingsWindow, kSettingsTriggerEdit);
  ASSERT_TRUE(isDialogOpen(kTriggerWindow));
  EXPECT_EQ(win(kTriggerWindow)->GetTitle(), "Edit Trigger");
  EXPECT_EQ(textOf(kTriggerWindow, kTriggerType), "Chat");
  EXPECT_EQ(textOf(kTriggerWindow, kTriggerPattern), "admin|help");
  screenshot(*win(kTriggerWindow), "trigger_editor_edit");
  // Clearing the pattern disables Ok again.
  setText(kTriggerWindow, kTriggerPattern, "");
  EXPECT_FALSE(enabled(kTriggerWindow, kTriggerOk));
  // Moving the list selection to row 1 while the editor is open must not change which row is
  // saved; row 0 is still the one replaced.
  selectRow(kSettingsWindow, kSettingsTriggerList, 1);
  editTrigger(0, "admin\r\n|report", "", "", "/scripts/a.bs");
  // The line break typed into the pattern is dropped, leaving "admin|report", and the emptied call
  // and sound are stored empty.
  EXPECT_EQ(triggerRow(0), (std::vector<std::string>{"Log", "admin|report", "", "", "/scripts/a.bs"}));
  EXPECT_EQ(triggerRow(1)[1], "connected");

  selectRow(kSettingsWindow, kSettingsTriggerList, 1);
  // Removing row 1, the "connected" trigger, leaves the edited row and the added one, renumbered
  // trigger0 and trigger1 in the file below.
  click(kSettingsWindow, kSettingsTriggerRemove);
  EXPECT_EQ(triggerList()->GetItemCount(), 2);

  click(kSettingsWindow, kSettingsOk);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedNotice});
  // Each trigger is written in list order as its own numbered class, every value in double quotes,
  // with CRLF line ends after the three-byte mark.
  EXPECT_EQ(readFile(m_spyPath), "\xEF\xBB\xBF"
                                 "class kvSpySettings{\r\n"
                                 "  class Log{\r\n"
                                 "    Enable = \"1\"\r\n"
                                 "    LogPath = \"/tmp/korvane-logs/\"\r\n"
                                 "    FileMask = \"<ServerDescription>_<Type>_<Date>.log\"\r\n"
                                 "    DateMask = \"%yyyy-%mm-%dd\"\r\n"
                                 "    TimeMask = \"[%hh:%ii:%ss] \"\r\n"
                                 "  }\r\n"
                                 "  class Triggers{\r\n"
                                 "    class trigger0{\r\n"
                                 "      Type = \"Log\"\r\n"
                                 "      Pattern = \"admin|report\"\r\n"
                                 "      Call = \"\"\r\n"
                                 "      Sound = \"\"\r\n"
                                 "      Script = \"/scripts/a.bs\"\r\n"
                                 "    }\r\n"
                                 "    class trigger1{\r\n"
                                 "      Type = \"Log\"\r\n"
                                 "      Pattern = \"kill(ed)?\"\r\n"
                                 "      Call = \"https://example.invalid/h?<Host>:<Port>\"\r\n"
                                 "      Sound = \"/sounds/alarm.wav\"\r\n"
                                 "      Script = \"/scripts/kill.bs\"\r\n"
                                 "    }\r\n"
                                 "  }\r\n"
                                 "}\r\n");
}

TEST_F(Settings, EditAndRemoveWithoutASelectedRowDoNothing) {
  openSettings();
  // Row -1 clears the selection, so Edit and Remove have no row to act on.
  selectRow(kSettingsWindow, kSettingsTriggerList, -1);
  click(kSettingsWindow, kSettingsTriggerEdit);
  EXPECT_FALSE(isDialogOpen(kTriggerWindow));
  click(kSettingsWindow, kSettingsTriggerRemove);
  EXPECT_EQ(triggerList()->GetItemCount(), 2);
  click(kSettingsWindow, kSettingsTriggerAdd);
  // Cancelling an add leaves the list as it was and gives the Settings window its input back.
  click(kTriggerWindow, kTriggerCancel);
  EXPECT_EQ(triggerList()->GetItemCount(), 2);
  EXPECT_TRUE(win(kSettingsWindow)->IsEnabled());
}

TEST_F(Settings, PlaceholdersAreAppendedAtTheEndOfTheirField) {
  openSettings();
  showPage(3);
  struct Case {
    int button, popup, item, field;
    std::string expected;
  };
  const Case cases[] = {
      {kSettingsFileMaskButton, kFileMaskPopup, kMenuMaskServerDescription, kSettingsFileMask,
       "<ServerDescription>_<Type>_<Date>.log<ServerDescription>"},
      {kSettingsDateMaskButton, kDateMaskPopup, kMenuDateYY, kSettingsDateMask, "%yyyy-%mm-%dd%yy"},
      {kSettingsTimeMaskButton, kTimeMaskPopup, kMenuTimeSS, kSettingsTimeMask, "[%hh:%ii:%ss] %ss"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    auto *field = dynamic_cast<wxTextCtrl *>(gadgetOf(kSettingsWindow, c.field));
    // With the caret at the start, the expected text shows the placeholder going to the end of the
    // field, not to the caret.
    field->SetInsertionPoint(0);
    m_popups.clear();
    // The popup stub answers with this menu item and records which popup was opened and for which
    // window.
    m_popupAnswer = c.item;
    click(kSettingsWindow, c.button);
    settle();
    ASSERT_EQ(m_popups.size(), 1u);
    EXPECT_EQ(m_popups[0].popup, c.popup);
    EXPECT_EQ(m_popups[0].window, kSettingsWindow);
    EXPECT_EQ(textOf(kSettingsWindow, c.field), c.expected);
  }
  // The menu command (from the program's menu table) appends likewise.
  appendSettingsPlaceholder(kMenuDateDD);
  // kMenuDateDD reaches the date field by itself, adding %dd after the %yy from the loop.
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsDateMask), "%yyyy-%mm-%dd%yy%dd");
  screenshot(*win(kSettingsWindow), "settings_logging");
}

TEST_F(Settings, LogPathRequesterStartsAtThePathChosenLast) {
  openSettings();
  // The first request answers a path without a trailing slash; the second answers empty, which
  // counts as cancelled.
  m_pathAnswers = {"/var/log/korvane", ""};
  click(kSettingsWindow, kSettingsLogPathButton);
  // The chosen path gets a trailing slash.
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsLogPath), "/var/log/korvane/");
  click(kSettingsWindow, kSettingsLogPathButton); // cancelled: the field stays
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsLogPath), "/var/log/korvane/");
  closeBox(kSettingsWindow);
  openSettings();
  // After the window is closed and reopened, the requester starts at the last path chosen, while
  // the very first request started empty.
  click(kSettingsWindow, kSettingsLogPathButton);
  ASSERT_EQ(m_pathRequests.size(), 3u);
  EXPECT_EQ(m_pathRequests[0].title, "Choose a path for log files...");
  EXPECT_EQ(m_pathRequests[0].startPath, "");
  EXPECT_EQ(m_pathRequests[1].startPath, "/var/log/korvane/");
  EXPECT_EQ(m_pathRequests[2].startPath, "/var/log/korvane/");
}

TEST_F(Settings, ReopeningAfterASaveShowsWhatWasSaved) {
  openSettings();
  setText(kSettingsWindow, kSettingsAdminName, "New Boss");
  setCheck(kSettingsWindow, kSettingsShowPlayerId, true);
  chooseOption(kSettingsWindow, kSettingsHorizontalView);
  click(kSettingsWindow, kSettingsTriggerAdd);
  // Adds a third trigger with type index 1 and the pattern vote.
  editTrigger(1, "vote", "", "", "");
  click(kSettingsWindow, kSettingsOk);
  ASSERT_FALSE(isDialogOpen(kSettingsWindow));

  openSettings();
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsAdminName), "New Boss");
  EXPECT_TRUE(dynamic_cast<wxCheckBox *>(gadgetOf(kSettingsWindow, kSettingsShowPlayerId))->GetValue());
  EXPECT_TRUE(dynamic_cast<wxRadioButton *>(gadgetOf(kSettingsWindow, kSettingsHorizontalView))->GetValue());
  EXPECT_EQ(triggerList()->GetItemCount(), 3);
  // A second OK keeps the first save's trigger.
  click(kSettingsWindow, kSettingsOk);
  EXPECT_NE(readFile(m_spyPath).find("Pattern = \"vote\""), std::string::npos);
  // Read back directly from the settings file, the new name is there.
  EXPECT_EQ(config::readSettings(m_settingsPath).adminName, "New Boss");
}

TEST_F(Settings, AFileThatCannotBeWrittenKeepsTheWindowAndItsEdits) {
  const std::string settings = readFile(m_settingsPath), spy = readFile(m_spyPath);
  openSettings();
  setText(kSettingsWindow, kSettingsAdminName, "Edited");
  click(kSettingsWindow, kSettingsTriggerAdd);
  editTrigger(0, "x", "", "", "");

  // Read-only for the first save, which must show a warning and keep the window; write permission
  // is restored at once so that the later steps and cleanup can write the file.
  ASSERT_EQ(::chmod(m_settingsPath.c_str(), 0444), 0);
  click(kSettingsWindow, kSettingsOk);
  ASSERT_EQ(::chmod(m_settingsPath.c_str(), 0644), 0);
  // A write that fails part-way, as on a full disk: the first, then the second file.
  for (int k : {1, 2}) {
    // k = 1 makes the first file write fail, k = 2 the second; 0 turns the failure off again so
    // later saves work.
    config::failNthWriteForTests(k);
    click(kSettingsWindow, kSettingsOk);
    config::failNthWriteForTests(0);
  }
  // Three failed saves give three identical warnings.
  EXPECT_EQ(boxTexts(), std::vector<std::string>(3, "Could not save settings!"));
  for (const MessageBoxRequest &box : m_boxes) {
    EXPECT_EQ(box.title, "Korvane");
    EXPECT_EQ(box.icon, MessageIcon::Warning);
  }
  EXPECT_TRUE(isDialogOpen(kSettingsWindow));
  // The main window stays disabled because Settings is still open over it.
  EXPECT_FALSE(m_main->IsEnabled());
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsAdminName), "Edited");
  EXPECT_EQ(triggerList()->GetItemCount(), 3);
  // A failed save, even one cut off after the first file, leaves both files as they were.
  expectFilesUnchanged(settings, spy);
}

TEST_F(Settings, ValuesTheFilesCannotHoldAreRefusedNamingTheField) {
  const std::string settings = readFile(m_settingsPath), spy = readFile(m_spyPath);
  struct Case {
    int field;
    std::string text;
    const char *box;
  };
  const Case cases[] = {
      {kSettingsAdminName, "Boss\r\nDebugMode = 1", "The field \"Administrator Name\" must not contain a line break!"},
      {kSettingsFileMask, "a\"b", "The field \"File Pattern\" must not contain a double quote!"},
      {kSettingsLogPath, "/x\"", "The field \"Path\" must not contain a double quote!"},
      {kSettingsTimeMask, "%hh\n", "The field \"Time Pattern\" must not contain a line break!"},
  };
  openSettings();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    // Each bad value is put back after its case, so every press is refused only for the field
    // under test.
    const std::string old = textOf(kSettingsWindow, c.field);
    m_boxes.clear();
    // A line break in the name would start a new line in the file that reads as a key of its own,
    // as the first case's text shows.
    setText(kSettingsWindow, c.field, c.text);
    click(kSettingsWindow, kSettingsOk);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(isDialogOpen(kSettingsWindow));
    setText(kSettingsWindow, c.field, old);
  }
  expectFilesUnchanged(settings, spy);
}

TEST_F(Settings, TriggerEditorRefusesWhatCannotWork) {
  openSettings();
  struct Case {
    const char *pattern;
    const char *call;
    const char *box;
  };
  const Case cases[] = {
      {"(", "", "The pattern is not a valid regular expression: missing closing parenthesis (at offset 1)"},
      {"ok", "file:///x", "The Call URL must begin with http:// or https://!"},
      {"say \"hi\"", "", "The field \"Pattern\" must not contain a double quote!"},
  };
  click(kSettingsWindow, kSettingsTriggerAdd);
  // The same editor stays open across the cases, since each refused Ok leaves it open for the next
  // fill.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    m_boxes.clear();
    editTrigger(0, c.pattern, c.call, "", "");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(isDialogOpen(kTriggerWindow));
  }
  click(kTriggerWindow, kTriggerCancel);
  // None of the refused entries reached the list.
  EXPECT_EQ(triggerList()->GetItemCount(), 2);
}

TEST_F(Settings, EveryPageShowsItsValues) {
  openSettings();
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsAdminName), "Boss");
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsNetworkModule), "standard");
  EXPECT_EQ(textOf(kSettingsWindow, kSettingsAutoRefreshTime), "30");
  EXPECT_TRUE(dynamic_cast<wxCheckBox *>(gadgetOf(kSettingsWindow, kSettingsEnableGrid))->GetValue());
  const char *names[] = {"settings_general", "settings_connection", "settings_appearance", "settings_logging",
                         "settings_trigger"};
  // Walks all five pages in tree order and takes a screenshot of each.
  for (int page = 0; page < 5; ++page) {
    showPage(page);
    screenshot(*win(kSettingsWindow), names[page]);
  }
}

TEST_F(Settings, PageTitlesAreInTheProgramsTitleFont) {
  openSettings();
  auto *book = dynamic_cast<wxBookCtrlBase *>(gadgetOf(kSettingsWindow, kSettingsPanel));
  ASSERT_NE(book, nullptr);
  // The font the page titles are compared with; its face must be installed and its size 14 points.
  const wxFont font0 = programFont0();
  // An installed face: a missing one would be drawn in whatever the toolkit falls back to.
  EXPECT_TRUE(wxFontEnumerator::IsValidFacename(font0.GetFaceName())) << font0.GetFaceName();
  EXPECT_EQ(font0.GetPointSize(), 14);
  // Every page of the book control is checked, however many there are.
  for (std::size_t page = 0; page < book->GetPageCount(); ++page) {
    SCOPED_TRACE(page);
    const wxWindowList &children = book->GetPage(page)->GetChildren();
    ASSERT_FALSE(children.empty());
    const wxFont title = children.front()->GetFont();  // the title is the page's first child
    EXPECT_EQ(title.GetFaceName(), font0.GetFaceName());
    EXPECT_EQ(title.GetPointSize(), font0.GetPointSize());
  }
}

} // namespace
} // namespace korvane::ui::dialogs::testing
