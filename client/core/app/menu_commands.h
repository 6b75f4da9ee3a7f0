// The menu commands: every number of the menu bar, the popup menus, the toolbars and the keyboard
// shortcuts (0 to 67, and the saved-server buttons), and the database search of the database page.
#pragma once

#include "app/app_ui.h"
#include "config/saved_servers.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "net/ip_location.h"
#include "players/players_database.h"
#include "session/session.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::app {

// The program's web addresses; `home` and `documentation` end in '/', as paths are appended.
struct WebAddresses {
  std::string home;
  std::string documentation;
  std::string videos;
  std::string donation;
};

// The database import and export texts, all shown in boxes titled "Korvane" without an icon.
inline constexpr char kImportFailed[] = "Could not import database!";
inline constexpr char kImportDone[] = "Database was imported successfully!";
inline constexpr char kExportFailed[] = "Could not export database!";
inline constexpr char kExportDone[] = "Database was exported successfully!";

// What the commands reach beyond the session, the queue and the windows.
struct MenuEnvironment {
  // The saved servers in list order with their button numbers (the GUI thread's list).
  std::function<const std::vector<config::SavedServer> &()> savedServers;
  // Null while the players database is off for the run.
  players::PlayersDatabase *database = nullptr;
  // The administrator's name as it is now (the first-run window may set it).
  std::function<std::string()> adminName;
  // Runs a script file with an argument on this thread; empty without the script engine.
  std::function<void(const std::string &path, const std::string &argument)> runScript;
  WebAddresses web;
  // The updater program beside the executable, and how a program is started (argv, no shell).
  std::string updaterPath;
  std::function<void(const std::string &program)> startProgram;
  net::IpLocationConfig location = net::IpLocationConfig::fromEnvironment();
};

// Every command runs on the GUI thread.
class MenuCommands {
public:
  MenuCommands(session::Session &session, lists::ServerLists &lists, lists::ActionQueue &queue, AppUi &ui,
               SelectedRows &rows, MenuEnvironment environment);

  // A menu event: a saved-server button with this number connects first, then the number's own
  // command runs. Numbers without a command do nothing.
  void run(int number);

  // The players database once it is open; null while it is off.
  void setDatabase(players::PlayersDatabase *database) { m_env.database = database; }

  // The database page's search (its "Search for" list index, its text, "Exact match"). Index 0
  // names no column: nothing happens.
  void searchDatabase(int searchForIndex, const std::string &text, bool exact);

  // The "Run..." requester and the database requesters, as the commands show them.
  static FileRequesterRequest runScriptRequest();
  static FileRequesterRequest importRequest();
  static FileRequesterRequest exportRequest();

private:
  void connectSavedServerButton(int number);
  void returnKey();
  void commandBox();
  void queueIf(std::optional<lists::PendingAction> action);
  void openForPlayer(void (AppUi::*open)());
  void copyColumn(int listView, std::size_t index);
  void copyDatabaseRow(int what);
  void showAssociations();
  void showAllRecords();
  void importDatabase();
  void exportDatabase();
  void sendPlayerMessage();
  void showLocation(int listView, std::size_t ipColumn, std::optional<std::size_t> titleColumn);
  void runScriptFromRequester();
  void startUpdater();
  void openWeb(const std::string &url);

  session::Session &m_session;
  lists::ServerLists &m_lists;
  lists::ActionQueue &m_queue;
  AppUi &m_ui;
  SelectedRows &m_rows;
  MenuEnvironment m_env;
};

} // namespace korvane::app
