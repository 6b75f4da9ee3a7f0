// The menu commands.
#include "app/menu_commands.h"

#include "app/app_text.h"
#include "lists/player_commands.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

using lists::ActionCode;

// Title of the import and export result boxes; it is file-local, and only the database commands
// below use it.
constexpr char kBoxTitle[] = "Korvane";

// Menu numbers (menu bar, popups, toolbars, shortcuts).
enum Menu : int {
  kQuickConnect = 0,
  kServerManager = 1,
  kAbout = 2,
  kKick = 3,
  kBan = 4,
  kRemoveBan = 6,
  kQuit = 8,
  kReassign = 9,
  kRestart = 10,
  kShutdown = 11,
  kSetMaxPing = 12,
  kRefresh = 13,
  kLock = 14,
  kUnlock = 15,
  kAddBan = 16,
  kReloadBans = 17,
  // 18 and 22 bound a range that run's default branch handles: numbers 18 to 22 become
  // copyDatabaseRow(0 to 4), so 20 gives what = 2.
  kDatabaseCopyAll = 18,
  kDatabaseCopyServer = 22,
  kShowAssociations = 23,
  kDatabaseReset = 24,
  kWeb = 25,
  kImport = 27,
  kExport = 28,
  kPlayerCopyAll = 29,
  kPlayerCopyName = 30,
  kPlayerCopyGuid = 31,
  kPlayerCopyIp = 32,
  kLoadMission = 33,
  kQuickConnectReturn = 34,
  kReturn = 35,
  kSendMessage = 36,
  kLoadScripts = 37,
  kCopyLog = 38,
  kLoadEvents = 39,
  kPlayerLocation = 40,
  kCopyChat = 41,
  kDatabaseLocation = 42,
  kCopyBan = 43,
  kCopyAdmin = 44,
  kAdminLocation = 45,
  kRunScript = 46,
  kFirstRunReturn = 47,
  kUserManual = 48,
  kVideos = 49,
  kLicense = 50,
  // 51 to 60 form a range that run's default branch passes unchanged to appendSettingsPlaceholder,
  // so 55 arrives as 55.
  kFirstPlaceholder = 51,
  kLastPlaceholder = 60,
  kSettings = 61,
  kReleaseNotes = 63,
  kFaq = 64,
  kDonate = 65,
  kUpdate = 66,
  kPrivacy = 67,
};

// Player list columns.
constexpr std::size_t kPlayerName = 0;
// Column numbers index the string vector of a selected row; only these player columns are read in
// this file.
constexpr std::size_t kPlayerIp = 5;
constexpr std::size_t kPlayerGuid = 6;
// Database list columns.
constexpr std::size_t kRecordName = 0;
constexpr std::size_t kRecordGuid = 1;
constexpr std::size_t kRecordIp = 2;
// Admins list columns.
constexpr std::size_t kAdminIp = 0;
constexpr std::size_t kAdminPort = 1;

