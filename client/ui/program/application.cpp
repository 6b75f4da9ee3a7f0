// The program's start-up order, its event loop and its quit sequence.
#include "program/application.h"

#include "app/app_core.h"
#include "app/crash_report.h"
#include "config/data_folder.h"
#include "dialogs/dialogs.h"
#include "layer/dark_theme.h"
#include "layer/dispatch.h"
#include "layer/screenshot.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/database_view.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"
#include "platform/paths.h"
#include "program/first_run_window.h"
#include "program/program.h"
#include "program/quit_signals.h"
#include "program/theme_marks.h"
#include "program/toolkit_environment.h"
#include "resources/web_addresses.h"
#include "script/run_process.h"
#include "script/runtime_functions.h"
#include "spy/sound.h"

#include <sqlite3.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>

namespace korvane::ui {

namespace {

Program *g_program = nullptr;

constexpr char kSoundOffLine[] = "[No sound output: trigger sounds stay silent.]";
constexpr char kScreenshotOption[] = "--screenshot";
constexpr char kUpdaterName[] = "Update";
// Longest time "--screenshot" may take before the program ends anyway.
constexpr int kScreenshotDeadlineMs = 5000;
// How often a quit asked for inside a nested loop (a popup menu, a modal box) looks again.
constexpr int kQuitRetryMs = 50;

class ProgramApp final : public wxApp {
public:
  bool OnInit() override {
    // The loop ends only by the quit sequence, not when the last window goes.
    SetExitOnFrameDelete(false);
    return true;
  }
};

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string executablePath() {
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool displayAvailable() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char *value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// "--screenshot FILE" is the program's own; everything else is for "/c".
void splitArguments(Program &p) {
  const std::vector<std::string> &args = p.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == kScreenshotOption && i + 1 < args.size()) {
      p.screenshotPath = args[++i];
    } else {
      p.connectArgs.push_back(args[i]);
    }
  }
}

void installCrashReport(const Program &p) {
  app::crash::CrashReportSetup setup;
  setup.programPath = executablePath();
  setup.reportPaths = {p.options.programFolder + app::crash::kCrashFileName,
                       p.options.appData + config::kDataFolderName + "/" + app::crash::kCrashFileName};
  if (displayAvailable()) {
    const std::string box = p.options.crashBoxProgram.empty() ? setup.programPath : p.options.crashBoxProgram;
    setup.boxCommand = {box, app::crash::kCrashReportOption};
  }
  app::crash::installCrashHandler(setup);
}

app::MenuEnvironment menuEnvironment(Program &p) {
  app::MenuEnvironment env;
  app::AppCore &core = *p.core;
  env.savedServers = [&core]() -> const std::vector<config::SavedServer> & { return core.savedServers().servers(); };
  env.adminName = [&core] { return core.adminName(); };
  env.runScript = [](const std::string &path, const std::string &argument) { script::runScriptFile(path, argument); };
  env.web = {std::string(web::kHomePage), std::string(web::kUserManual), std::string(web::kVideoTutorials),
             std::string(web::kDonation)};
  env.updaterPath = core.paths().inProgramFolder(kUpdaterName);
  env.startProgram = [](const std::string &program) { script::ProcessRequest request;
    request.file = program;
    script::startProcess(request); };
  return env;
}

void registerRows() {
  for (auto rows : {mainWindowControlRows(), menuRows(), closeRows(), firstRunRows()}) registerDispatchRows(rows);
}

dialogs::DialogServices dialogServices(Program &p) {
  app::AppCore &core = *p.core;
  dialogs::DialogServices services;
  services.session = &core.session();
  services.lists = &core.lists();
  services.actions = &core.queue();
  services.savedServers = &core.savedServers();
  services.savedServersGuard = &core.savedServersGuard();
  services.settings = core.settings();
  services.spySettings = core.config().spy;
  services.banReasons = core.config().banReasons;
  services.settingsPath = core.paths().inProgramFolder(config::kSettingsFileName);
  services.spySettingsPath = core.paths().inProgramFolder(config::kSpySettingsFileName);
  services.dataFolder = core.paths().dataFolder;
  return services;
}

// The database could not be opened: its menu items and gadgets are off for the run.
void disableDatabaseControls() {
  enableMenuItem(kMenuImportDatabase, false);
  enableMenuItem(kMenuExportDatabase, false);
  for (int number : {kDatabaseList, kDatabaseSearchField, kDatabaseSearchText, kExactMatch}) {
    if (wxWindow *control = gadget(kMainWindow, number)) control->Disable();
  }
}

// The players database has been read on its loader (the pump's stores waited for it).
void databaseLoaded(bool opened, std::vector<lists::ListRow> rows) {
  Program *p = program();
  if (!p || p->quitRequested) return;
  p->core->databaseLoaded(opened);
  if (!opened) {
    disableDatabaseControls();
    return;
  }
  p->databaseOn = true;
  p->commands->setDatabase(p->core->database());
  attachDatabaseView(p->core->database());
  showAllDatabaseRows(std::move(rows));
}

// The start-up steps after the platform services: folders and files, the core, window 0, the
// first-run window, "/c", the update check, the players database and the network thread.
bool startProgram(Program &p) {
  app::AppPaths paths = app::enterProgramFolder(p.options.programFolder, p.options.appData);
  app::AppConfig config = app::readAppConfig(paths);
  p.scriptWindow = std::make_unique<WxScriptWindow>();
  p.sessionWindow.inner().runConnectScriptHook = [] { script::runConnectScript(); };
  p.systemClock = std::make_unique<session::SystemClock>();
  p.core = std::make_unique<app::AppCore>(
      std::move(paths), std::move(config),
      app::AppWindows{p.sessionWindow, p.listsWindow, p.savedServersView, *p.scriptWindow}, *p.systemClock);
  app::AppCore &core = *p.core;
  core.loadSavedServers();
  core.createDatabaseFile();
  // Before any execution context exists; the results are not examined.
  if (script::scriptingAvailable()) (void)script::registerRuntime();
  p.commands = std::make_unique<app::MenuCommands>(core.session(), core.lists(), core.queue(), p.appUi, p.selectedRows,
                                                   menuEnvironment(p));

  registerRows();
  setEnableGuard(mayEnableWindow);
  dialogs::initDialogs(dialogServices(p));

  MainWindowSetup setup;
  setup.settings = core.settings();
  setup.savedServers = &core.savedServers();
  setup.scriptingAvailable = script::scriptingAvailable();
  setup.runStartScript = [] { script::runStartScript(); };
  if (!buildMainWindow(setup)) {
    std::fprintf(stderr, "korvane: cannot open the main window\n");
    return false;
  }
  bindMainWindowExtras();
  if (!p.soundOn) appendLogLine(kSoundOffLine);

  if (core.adminName().empty()) openFirstRunWindow();
  core.session().connectFromCommandLine(p.connectArgs);
  core.startUpdateCheck([] { post([] { dispatch(UiEvent{EventKind::UpdateAvailable, kMainWindow, 0, 0}); }); });
  core.loadDatabaseInBackground([](bool opened, std::vector<players::PlayerRecord> records) {
    // On the loader: the rows are made here, so the GUI thread only takes them over.
    post([opened, rows = databaseRowsOf(records)]() mutable { databaseLoaded(opened, std::move(rows)); });
  });
  core.startNetworkThread();
  return true;
}

// Ends the main loop once it is the loop in charge; from inside a nested loop it looks again soon.
void exitMainLoopFromTop() {
  wxEventLoopBase *main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
  if (!main) return;
  if (main->IsRunning()) {
    main->Exit(0);
    return;
  }
  wxTimer *retry = new wxTimer();
  retry->Bind(wxEVT_TIMER, [retry](wxTimerEvent &) {
    retry->Stop();
    wxTheApp->CallAfter([retry] { delete retry; });
    exitMainLoopFromTop();
  });
  retry->StartOnce(kQuitRetryMs);
}

void takeScreenshot(Program &p) {
  auto *deadline = new wxTimer();
  deadline->Bind(wxEVT_TIMER, [](wxTimerEvent &) {
    std::fprintf(stderr, "korvane: no screenshot within the time limit\n");
    std::_Exit(1);
  });
  deadline->StartOnce(kScreenshotDeadlineMs);
  wxTheApp->CallAfter([path = p.screenshotPath, deadline] {
    wxTopLevelWindow *frame = window(kMainWindow);
    if (!frame || !saveWindowPng(*frame, path)) std::fprintf(stderr, "korvane: could not save %s\n", path.c_str());
    delete deadline;
    requestQuit();
  });
}

// Workers asked to stop and joined (or left after the bound), the "GUI" group written, the dialogs
// and window 0 closed. Returns false when a worker was still busy.
bool quitSequence(Program &p) {
  const bool joined = p.core->shutdown(app::kWorkerJoinBound, [] { beginClosing(); });
  (void)config::saveGuiLayout(p.core->paths().inProgramFolder(config::kSettingsFileName), guiLayout());
  attachDatabaseView(nullptr);
  dialogs::closeAllDialogs();
  closeWindow(kFirstRunWindow);
  if (wxTopLevelWindow *main = window(kMainWindow)) main->Destroy();
  settleEvents();
  return joined;
}

} // namespace

