// The dialog windows 1 to 6 (Ban Player, About, Quick Connect, Server Manager, Kick Player, Add
// Ban), the Settings window 8 and its trigger editor 9: what start-up, the menu commands and the
// quit sequence call. GUI thread only.
#pragma once

#include "config/class_config_files.h"
#include "config/saved_servers.h"
#include "config/settings.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace korvane::session {
class Session;
}
namespace korvane::lists {
class ActionQueue;
class ServerLists;
} // namespace korvane::lists

namespace korvane::ui::dialogs {

// The player list row that the Kick and Ban Player windows act on.
struct SelectedPlayer {
  std::string name; // column 0
  std::string guid; // column 6
};

// What the windows work on. The pointed-to objects are not owned and must outlive every window.
struct DialogServices {
  session::Session *session = nullptr;
  lists::ServerLists *lists = nullptr;
  lists::ActionQueue *actions = nullptr;
  config::SavedServers *savedServers = nullptr;
  // Held while the Server Manager changes the saved-server list (the session reads the list from
  // the network thread); may be null.
  std::mutex *savedServersGuard = nullptr;

  // The records read at start-up. The Settings window shows them until a save succeeds, then what
  // it saved; the running program keeps its own copies.
  config::Settings settings;
  config::SpySettings spySettings;
  // Ban reason presets of "advsettings.ini".
  config::BanReasonPresets banReasons;

  std::string settingsPath;    // "settings.ini"
  std::string spySettingsPath; // "kvspysettings.ini"
  std::string dataFolder;      // holds "favs.dat" and "db.db"; shown on the Settings window

  // The selected row of the player list, nullopt when none. When unset, the row is read from
  // gadget 11 of window 0.
  std::function<std::optional<SelectedPlayer>()> selectedPlayer;
};

// Takes the services and registers the windows' dispatch rows (control events, close box and
// Escape of windows 1-6, 8, 9; menu 34 in window 3; menus 51-60). Call once before any window opens.
void initDialogs(DialogServices services);

// Menu commands. An open window is raised, never built twice.
void openQuickConnect();  // menu 0; the host list's remembered selection starts at none
void openServerManager(); // menu 1
void openAbout();         // menu 2
void openKickPlayer();    // menu 3: for the selected player row
void openBanPlayer();     // menu 4: for the selected player row
void openAddBan();        // menu 16
void openSettings();      // menu 61
// Menu 34: Return in window 3 connects as its Connect button does.
void quickConnectReturn();
// Menus 51-60: appends the placeholder to the end of its Settings field.
void appendSettingsPlaceholder(int menuNumber);

// The quit sequence: closes every open dialog (the trigger editor first) without enabling window 0.
void closeAllDialogs();
bool isDialogOpen(int window);

// The Settings values the window opens with (those last saved, or the start-up ones).
const config::Settings &settingsShown();
const config::SpySettings &spySettingsShown();
// The first-run window's name: the Settings window shows it from then on, so its OK keeps it.
void rememberAdminName(const std::string &name);

} // namespace korvane::ui::dialogs
