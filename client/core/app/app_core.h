// The program's state for one run, without windows: the configuration read at start-up, the saved
// servers, one session with its lists, action queue, players database, Spy hooks and script host,
// the network thread and the update check, and the half of quitting that stops and closes them.
#pragma once

#include "app/guarded_saved_servers.h"
#include "app/stoppable_clock.h"
#include "config/class_config_files.h"
#include "config/saved_servers.h"
#include "config/settings.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "net/update_check.h"
#include "players/players_database.h"
#include "script/script_host.h"
#include "session/session.h"
#include "spy/spy_hooks.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::app {

// How long quitting waits for the workers to end before it leaves them to the process end.
inline constexpr std::chrono::milliseconds kWorkerJoinBound{5000};

inline constexpr char kDatabaseOffLine[] =
    "[The players database could not be opened. It stays off until the next start.]";

// The folders of the run, each ending in '/'.
struct AppPaths {
  std::string programFolder;
  std::string dataFolder;
  // The data folder did not exist and was made now ("favs.dat" is then not read).
  bool dataFolderCreated = false;

  std::string inProgramFolder(const char *name) const { return programFolder + name; }
  std::string favsPath() const;
  std::string databasePath() const;
};

// Makes the program's folder the current directory and the data folder under `appData` exist, and
// removes the temporary files that saves of "settings.ini", "kvspysettings.ini" and "favs.dat"
// left there when an earlier run stopped before finishing them.
AppPaths enterProgramFolder(const std::string &programFolder, const std::string &appData);

// Everything read from the settings files at start-up.
struct AppConfig {
  config::Settings settings;
  config::BanReasonPresets banReasons;
  config::SpySettings spy;
  config::ScriptSettings scripts;
};

// "settings.ini", "advsettings.ini", "kvspysettings.ini" and "kvscriptsettings.ini" beside the program.
AppConfig readAppConfig(const AppPaths &paths);

// The window layer's implementations of the core's window interfaces; they outlive the core.
struct AppWindows {
  session::SessionWindow &session;
  lists::ListsWindow &lists;
  config::SavedServersView &savedServers;
  script::ScriptWindow &script;
};

// Pause before every datagram the session sends (tests shorten it).
inline constexpr std::int64_t kSendPauseMs = 100;

// Lives on the GUI thread from start-up to the end of quitting.
class AppCore {
public:
  // Builds the session and its links; starts nothing. `baseClock` gives the time (the system clock).
  AppCore(AppPaths paths, AppConfig config, AppWindows windows, session::Clock &baseClock,
          std::int64_t sendPauseMs = kSendPauseMs);
  // Stops and joins what still runs.
  ~AppCore();
  AppCore(const AppCore &) = delete;
  AppCore &operator=(const AppCore &) = delete;

  // --- Start-up steps, in this order ---
  // Reads "favs.dat" unless the data folder was just made, and hands the list to the session.
  void loadSavedServers();
  // Creates an empty "db.db" when there is none.
  void createDatabaseFile();
  // When "Database"/"Enable" is on: opens the players database. A failure adds kDatabaseOffLine to
  // the log view and leaves the database off for the run. True when it is on.
  bool openDatabase();
  // The same on a loader thread of its own, so a large file does not hold the GUI thread: then
  // `loaded` runs there with whether it opened and a copy of the records. The pump's stores wait
  // for the load. The GUI thread hands the outcome to databaseLoaded. With the database off nothing
  // happens and `loaded` is not called.
  using DatabaseLoaded = std::function<void(bool opened, std::vector<players::PlayerRecord> records)>;
  void loadDatabaseInBackground(DatabaseLoaded loaded);
  // GUI thread: from now on database() gives the database when it opened.
  void databaseLoaded(bool opened) { m_databaseOn = opened; }
  // Starts the update check when "CheckForUpdates" is 1; onUpdate runs on its thread.
  void startUpdateCheck(std::function<void()> onUpdate);
  void startNetworkThread();

  // --- Quit ---
  // The exit script (with the engine), console input answered "" (`answerConsoleInput`), the
  // workers asked to stop and joined within `bound`, then with the NetworkMutex held the database
  // and the socket closed (nothing is sent), and the scripts' files closed. False when a worker
  // was still busy: the database and the socket are then left to the process end.
  bool shutdown(std::chrono::milliseconds bound, const std::function<void()> &answerConsoleInput);

  // --- State ---
  const AppPaths &paths() const { return m_paths; }
  const AppConfig &config() const { return m_config; }
  const config::Settings &settings() const { return m_config.settings; }
  // The administrator's name; the first-run window sets it.
  const std::string &adminName() const { return m_adminName; }
  void setAdminName(std::string name) { m_adminName = std::move(name); }

  session::Session &session() { return m_session; }
  lists::ServerLists &lists() { return m_lists; }
  lists::ActionQueue &queue() { return m_queue; }
  config::SavedServers &savedServers() { return m_savedServers; }
  // Held by the GUI thread while it changes the saved servers; the session reads them under it.
  std::mutex &savedServersGuard() { return m_savedSource.guard(); }
  // The players database while it is on, else null.
  players::PlayersDatabase *database() { return m_databaseOn ? &m_database : nullptr; }
  script::ScriptHost &scriptHost() { return m_scriptHost; }
  StoppableClock &clock() { return m_clock; }

private:
  bool joinWorkers(std::chrono::steady_clock::time_point deadline);

  AppPaths m_paths;
  AppConfig m_config;
  std::string m_adminName;
  AppWindows m_windows;
  StoppableClock m_clock;
  config::SavedServers m_savedServers;
  GuardedSavedServers m_savedSource;
  players::PlayersDatabase m_database;
  bool m_databaseOn = false;
  // The lists and the queue outlive the session, whose tickets and hooks point at them.
  lists::ServerLists m_lists;
  lists::ActionQueue m_queue;
  session::Session m_session;
  spy::SpyHooks m_spyHooks;
  script::ScriptHost m_scriptHost;

  std::unique_ptr<net::UpdateChecker> m_updateChecker;
  std::mutex m_workerMutex;
  std::condition_variable m_workerEnded;
  bool m_networkEnded = true;  // until the thread starts
  bool m_updateCheckJoined = false;
  std::thread m_updateJoiner;
  std::thread m_databaseLoader;
  std::jthread m_networkThread;
};

} // namespace korvane::app