Program *program() { return g_program; }

bool mayEnableWindow(int number) {
  if (number != kMainWindow) return true;
  if (g_program && g_program->sessionWindow.reconnectWaiting()) return false;
  for (int w = kBanPlayerWindow; w <= kSettingsWindow; ++w) {
    if (isWindowOpen(w)) return false;
  }
  return true;
}

void requestQuit() {
  if (!g_program || g_program->quitRequested) return;
  g_program->quitRequested = true;
  // A script waiting in Input gets "" and runs to its end; the quit follows once its loop is left.
  if (g_program->scriptWindow) g_program->scriptWindow->answerWaitingInput();
  exitMainLoopFromTop();
}

int runApplication(const char *argv0, ApplicationOptions options) {
  auto program = std::make_unique<Program>();
  Program &p = *program;
  p.options = std::move(options);
  p.options.programFolder = withSlash(p.options.programFolder.empty() ? platform::programFolder() : p.options.programFolder);
  p.options.appData = withSlash(p.options.appData.empty() ? platform::appDataFolder() : p.options.appData);
  splitArguments(p);

  // Before any thread exists; GDK reads it when the toolkit starts below.
  auto withoutGl = std::make_unique<ToolkitWithoutGl>();
  // Platform services, before any thread exists: the database driver, sound, the engine (web
  // calls start at the first request). The quit signals are the program's own (quit_signals.h):
  // initSound keeps the sound library from installing its handlers.
  auto signals = std::make_unique<QuitSignals>([] { requestQuit(); });
  sqlite3_initialize();
  p.soundOn = spy::initSound();
  script::bindEngine(p.options.programFolder);
  installCrashReport(p);

  wxApp::SetInstance(new ProgramApp());
  int wxArgc = 1;
  char *wxArgv[] = {const_cast<char *>(argv0), nullptr};
  const bool started = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
  withoutGl.reset();
  if (!started) {
    std::fprintf(stderr, "korvane: cannot open the display; Korvane needs a graphical desktop\n");
    return 1;
  }
  // The dark theme before anything makes GTK's settings (which parses the theme).
  preferDarkTheme();
  auto marks = std::make_unique<PngMarks>();
  // A run starts from an empty window layer.
  clearDispatchRows();
  resetRegistry();
  resetUiJobs();
  g_program = &p;
  int code = 1;
  auto closeBox = std::make_unique<CloseBoxDuringInput>();
  if (startProgram(p)) {
    if (p.options.driver) wxTheApp->CallAfter(p.options.driver);
    if (!p.screenshotPath.empty()) takeScreenshot(p);
    // A quit asked during start-up (a signal, or the start script's Input) has no loop to end.
    if (!p.quitRequested) wxTheApp->OnRun();
    const bool joined = quitSequence(p);
    if (!joined) {
      // A worker is still busy with the database or the socket: end without destructors.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    code = 0;
  }
  closeBox.reset();
  marks.reset();
  signals.reset();
  g_program = nullptr;
  program.reset();
  setEnableGuard(nullptr);
  spy::shutdownSound();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return code;
}

} // namespace korvane::ui
