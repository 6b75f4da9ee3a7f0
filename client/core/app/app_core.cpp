// The program's state for one run, its start-up steps and the core half of quitting.
#include "app/app_core.h"

#include "config/data_folder.h"
#include "config/file_io.h"
#include "platform/thread_start.h"

#include <unistd.h>

namespace korvane::app {

namespace {

// Written in the program folder, not the data folder; sessionSettingsOf builds its full path from
// it.
constexpr char kDebugLogFileName[] = "debug.log";

// Copies the connection, debug, reconnect and auto-refresh fields of the settings into the
// session's own settings. The send pause comes from the caller rather than the settings file, and
// the debug log path is made absolute through the program folder.
session::SessionSettings sessionSettingsOf(const AppPaths &paths, const config::Settings &s, std::int64_t sendPauseMs) {
  session::SessionSettings settings;
  settings.sendPauseMs = sendPauseMs;
  settings.networkModule = s.networkModule;
  settings.debugMode = s.debugMode;
  settings.reConnect = s.reConnect;
  settings.reConnectDelay = s.reConnectDelay;
  settings.autoRefreshEnable = s.autoRefreshEnable;
  settings.autoRefreshTime = s.autoRefreshTime;
  settings.debugLogPath = paths.inProgramFolder(kDebugLogFileName);
  return settings;
}

} // namespace

std::string AppPaths::favsPath() const { return dataFolder + config::kFavsFileName; }
std::string AppPaths::databasePath() const { return dataFolder + config::kDatabaseFileName; }

AppPaths enterProgramFolder(const std::string &programFolder, const std::string &appData) {
  AppPaths paths;
  paths.programFolder = programFolder;
  // Appends '/' when it is missing so inProgramFolder can simply concatenate: "/opt/k" becomes
  // "/opt/k/", and an empty folder becomes "/".
  if (paths.programFolder.empty() || paths.programFolder.back() != '/') paths.programFolder += '/';
  // The settings files are named relative to it, and scripts name their files relative to it.
  (void)::chdir(paths.programFolder.c_str());
  // The data folder is made when absent. The created flag is kept so loadSavedServers later skips
  // reading a file that cannot exist yet.
  const config::DataFolder data = config::ensureDataFolder(appData);
  paths.dataFolder = data.path;
  paths.dataFolderCreated = data.created;
  // A run stopped during a save leaves the new file's temporary beside the old one.
  for (const char *name : {config::kSettingsFileName, config::kSpySettingsFileName}) {
    config::removeLeftoverTemporaries(paths.inProgramFolder(name));
  }
  // The saved servers live in the data folder, so their leftover is removed through favsPath
  // rather than through the program folder.
  config::removeLeftoverTemporaries(paths.favsPath());
  return paths;
}

AppConfig readAppConfig(const AppPaths &paths) {
  AppConfig config;
  config.settings = config::readSettings(paths.inProgramFolder(config::kSettingsFileName));
  config.banReasons = config::readBanReasonPresets(paths.inProgramFolder(config::kAdvSettingsFileName));
  config.spy = config::readSpySettings(paths.inProgramFolder(config::kSpySettingsFileName));
  config.scripts = config::readScriptSettings(paths.inProgramFolder(config::kScriptSettingsFileName));
  return config;
}

// Members are built in their declaration order in the header, so m_config is moved in before
// m_adminName copies its name and before the session settings read it. The log lambda keeps a
// reference to the session window, which the window layer keeps alive past the core.
AppCore::AppCore(AppPaths paths, AppConfig config, AppWindows windows, session::Clock &baseClock,
                 std::int64_t sendPauseMs)
    : m_paths(std::move(paths)),
      m_config(std::move(config)),
      m_adminName(m_config.settings.adminName),
      m_windows(windows),
      m_clock(baseClock),
      m_savedServers(m_paths.favsPath(), windows.savedServers),
      m_savedSource(m_savedServers),
      m_database(m_paths.databasePath()),
      m_lists(windows.lists, lists::ListsSettings{m_config.settings.showPlayerId != 0}, &m_database),
      m_queue(m_session, m_lists),
      m_session(sessionSettingsOf(m_paths, m_config.settings, sendPauseMs), m_clock, windows.session),
      m_spyHooks(m_config.spy, spy::sessionValuesOf(m_session), m_clock,
                 [](const std::string &script, const std::string &line) { script::runScriptFile(script, line); },
                 spy::TriggerCallOptions::fromEnvironment(),
                 [&window = windows.session](std::string_view line) { window.addLogLine(line); }),
      m_scriptHost(script::engineBinding(), windows.script, m_session, m_lists, m_config.scripts) {
  m_session.setSessionLists(&m_lists);
  m_session.setPendingActionSource(&m_queue);
  m_session.setSavedServerSource(&m_savedSource);
  m_session.setMessageHooks(&m_spyHooks);
}

// The loader is joined first because its thread uses m_database and the log window. The clock and
// the update checker are asked to stop before the network thread is joined, and each join is
// skipped when shutdown already did it.
AppCore::~AppCore() {
  if (m_databaseLoader.joinable()) m_databaseLoader.join();
  m_clock.requestStop();
  if (m_updateChecker) m_updateChecker->requestStop();
  if (m_networkThread.joinable()) {
    m_networkThread.request_stop();
    m_networkThread.join();
  }
  if (m_updateJoiner.joinable()) m_updateJoiner.join();
}

void AppCore::loadSavedServers() {
  if (m_paths.dataFolderCreated) return;
  // This is the same mutex the session takes when it reads the saved servers, so a load never
  // overlaps a read.
  std::lock_guard lock(m_savedSource.guard());
  (void)m_savedServers.load();
}

void AppCore::createDatabaseFile() { (void)m_database.createFileIfMissing(); }

bool AppCore::openDatabase() {
  // With the database disabled m_databaseOn keeps its value, so database() stays null.
  if (m_config.settings.databaseEnable == 0) return false;
  m_databaseOn = m_database.open();
  if (!m_databaseOn) m_windows.session.addLogLine(kDatabaseOffLine);
  return m_databaseOn;
}

void AppCore::loadDatabaseInBackground(DatabaseLoaded loaded) {
  // The loader thread stays joinable until shutdown or the destructor joins it, so at most one
  // load runs per core.
  if (m_config.settings.databaseEnable == 0 || m_databaseLoader.joinable()) return;
  m_database.markOpening();
  m_databaseLoader = std::thread([this, loaded = std::move(loaded)] {
    platform::threadStarted();
    const bool opened = m_database.open();
    if (!opened) m_windows.session.addLogLine(kDatabaseOffLine);
    // Records are fetched only after a successful open; a failure hands `loaded` an empty vector.
    // `loaded` runs on the loader thread.
    loaded(opened, opened ? m_database.records() : std::vector<players::PlayerRecord>{});
  });
}

void AppCore::startUpdateCheck(std::function<void()> onUpdate) {
  // Any value other than 1 leaves the check off, and a second call keeps the first checker.
  if (m_config.settings.checkForUpdates != 1 || m_updateChecker) return;
  m_updateChecker = std::make_unique<net::UpdateChecker>(std::move(onUpdate));
}

void AppCore::startNetworkThread() {
  if (m_networkThread.joinable()) return;
  {
    std::lock_guard lock(m_workerMutex);
    // Set under the mutex before the thread exists, so a shutdown that follows waits for this
    // thread instead of seeing the initial true.
    m_networkEnded = false;
  }
  m_networkThread = std::jthread([this](std::stop_token stop) {
    platform::threadStarted();
    // Returns once a stop is requested on the token; only then is m_networkEnded set and the
    // quit's wait woken.
    m_session.networkThread(stop);
    {
      std::lock_guard lock(m_workerMutex);
      m_networkEnded = true;
    }
    m_workerEnded.notify_all();
  });
}

bool AppCore::shutdown(std::chrono::milliseconds bound, const std::function<void()> &answerConsoleInput) {
  if (script::scriptingAvailable()) m_scriptHost.runExitScript();
  if (answerConsoleInput) answerConsoleInput();

  // One deadline covers both waits. With a bound of 5000 ms and a network thread that ends after
  // 3000 ms, the update check has the remaining 2000 ms.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  m_clock.requestStop();
  m_networkThread.request_stop();
  // The joiner is made at most once, so a repeated shutdown does not start a second one.
  if (m_updateChecker && !m_updateJoiner.joinable()) {
    m_updateChecker->requestStop();
    // Joined on a helper, so a check stuck in a name look-up cannot hold the quit past the bound.
    m_updateJoiner = std::thread([this] {
      platform::threadStarted();
      m_updateChecker->join();
      {
        std::lock_guard lock(m_workerMutex);
        m_updateCheckJoined = true;
      }
      m_workerEnded.notify_all();
    });
  }

  bool networkEnded = false;
  bool updateCheckEnded = false;
  {
    std::unique_lock lock(m_workerMutex);
    // wait_until gives the predicate's value at the deadline, so false means the network thread
    // was still running.
    networkEnded = m_workerEnded.wait_until(lock, deadline, [this] { return m_networkEnded; });
    // Without a joiner there is no update check to wait for, and that counts as ended.
    updateCheckEnded = !m_updateJoiner.joinable() ||
                       m_workerEnded.wait_until(lock, deadline, [this] { return m_updateCheckJoined; });
  }
  // The database and the socket are touched only when the network thread has ended, because until
  // then it could still be using them.
  if (networkEnded) {
    if (m_networkThread.joinable()) m_networkThread.join();
    // A load still running ends by itself; the database is closed once it has.
    if (m_databaseLoader.joinable()) m_databaseLoader.join();
    std::lock_guard lock(m_session.networkMutex());
    m_database.close();
    m_session.closeConnection();
  }
  // A joiner that is still blocked stays joinable here and is joined later by the destructor.
  if (updateCheckEnded && m_updateJoiner.joinable()) m_updateJoiner.join();
  m_scriptHost.closeAllFiles();
  return networkEnded && updateCheckEnded;
}

} // namespace korvane::app