// An empty path fails before any system call. A directory fails S_ISREG even with execute
// permission, and X_OK is checked only after the file is known to exist and be regular.
bool isExecutableFile(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

// Only references to the session, lists, queue, UI and selection are kept, so those objects must
// outlive the commands. The environment is moved in and owned.
MenuCommands::MenuCommands(session::Session &session, lists::ServerLists &lists, lists::ActionQueue &queue,
                           AppUi &ui, SelectedRows &rows, MenuEnvironment environment)
    : m_session(session), m_lists(lists), m_queue(queue), m_ui(ui), m_rows(rows), m_env(std::move(environment)) {}

// The filter pairs a description with its patterns using '|', and ';' joins several patterns, so
// .bs and .bat files both show under the first entry.
FileRequesterRequest MenuCommands::runScriptRequest() {
  return {RequesterMode::Open, "Run script...", "Scripts/",
          "Korvane Script File (*.bs)|*.bs;*.bat|All Files (*.*)|*.*"};
}

FileRequesterRequest MenuCommands::importRequest() {
  return {RequesterMode::Open, "Import Database...", "", "DB File (*.db)|*.db"};
}

FileRequesterRequest MenuCommands::exportRequest() {
  return {RequesterMode::Save, "Export Database...", "", "DB File (*.db)|*.db"};
}

// The saved-server button check runs before the switch for every number, so a number that is both
// a button and a command connects and then runs its command.
void MenuCommands::run(int number) {
  connectSavedServerButton(number);
  switch (number) {
  case kQuickConnect: m_ui.openQuickConnect(); break;
  case kServerManager: m_ui.openServerManager(); break;
  case kAbout: m_ui.openAbout(); break;
  case kKick: openForPlayer(&AppUi::openKickPlayer); break;
  case kBan: openForPlayer(&AppUi::openBanPlayer); break;
  case kRemoveBan:
    // The ban is named by column 0 of the selected ban row. A nullopt from removeBanAction queues
    // nothing.
    if (auto row = m_rows.selectedRow(kBanListView)) queueIf(lists::removeBanAction(m_lists.models(), column(*row, 0)));
    break;
  case kQuit: m_ui.requestQuit(); break;
  case kReassign: m_queue.queue(ActionCode::Reassign); break;
  case kRestart: m_queue.queue(ActionCode::Restart); break;
  case kShutdown: m_queue.queue(ActionCode::Shutdown); break;
  case kSetMaxPing: queueIf(lists::askMaxPingAction(m_lists.window())); break;
  case kRefresh: m_queue.queue(ActionCode::RequestPlayers); break;
  case kLock: m_queue.queue(ActionCode::Lock); break;
  case kUnlock: m_queue.queue(ActionCode::Unlock); break;
  case kAddBan: m_ui.openAddBan(); break;
  case kReloadBans: m_queue.queue(ActionCode::LoadBans); break;
  case kShowAssociations: showAssociations(); break;
  case kDatabaseReset: showAllRecords(); break;
  case kWeb: openWeb(m_env.web.home); break;
  case kImport: importDatabase(); break;
  case kExport: exportDatabase(); break;
  case kPlayerCopyAll:
    if (auto row = m_rows.selectedRow(kPlayerListView)) m_ui.setClipboardText(playerRowText(*row));
    break;
  case kPlayerCopyName: copyColumn(kPlayerListView, kPlayerName); break;
  case kPlayerCopyGuid: copyColumn(kPlayerListView, kPlayerGuid); break;
  case kPlayerCopyIp: copyColumn(kPlayerListView, kPlayerIp); break;
  case kLoadMission:
    if (auto row = m_rows.selectedRow(kMissionListView)) queueIf(lists::loadMissionAction(column(*row, 0)));
    break;
  case kQuickConnectReturn: m_ui.quickConnectReturn(); break;
  case kReturn: returnKey(); break;
  case kSendMessage: sendPlayerMessage(); break;
  case kLoadScripts: m_queue.queue(ActionCode::LoadScripts); break;
  case kCopyLog: m_ui.copyLogSelection(); break;
  case kLoadEvents: m_queue.queue(ActionCode::LoadEvents); break;
  case kPlayerLocation: showLocation(kPlayerListView, kPlayerIp, kPlayerName); break;
  case kCopyChat: m_ui.copyChatSelection(); break;
  case kDatabaseLocation: showLocation(kDatabaseView, kRecordIp, kRecordName); break;
  case kCopyBan: copyColumn(kBanListView, 0); break;
  case kCopyAdmin:
    if (auto row = m_rows.selectedRow(kAdminListView)) {
      m_ui.setClipboardText(column(*row, kAdminIp) + ":" + column(*row, kAdminPort));
    }
    break;
  case kAdminLocation: showLocation(kAdminListView, kAdminIp, std::nullopt); break;
  case kRunScript: runScriptFromRequester(); break;
  case kFirstRunReturn: m_ui.firstRunReturn(); break;
  case kUserManual: openWeb(m_env.web.documentation); break;
  case kVideos: openWeb(m_env.web.videos); break;
  case kLicense: openWeb(m_env.web.documentation + "license/"); break;
  case kSettings: m_ui.openSettings(); break;
  case kReleaseNotes: openWeb(m_env.web.documentation + "release-notes/"); break;
  case kFaq: openWeb(m_env.web.documentation + "faq/"); break;
  case kDonate: openWeb(m_env.web.donation); break;
  case kUpdate: startUpdater(); break;
  case kPrivacy: openWeb(m_env.web.home + "privacy-policy/"); break;
  default:
    // Example: 21 is neither a case nor a placeholder, so it copies with what = 3. Numbers outside
    // both ranges fall through and do nothing.
    if (number >= kDatabaseCopyAll && number <= kDatabaseCopyServer) {
      copyDatabaseRow(number - kDatabaseCopyAll);
    } else if (number >= kFirstPlaceholder && number <= kLastPlaceholder) {
      m_ui.appendSettingsPlaceholder(number);
    }
    break;
  }
}

// A saved server's toolbar button: the first server with that button number connects, also while
// another session is open (connectServer ends that one first).
void MenuCommands::connectSavedServerButton(int number) {
  // Without a savedServers source, no number acts as a button.
  if (!m_env.savedServers) return;
  for (const config::SavedServer &server : m_env.savedServers()) {
    if (server.button != number) continue;
    // The current server must be set before connectServer, which connects to whatever server is
    // current.
    m_session.setCurrentServer({server.host, server.port, server.password});
    m_session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    return;
  }
}

// Return in window 0 acts by the focused gadget: the ban search finds, the command box sends.
void MenuCommands::returnKey() {
  // Return in any other control is ignored.
  const int focused = m_ui.focusedControl();
  if (focused == kBanSearchText) {
    m_ui.findInBanList();
  } else if (focused == kCommandBox) {
    commandBox();
  }
}

void MenuCommands::commandBox() {
  const std::vector<std::string> history = m_ui.commandBoxHistory();
  const std::string admin = m_env.adminName ? m_env.adminName() : std::string();
  // interpretCommandBox only decides. The outcome's effects are then applied in a fixed order: the
  // log is cleared before an action is queued, and the new history entry is added before the box
  // is emptied.
  const CommandBoxOutcome outcome = interpretCommandBox(m_ui.commandBoxText(), history, admin);
  if (outcome.clearLog) m_ui.clearLogView();
  if (outcome.action) m_queue.queue(*outcome.action);
  // A script path from the box runs with an empty argument, and only when the script engine
  // supplied runScript.
  if (outcome.scriptPath && m_env.runScript) m_env.runScript(*outcome.scriptPath, "");
  if (outcome.newEntry) m_ui.addCommandBoxEntry(*outcome.newEntry);
  if (outcome.emptyBox) m_ui.emptyCommandBox();
}

void MenuCommands::queueIf(std::optional<lists::PendingAction> action) {
  if (action) m_queue.queue(std::move(*action));
}

// Kick and Ban act on the selected player; without one (a refill may have cleared it) nothing opens.
void MenuCommands::openForPlayer(void (AppUi::*open)()) {
  // Calls the given AppUi member through the pointer-to-member only while a player row is
  // selected, so the dialog never opens with no target.
  if (m_rows.selectedRow(kPlayerListView)) (m_ui.*open)();
}

void MenuCommands::copyColumn(int listView, std::size_t index) {
  if (auto row = m_rows.selectedRow(listView)) m_ui.setClipboardText(column(*row, index));
}

// 18 to 22: the whole record, its name, GUID, IP or server.
void MenuCommands::copyDatabaseRow(int what) {
  // copyPlayerRecord picks the whole record or a single field by `what` (0 to 4). With no database
  // row selected, nothing reaches the clipboard.
  if (auto row = m_rows.selectedRow(kDatabaseView)) m_ui.setClipboardText(players::copyPlayerRecord(*row, what));
}

void MenuCommands::showAssociations() {
  if (!m_env.database) return;
  if (auto row = m_rows.selectedRow(kDatabaseView)) {
    // Associations are looked up by the selected record's GUID column. The result replaces the
    // rows shown on the database page.
    m_ui.setDatabaseRows(m_env.database->playerAssociations(column(*row, kRecordGuid)));
  }
}

void MenuCommands::showAllRecords() {
  if (m_env.database) m_ui.setDatabaseRows(m_env.database->showAllPlayerRecords());
}

void MenuCommands::searchDatabase(int searchForIndex, const std::string &text, bool exact) {
  // The list index is one-based with 0 meaning no column. For example, index 1 searches
  // RecordColumn 0, and anything past kRecordColumns is ignored with no search.
  constexpr int kColumns = static_cast<int>(players::kRecordColumns);
  if (!m_env.database || searchForIndex < 1 || searchForIndex > kColumns) return;
  const auto searchColumn = static_cast<players::RecordColumn>(searchForIndex - 1);
  m_ui.setDatabaseRows(m_env.database->searchPlayerRecords(searchColumn, text, exact));
}

void MenuCommands::importDatabase() {
  if (!m_env.database) return;
  const std::string file = m_ui.fileRequester(importRequest());
  if (file.empty()) return;
  // A count of zero imported records counts as failure: the failure box shows and the list is left
  // as it was. On success the list is refilled with all records before the done box.
  if (m_env.database->importPlayerRecords(file) == 0) {
    m_ui.messageBox(kImportFailed, kBoxTitle, BoxIcon::None);
    return;
  }
  m_ui.setDatabaseRows(m_env.database->showAllPlayerRecords());
  m_ui.messageBox(kImportDone, kBoxTitle, BoxIcon::None);
}

void MenuCommands::exportDatabase() {
  if (!m_env.database) return;
  // An empty path from the requester means nothing was chosen, so no export is tried and no box
  // shows.
  const std::string file = m_ui.fileRequester(exportRequest());
  if (file.empty()) return;
  // The chosen file name goes through databaseExportName before the export, and the box reports
  // only the boolean result.
  const bool exported = m_env.database->exportDatabase(databaseExportName(file));
  m_ui.messageBox(exported ? kExportDone : kExportFailed, kBoxTitle, BoxIcon::None);
}

void MenuCommands::sendPlayerMessage() {
  if (auto row = m_rows.selectedRow(kPlayerListView)) {
    lists::sendPlayerMessage(m_session, m_lists, column(*row, kPlayerName), column(*row, kPlayerGuid));
  }
}

// Without a selected row the empty address is asked for, under an empty title.
void MenuCommands::showLocation(int listView, std::size_t ipColumn, std::optional<std::size_t> titleColumn) {
  // value_or turns a missing selection into an empty row, so the lookup still runs.
  const std::vector<std::string> row = m_rows.selectedRow(listView).value_or(std::vector<std::string>{});
  const std::string ip = column(row, ipColumn);
  // Without a title column (the admin list) the IP doubles as the title.
  const std::string title = titleColumn ? column(row, *titleColumn) : ip;
  net::showLocation(ip, title, m_ui, m_env.location);
}

void MenuCommands::runScriptFromRequester() {
  const std::string file = m_ui.fileRequester(runScriptRequest());
  // Nothing runs if no file was chosen or no script engine is present. A chosen script gets an
  // empty argument, like one from the command box.
  if (!file.empty() && m_env.runScript) m_env.runScript(file, "");
}

// The updater is started only when it is an executable file beside the program.
void MenuCommands::startUpdater() {
  // The updater path is checked on every click, so an updater removed or made non-executable after
  // start-up is simply not started.
  if (m_env.startProgram && isExecutableFile(m_env.updaterPath)) m_env.startProgram(m_env.updaterPath);
}

void MenuCommands::openWeb(const std::string &url) {
  // An address left empty in the environment opens nothing.
  if (!url.empty()) m_ui.openUrl(url);
}

} // namespace korvane::app
