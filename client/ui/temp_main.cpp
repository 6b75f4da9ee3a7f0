// TEMPORARY entry of the program until the start-up area's main lands: reads the settings and the
// saved servers, builds window 0 and runs the event loop. "--screenshot FILE" saves window 0 after
// its first layout and ends the program.
#include "config/data_folder.h"
#include "config/saved_servers.h"
#include "config/settings.h"
#include "dispatch.h"
#include "main_window.h"
#include "platform/paths.h"
#include "screenshot.h"
#include "ui_ids.h"
#include "ui_jobs.h"
#include "window_registry.h"
#include "wx_saved_servers_view.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

namespace korvane::ui {
namespace {

// Longest time "--screenshot" may take before the program ends anyway.
constexpr int kScreenshotDeadlineMs = 5000;

// Settings file path, set in OnInit before any dispatch row can fire; quit writes the GUI layout
// back to it.
std::string g_settingsPath;

// Order on close: beginClosing first, then the layout is saved, then window 0 is destroyed; the
// save's result is dropped, so the window closes whether or not the write succeeded.
void quit(const UiEvent &) {
  beginClosing();
  (void)config::saveGuiLayout(g_settingsPath, guiLayout());
  if (wxTopLevelWindow *frame = window(kMainWindow)) frame->Destroy();
}

// The window's close event and the Quit menu item both route to quit.
const DispatchRow kQuitRows[] = {
    {EventKind::Close, kMainWindow, kMainWindow, quit},
    {EventKind::Menu, kMainWindow, kMenuQuit, quit},
};

class TempApp : public wxApp {
public:
  bool OnInit() override {
    // Parse(false) shows no usage text; any non-zero result ends start-up. Positional parameters
    // are accepted and ignored.
    wxCmdLineParser parser(argc, argv);
    parser.AddOption("", "screenshot", "save window 0 as a PNG file and end", wxCMD_LINE_VAL_STRING);
    parser.AddParam("", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
    if (parser.Parse(false) != 0) return false;
    wxString screenshot;
    const bool wantScreenshot = parser.Found("screenshot", &screenshot);

    g_settingsPath = platform::programFolder() + config::kSettingsFileName;
    // Saved servers are read only when the data folder already existed; a folder created just now
    // is not read.
    const config::DataFolder data = config::ensureDataFolder();
    m_view = std::make_unique<WxSavedServersView>();
    m_servers = std::make_unique<config::SavedServers>(data.path + config::kFavsFileName, *m_view);
    if (!data.created) (void)m_servers->load();

    // The quit rows are registered before window 0 is built, so its close event already
    // dispatches.
    registerDispatchRows(kQuitRows);
    MainWindowSetup setup;
    setup.settings = config::readSettings(g_settingsPath);
    setup.savedServers = m_servers.get();
    if (!buildMainWindow(setup)) return false;

    // The deadline ends the process with status 1 through _Exit, which skips OnExit and
    // destructors, if the deferred save has not ended the program within kScreenshotDeadlineMs
    // (5000 ms).
    if (wantScreenshot) {
      const std::string path = screenshot.utf8_string();
      m_deadline.Bind(wxEVT_TIMER, [](wxTimerEvent &) {
        std::fprintf(stderr, "korvane: no screenshot within the time limit\n");
        std::_Exit(1);
      });
      m_deadline.StartOnce(kScreenshotDeadlineMs);
      // CallAfter defers the capture until events queued during start-up have been handled. The
      // exit code is 0 only when window 0 exists and saveWindowPng succeeds; destroying the frame
      // ends the loop.
      CallAfter([this, path] {
        wxTopLevelWindow *frame = window(kMainWindow);
        const bool saved = frame && saveWindowPng(*frame, path);
        if (!saved) std::fprintf(stderr, "korvane: could not save %s\n", path.c_str());
        m_exitCode = saved ? 0 : 1;
        if (frame) frame->Destroy();
      });
    }
    return true;
  }

  // Program exit status: 1 only after a failed screenshot, otherwise 0.
  int OnExit() override { return m_exitCode; }

private:
  // m_servers holds a reference to m_view; members are destroyed in reverse order, so the servers
  // go before the view.
  std::unique_ptr<WxSavedServersView> m_view;
  std::unique_ptr<config::SavedServers> m_servers;
  wxTimer m_deadline;
  int m_exitCode = 0;
};

} // namespace
} // namespace korvane::ui

wxIMPLEMENT_APP(korvane::ui::TempApp);
