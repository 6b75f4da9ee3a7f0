// TEMPORARY entry of the program until the start-up area's main lands: reads the settings and the
// saved servers, builds window 0 and runs the event loop. "--screenshot FILE" saves window 0 after
// its first layout and ends the program. A saved server's button connects and F5 refreshes the
// players; nothing else is wired here.
#include "config/data_folder.h"
#include "config/saved_servers.h"
#include "config/settings.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "session/clock.h"
#include "session/session.h"
#include "dispatch.h"
#include "main_window.h"
#include "platform/paths.h"
#include "screenshot.h"
#include "ui_ids.h"
#include "ui_jobs.h"
#include "window_registry.h"
#include "wx_lists_window.h"
#include "wx_saved_servers_view.h"
#include "wx_session_window.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

namespace korvane::ui {
namespace {

// Longest time "--screenshot" may take before the program ends anyway.
constexpr int kScreenshotDeadlineMs = 5000;

std::string g_settingsPath;

// The session and its lists, as the start-up area will own them.
struct Connection {
  explicit Connection(const config::Settings &s) : session(sessionSettings(s), clock, sessionWindow) {
    session.setSessionLists(&lists);
    session.setPendingActionSource(&queue);
  }
  static session::SessionSettings sessionSettings(const config::Settings &s) {
    session::SessionSettings out;
    out.networkModule = s.networkModule;
    out.autoRefreshEnable = s.autoRefreshEnable;
    out.autoRefreshTime = s.autoRefreshTime;
    out.reConnect = s.reConnect;
    out.reConnectDelay = s.reConnectDelay;
    return out;
  }
  session::SystemClock clock;
  WxSessionWindow sessionWindow;
  WxListsWindow listsWindow;
  lists::ServerLists lists{listsWindow, lists::ListsSettings{}};
  session::Session session;
  lists::ActionQueue queue{session, lists};
  std::jthread network;
};

Connection *g_connection = nullptr;
config::SavedServers *g_servers = nullptr;

void menu(const UiEvent &event) {
  if (!g_connection) return;
  for (const config::SavedServer &server : g_servers->servers()) {
    if (server.button != event.number) continue;
    g_connection->session.setCurrentServer({server.host, server.port, server.password});
    g_connection->session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    return;
  }
  if (event.number == kMenuRefresh) g_connection->queue.queue(lists::ActionCode::RequestPlayers);
}

void quit(const UiEvent &) {
  beginClosing();
  (void)config::saveGuiLayout(g_settingsPath, guiLayout());
  if (wxTopLevelWindow *frame = window(kMainWindow)) frame->Destroy();
}

const DispatchRow kQuitRows[] = {
    {EventKind::Close, kMainWindow, kMainWindow, quit},
    {EventKind::Menu, kMainWindow, kMenuQuit, quit},
    {EventKind::Menu, kMainWindow, kAnyNumber, menu},
};

class TempApp : public wxApp {
public:
  bool OnInit() override {
    wxCmdLineParser parser(argc, argv);
    parser.AddOption("", "screenshot", "save window 0 as a PNG file and end", wxCMD_LINE_VAL_STRING);
    parser.AddParam("", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
    if (parser.Parse(false) != 0) return false;
    wxString screenshot;
    const bool wantScreenshot = parser.Found("screenshot", &screenshot);

    g_settingsPath = platform::programFolder() + config::kSettingsFileName;
    const config::DataFolder data = config::ensureDataFolder();
    m_view = std::make_unique<WxSavedServersView>();
    m_servers = std::make_unique<config::SavedServers>(data.path + config::kFavsFileName, *m_view);
    if (!data.created) (void)m_servers->load();

    registerDispatchRows(kQuitRows);
    MainWindowSetup setup;
    setup.settings = config::readSettings(g_settingsPath);
    setup.savedServers = m_servers.get();
    if (!buildMainWindow(setup)) return false;
    g_servers = m_servers.get();
    m_connection = std::make_unique<Connection>(setup.settings);
    g_connection = m_connection.get();
    m_connection->network = m_connection->session.startNetworkThread();

    if (wantScreenshot) {
      const std::string path = screenshot.utf8_string();
      m_deadline.Bind(wxEVT_TIMER, [](wxTimerEvent &) {
        std::fprintf(stderr, "korvane: no screenshot within the time limit\n");
        std::_Exit(1);
      });
      m_deadline.StartOnce(kScreenshotDeadlineMs);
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

  int OnExit() override {
    g_connection = nullptr;
    m_connection.reset();
    return m_exitCode;
  }

private:
  std::unique_ptr<WxSavedServersView> m_view;
  std::unique_ptr<config::SavedServers> m_servers;
  std::unique_ptr<Connection> m_connection;
  wxTimer m_deadline;
  int m_exitCode = 0;
};

} // namespace
} // namespace korvane::ui

wxIMPLEMENT_APP(korvane::ui::TempApp);
