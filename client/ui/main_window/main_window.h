// Window 0: the main window with its menus, toolbars, lists, views, tab bars, splitter, status bar
// and tray icon. Built once; its gadgets are reached by number (window_registry.h) or through the
// MainWindow object below. GUI thread only.
#pragma once

#include "config/saved_servers.h"
#include "config/settings.h"
#include "main_window/chat_view.h"
#include "main_window/main_layout.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxAnimationCtrl;
class wxBitmapComboBox;
class wxCheckBox;
class wxChoice;
class wxScrolledWindow;
class wxStatusBar;
class wxNotificationMessage;
class wxTaskBarIcon;

namespace korvane::ui {

class LogView;
class MainSplitter;
class ReportList;
class TabBar;
class ToolRow;

struct MainWindowSetup {
  config::Settings settings;
  // The saved servers; their toolbar buttons are made through the window's SavedServersView
  // (WxSavedServersView), so that object must exist before the window is built. May be null.
  config::SavedServers *savedServers = nullptr;
  // Whether the script engine is loaded and initialised.
  bool scriptingAvailable = false;
  // Runs the start script; called right after "Korvane:Script initialized." when scripting is
  // available.
  std::function<void()> runStartScript;
};

// Every gadget of window 0 and the state that goes with them. Lives as long as the frame.
struct MainWindow {
  wxFrame *frame = nullptr;
  config::Settings settings;

  wxWindow *rebar = nullptr; // 5
  ToolRow *mainToolbar = nullptr;    // 9
  ToolRow *serversToolbar = nullptr; // 7
  wxWindow *updateBar = nullptr;     // 149; null once removed
  MainSplitter *splitter = nullptr;  // 14
  wxWindow *upperPanel = nullptr;    // 10
  wxWindow *lowerPanel = nullptr;    // 13
  TabBar *upperTabs = nullptr;       // 87
  TabBar *lowerTabs = nullptr;       // 94
  wxAnimationCtrl *busy = nullptr;   // 92
  wxWindow *pages[4] = {};           // 88 to 91
  ReportList *playerList = nullptr;  // 11
  ReportList *banList = nullptr;     // 12
  ReportList *missionList = nullptr; // 79
  ReportList *databaseList = nullptr; // 73
  ReportList *adminList = nullptr;   // 100
  wxWindow *loadButton = nullptr;    // 97
  wxChoice *banSearchField = nullptr; // 104
  wxTextCtrl *banSearchText = nullptr; // 105
  wxWindow *findNext = nullptr;      // 106
  wxChoice *databaseSearchField = nullptr; // 75
  wxTextCtrl *databaseSearchText = nullptr; // 76
  wxCheckBox *exactMatch = nullptr;  // 77
  LogView *logView = nullptr;        // 15
  LogView *scriptView = nullptr;     // 101
  std::unique_ptr<ChatView> chatView; // 95; null when it could not be made
  wxScrolledWindow *hostingPage = nullptr; // 150
  wxBitmapComboBox *commandBox = nullptr;  // 81
  wxStatusBar *statusBar = nullptr;  // 82
  wxCheckBox *autoscroll = nullptr;  // 99
  std::unique_ptr<wxTaskBarIcon> trayIcon; // 93, only where the desktop has a tray
  std::unique_ptr<wxNotificationMessage> balloon; // the last tray balloon

  // The views of the lower tab bar's tabs 0 to 4, and the pages of the upper one's.
  wxWindow *lowerView(int tab) const;
  wxWindow *upperPage(int tab) const { return tab >= 0 && tab < 4 ? pages[tab] : nullptr; }

  WindowGeometry geometry;         // last normal-state geometry, for the settings file
  int lastRebarHeight = 0;         // re-layout check
  int lastUpperPanelSize = 0;      // width + height of panel 10
  bool splitterPlaced = false;     // the Splitter setting is applied at the first real size
  bool built = false;              // every gadget exists: layout may run
  std::function<void(const std::string &)> onLogLink; // a clicked link in the log view
};

// Builds window 0 (registered as window 0), shows it and writes the start-up lines. Returns null
// when the frame cannot be made.
MainWindow *buildMainWindow(const MainWindowSetup &setup);
// Window 0 while it is open, else null.
MainWindow *mainWindow();

// Places everything inside window 0 for its current size.
void layoutMainWindow();
// The event loop's own steps: keep the normal-state geometry (every event), and tell whether the
// rebar's height or the upper panel's size changed since the last layout.
void trackMainWindowGeometry(MainWindow &w);
bool mainWindowNeedsLayout(const MainWindow &w);
// The window's layout for the settings file's "GUI" group.
config::GuiLayout guiLayout();

// Registers the layer's rows and observers of window 0: size -> layout, the tab bars, the update
// notice and its bar, the geometry tracker and the re-layout check. buildMainWindow calls it.
void registerMainWindowLayerRows();

// Shows the update notice bar (event 65536); nothing once it was removed.
void showUpdateBar();
// Removes the update notice bar for good.
void removeUpdateBar();

// Shows the page of a tab bar's tab (kUpperTabBar: 88 to 91, kLowerTabBar: 15, 95, 100, 101,
// 150) and hides the others; the bar's selection is left alone.
void showPage(int tabBar, int index);
// Called when a tab bar's selection changed, before its page is shown (the start-up area queues
// the missions and admins requests here).
void setPageSwitchHook(std::function<void(int tabBar, int index)> hook);

// The start-up lines of the log and script views; `runStartScript` when scripting is available.
void writeStartupLines(MainWindow &w, bool scriptingAvailable, const std::function<void()> &runStartScript);

} // namespace korvane::ui
