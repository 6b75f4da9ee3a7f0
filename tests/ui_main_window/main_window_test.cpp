// Window 0 as built from the settings: gadgets, kinds, parents, enabled states, shown pages and
// start-up lines; the geometry round trip through "settings.ini"; the menus, popups, toolbars and
// shortcuts against a golden dump.
#include "gui_test_support.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/report_list.h"
#include "main_window/tool_row.h"
#include "resources/web_addresses.h"
#include "tab_bar/tab_bar.h"

#include <wx/animate.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/generic/statbmpg.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane::ui::testing {
namespace {

// The widget classes that the structure test expects, one for each gadget row.
enum class Kind { Panel, ToolRow, Splitter, List, TextView, Choice, TextField, CheckBox, Button, ComboBox, StatusBar,
                  TabBar, Animation, ChatControl, Scrolled, Image };

// Tests a window against a kind with dynamic casts. Some kinds exclude subclasses: a Panel may not
// be a ToolRow or a scrolled window, a TextView must be a read-only LogView, and a TextField may
// not be a LogView. Without these exclusions, one widget could match more than one row's kind.
bool isKind(wxWindow *w, Kind kind) {
  switch (kind) {
  case Kind::Panel: return dynamic_cast<wxPanel *>(w) && !dynamic_cast<ToolRow *>(w) && !dynamic_cast<wxScrolledWindow *>(w);
  case Kind::ToolRow: return dynamic_cast<ToolRow *>(w);
  case Kind::Splitter: return dynamic_cast<MainSplitter *>(w);
  case Kind::List: return dynamic_cast<ReportList *>(w);
  case Kind::TextView: return dynamic_cast<LogView *>(w) && !static_cast<LogView *>(w)->IsEditable();
  case Kind::Choice: return dynamic_cast<wxChoice *>(w);
  case Kind::TextField: return dynamic_cast<wxTextCtrl *>(w) && !dynamic_cast<LogView *>(w);
  case Kind::CheckBox: return dynamic_cast<wxCheckBox *>(w);
  case Kind::Button: return dynamic_cast<wxButton *>(w);
  case Kind::ComboBox: return dynamic_cast<wxBitmapComboBox *>(w);
  case Kind::StatusBar: return dynamic_cast<wxStatusBar *>(w);
  case Kind::TabBar: return dynamic_cast<TabBar *>(w);
  case Kind::Animation: return dynamic_cast<wxAnimationCtrl *>(w);
  case Kind::ChatControl: return dynamic_cast<wxStyledTextCtrl *>(w);
  case Kind::Scrolled: return dynamic_cast<wxScrolledWindow *>(w);
  case Kind::Image: return dynamic_cast<wxGenericStaticBitmap *>(w);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// One expected gadget: its number, its kind and the number of its parent gadget.
struct GadgetRow {
  int number;
  Kind kind;
  int parent; // kMainWindow: the frame itself
};

// The expected widget tree of window 0. Both toolbars sit inside the rebar panel, the list pages
// sit under the upper panel, and the banners sit on the scrolled hosting page.
const GadgetRow kGadgets[] = {
    {kRebar, Kind::Panel, kMainWindow},          {kServersToolbar, Kind::ToolRow, kRebar},
    {kMainToolbar, Kind::ToolRow, kRebar},       {kSplitter, Kind::Splitter, kMainWindow},
    {kUpperPanel, Kind::Panel, kSplitter},       {kLowerPanel, Kind::Panel, kSplitter},
    {kPlayerList, Kind::List, kPlayersPage},     {kBanList, Kind::List, kBansPage},
    {kMissionList, Kind::List, kMissionsPage},   {kDatabaseList, Kind::List, kDatabasePage},
    {kAdminList, Kind::List, kLowerPanel},       {kLogView, Kind::TextView, kLowerPanel},
    {kScriptView, Kind::TextView, kLowerPanel},  {kDatabaseSearchField, Kind::Choice, kDatabasePage},
    {kDatabaseSearchText, Kind::TextField, kDatabasePage}, {kExactMatch, Kind::CheckBox, kDatabasePage},
    {kCommandBox, Kind::ComboBox, kLowerPanel},  {kStatusBar, Kind::StatusBar, kMainWindow},
    {kAutoscroll, Kind::CheckBox, kStatusBar},   {kUpperTabBar, Kind::TabBar, kUpperPanel},
    {kLowerTabBar, Kind::TabBar, kLowerPanel},   {kPlayersPage, Kind::Panel, kUpperPanel},
    {kBansPage, Kind::Panel, kUpperPanel},       {kMissionsPage, Kind::Panel, kUpperPanel},
    {kDatabasePage, Kind::Panel, kUpperPanel},   {kBusyAnimation, Kind::Animation, kUpperPanel},
    {kChatView, Kind::ChatControl, kLowerPanel}, {kLoadBansButton, Kind::Button, kBansPage},
    {kBanSearchField, Kind::Choice, kBansPage},  {kBanSearchText, Kind::TextField, kBansPage},
    {kFindNext, Kind::Button, kBansPage},        {kUpdateBar, Kind::Panel, kMainWindow},
    {kHostingPage, Kind::Scrolled, kLowerPanel}, {kArmaReforgerBanner, Kind::Image, kHostingPage},
    {kDayzBanner, Kind::Image, kHostingPage},    {kArma3Banner, Kind::Image, kHostingPage},
};

// Joins lines with "\n" between them and none at the end, so {"a", "", "b"} becomes "a\n\nb" and
// an empty vector becomes "".
std::string joined(const std::vector<std::string> &lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

struct StructureCase {
  const char *name;
  // Setting values copied into the build; servers is the number of saved servers.
  int showPlayerId, databaseEnable, splitterVertical, enableGrid, networkModule, servers;
  bool scripting;
  // The network line expected in the start-up log after the version line.
  const char *networkLine; // nullptr: none
};

class MainWindowStructure : public MainWindowTest, public ::testing::WithParamInterface<StructureCase> {};

// Builds window 0 for each settings case and checks the widget tree, the list flags, the enabled
// states, the shown pages, the server buttons and the start-up text.
TEST_P(MainWindowStructure, GadgetsStatesPagesAndStartupLines) {
  const StructureCase &c = GetParam();
  Build b;
  b.settings = testSettings();
  b.settings.showPlayerId = c.showPlayerId;
  b.settings.databaseEnable = c.databaseEnable;
  b.settings.splitterVertical = c.splitterVertical;
  b.settings.enableGrid = c.enableGrid;
  b.settings.networkModule = c.networkModule;
  b.servers = c.servers;
  b.scripting = c.scripting;
  std::string scriptViewAtStartScript;
  int startScriptRuns = 0;
  // The start script records how often it runs and what the script view holds at that moment,
  // which shows that the script view's start-up line is already in place when the script runs.
  b.startScript = [&] {
    ++startScriptRuns;
    scriptViewAtStartScript = mainWindow()->scriptView->allText();
  };
  MainWindow &w = build(b);
  wxFrame *frame = w.frame;
  EXPECT_EQ(frame->GetTitle(), "Korvane");

  for (const GadgetRow &row : kGadgets) {
    SCOPED_TRACE("gadget " + std::to_string(row.number));
    wxWindow *g = gadget(kMainWindow, row.number);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(isKind(g, row.kind));
    // A parent of kMainWindow stands for the frame itself rather than a gadget.
    wxWindow *parent = row.parent == kMainWindow ? frame : gadget(kMainWindow, row.parent);
    EXPECT_EQ(g->GetParent(), parent);
  }

  // Lists.
  EXPECT_EQ(w.playerList->GetColumnCount(), c.showPlayerId ? 8 : 7);
  for (ReportList *list : {w.playerList, w.banList, w.missionList, w.databaseList}) {
    EXPECT_EQ(list->HasFlag(wxLC_HRULES), c.enableGrid != 0);
  }
  // The admin list never gets row rules, whatever the grid setting.
  EXPECT_FALSE(w.adminList->HasFlag(wxLC_HRULES));
  // A nonzero splitterVertical expects wxSPLIT_HORIZONTAL and zero expects wxSPLIT_VERTICAL.
  EXPECT_EQ(w.splitter->GetSplitMode(), c.splitterVertical ? wxSPLIT_HORIZONTAL : wxSPLIT_VERTICAL);

  // Enabled states: the database, and everything that needs a connection.
  const bool db = c.databaseEnable != 0;
  EXPECT_EQ(menuItemEnabled(kMenuImportDatabase), db);
  EXPECT_EQ(menuItemEnabled(kMenuExportDatabase), db);
  for (int n : {kDatabaseList, kDatabaseSearchField, kDatabaseSearchText, kExactMatch}) {
    EXPECT_EQ(gadget(kMainWindow, n)->IsEnabled(), db) << n;
  }
  // The upper tab bar stays enabled while everything that needs a connection is off at start.
  EXPECT_TRUE(w.upperTabs->IsEnabled());
  for (int n : {kLoadBansButton, kBanList, kMissionList, kAdminList, kCommandBox, kBanSearchField, kBanSearchText,
                kFindNext}) {
    EXPECT_FALSE(gadget(kMainWindow, n)->IsEnabled()) << n;
  }
  for (int item : {kMenuReassign, kMenuRestart, kMenuShutdown, kMenuSetMaxPing, kMenuRefresh, kMenuAddBan, kMenuLock,
                   kMenuUnlock, kMenuReloadBans, kMenuLoadScripts, kMenuLoadEvents}) {
    EXPECT_FALSE(menuItemEnabled(item)) << item;
  }
  for (int item : {kMenuQuickConnect, kMenuServerManager, kMenuQuit, kMenuRunScript, kMenuSettings, kMenuAbout}) {
    EXPECT_TRUE(menuItemEnabled(item)) << item;
  }

  // Pages: players above, the hosting page below; the update notice hidden.
  EXPECT_EQ(w.upperTabs->selectedTab(), 0);
  // Lower tab 4 is the hosting page.
  EXPECT_EQ(w.lowerTabs->selectedTab(), 4);
  for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(w.upperPage(tab)->IsShown(), tab == 0) << tab;
  for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(w.lowerView(tab)->IsShown(), tab == 4) << tab;
  EXPECT_FALSE(w.updateBar->IsShown());
  EXPECT_FALSE(w.busy->IsShown());
  EXPECT_TRUE(w.busy->GetAnimation().IsOk()); // from the GIF in memory

  // Saved servers: one button each, numbered down from 65535; the band only with servers.
  EXPECT_EQ(w.serversToolbar->IsShown(), c.servers > 0);
  // Stops the test here if the count is wrong, so the loop below never reads past the button list.
  ASSERT_EQ(w.serversToolbar->buttonCount(), static_cast<size_t>(c.servers));
  for (int i = 0; i < c.servers; ++i) {
    // With 3 servers the buttons are numbered kFirstServerButton, kFirstServerButton - 1 and
    // kFirstServerButton - 2, and the server records hold the same numbers.
    EXPECT_EQ(w.serversToolbar->buttons()[i].number, kFirstServerButton - i);
    EXPECT_EQ(w.serversToolbar->buttons()[i].kitText, config::startupButtonText("Server " + std::to_string(i + 1)));
    EXPECT_EQ(m_servers->servers()[i].button, kFirstServerButton - i);
  }

  // Start-up lines.
  std::vector<std::string> log = {"Korvane initialized.", "Korvane (x86)", "Version: 1.2.2.99"};
  // The network line is inserted only when the case gives one; module 2 adds none.
  if (c.networkLine) log.push_back(c.networkLine);
  log.insert(log.end(), {"Korvane:Spy (Version 1.0) initialized.", "",
                         "There is now a new Korvane issue tracker set up on GitHub:", std::string(web::kIssueTracker), "",
                         "To support Korvane, please consider a donation or star it on GitHub:", std::string(web::kProjectPage)});
  EXPECT_EQ(w.logView->allText(), joined(log));
  if (c.scripting) {
    EXPECT_EQ(w.scriptView->allText(), "Korvane:Script initialized.");
    EXPECT_EQ(startScriptRuns, 1);
    EXPECT_EQ(scriptViewAtStartScript, "Korvane:Script initialized.");
  } else {
    EXPECT_EQ(w.scriptView->allText(), "Korvane:Script could not be initialized.");
    EXPECT_EQ(startScriptRuns, 0);
  }
}

// Runs the structure test three times and names each run after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Settings, MainWindowStructure,
    ::testing::Values(
        StructureCase{"defaults", 0, 0, 1, 0, 0, 0, false, "Network module: prenolt.network"},
        StructureCase{"everything_on", 1, 1, 0, config::kGridLinesFlag, 1, 3, true, "Network module: standard"},
        StructureCase{"module_2_no_line", 0, 1, 1, 0, 2, 1, true, nullptr}),
    [](const ::testing::TestParamInfo<StructureCase> &info) { return std::string(info.param.name); });

// Builds with set geometry, saves the live layout to "settings.ini", reads it back, and checks
// that positions, sizes, the splitter and the column widths survive.
TEST_F(MainWindowTest, GeometrySurvivesTheSettingsFile) {
  Build b;
  b.settings = testSettings();
  b.settings.windowX = 40;
  b.settings.windowY = 30;
  b.settings.windowWidth = 900;
  b.settings.windowHeight = 700;
  b.settings.splitter = 333;
  b.settings.banListColumn = {150, 160, 170};
  b.settings.missionListColumn = 444;
  b.settings.dataBaseListColumn = {101, 102, 103, 104, 105};
  // With the "#" column off, slot 7 has no shown column and must come back exactly as it was read.
  b.settings.playerListColumn[7] = 77; // "#" is off: kept as read
  b.settings.autoscroll = 0;
  MainWindow &w = build(b);
  EXPECT_EQ(w.frame->GetPosition(), wxPoint(40, 30));

  const config::GuiLayout layout = guiLayout();
  const std::string path = m_folder.file("settings.ini");
  ASSERT_EQ(config::saveGuiLayout(path, layout), config::Status::Ok);
  const config::Settings back = config::readSettings(path);
  EXPECT_EQ(back.windowState, config::kWindowStateNormal);
  EXPECT_EQ(back.windowX, 40);
  EXPECT_EQ(back.windowY, 30);
  EXPECT_EQ(back.windowWidth, 900);
  EXPECT_EQ(back.windowHeight, 700);
  EXPECT_EQ(back.splitter, 333);
  EXPECT_EQ(back.banListColumn, b.settings.banListColumn);
  EXPECT_EQ(back.missionListColumn, 444);
  EXPECT_EQ(back.dataBaseListColumn, b.settings.dataBaseListColumn);
  EXPECT_EQ(back.playerListColumn[7], 77);
  const std::vector<int> players = w.playerList->columnWidths();
  // The shown player columns come back as the list's actual widths rather than the values from the
  // settings.
  for (size_t col = 0; col < 7; ++col) EXPECT_EQ(back.playerListColumn[col], players[col]) << col;
  EXPECT_EQ(back.autoscroll, 0);
  EXPECT_FALSE(w.autoscroll->GetValue());
}

// A window X of -1 together with a normal Y places the frame at (-1, 50).
TEST_F(MainWindowTest, LoneMinusOneIsARealCoordinate) {
  Build b;
  b.settings = testSettings();
  b.settings.windowX = -1;
  b.settings.windowY = 50;
  MainWindow &w = build(b);
  EXPECT_EQ(w.frame->GetPosition(), wxPoint(-1, 50));
}

TEST_F(MainWindowTest, MenuItemsWithAnImageShowIt) {
  build(Build{testSettings(), 0, false, {}});
  for (const int number : {kMenuServerManager, kMenuQuit, kMenuSettings, kMenuUserManual, kMenuUpdate, kMenuWeb, kMenuAbout}) {
    SCOPED_TRACE(number);
    wxMenuItem *item = menuItem(number);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->GetBitmap().IsOk());
    GtkWidget *image = nullptr;
    // Reads the GTK image property of the menu item; g_object_get returns a new reference, which
    // the unref below releases.
    g_object_get(item->GetMenuItem(), "image", &image, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(image));
    g_object_unref(image);
  }
}

// Writes the menus and then each toolbar as "toolbar N" followed by lines of button number, quoted
// text and an optional " image", and compares the result with the golden file.
TEST_F(MainWindowTest, MenusPopupsToolbarsAndShortcutsMatchTheGoldenDump) {
  Build b;
  b.settings = testSettings();
  b.servers = 2;
  MainWindow &w = build(b);
  std::ostringstream out;
  out << dumpMenus();
  for (ToolRow *row : {w.mainToolbar, w.serversToolbar}) {
    out << "toolbar " << numberOfWxId(row->GetId()) << "\n";
    for (const ToolRow::ButtonInfo &button : row->buttons()) {
      out << "  " << button.number << " \"" << button.kitText << "\"" << (button.hasImage ? " image" : "") << "\n";
    }
  }
  const std::string golden = std::string(KORVANE_TEST_DATA_DIR) + "/main_menus.golden";
  std::ifstream in(golden, std::ios::binary);
  // If the golden file is missing, this reads an empty string and the comparison fails.
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected != out.str()) {
    std::filesystem::create_directories(KORVANE_SCREENSHOT_DIR);
    // On a mismatch, writes the actual dump next to the screenshots so it can be compared with the
    // golden file.
    std::ofstream(std::string(KORVANE_SCREENSHOT_DIR) + "/main_menus.actual", std::ios::binary) << out.str();
  }
  EXPECT_EQ(out.str(), expected) << "actual dump written next to the screenshots";
}

} // namespace
} // namespace korvane::ui::testing
