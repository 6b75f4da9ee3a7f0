// Helpers of the GUI tests.
#include "gui_test_support.h"

#include "layer/screenshot.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include <stdlib.h>

namespace korvane::ui::testing {

void settle() { settleEvents(); }

// Polls every millisecond for up to 30 seconds, then re-evaluates done once more. A fatal failure
// in this helper only returns from it, so callers go on unless they check HasFatalFailure.
void settleUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    settle();
    wxMilliSleep(1);
  }
  ASSERT_TRUE(done());
}

namespace {

// Builds a synthetic key event. The window is referenced because gdk_event_free releases it. The
// hardware keycode comes from the first keymap entry and stays 0 when there is none. gdk_event_put
// queues a copy, so the original is freed here.
void putKey(GdkWindow *window, GdkEventType type, unsigned keyval) {
  GdkDisplay *display = gdk_window_get_display(window);
  GdkEvent *event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkKeymapKey *keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gdk_event_put(event);
  gdk_event_free(event);
}

} // namespace

void pressKey(wxTopLevelWindow &window, unsigned keyval) {
  // There is no GDK window until the frame is realised; fatal, so no event is built for a null
  // window.
  GdkWindow *gdkWindow = gtk_widget_get_window(window.GetHandle());
  ASSERT_NE(gdkWindow, nullptr);
  putKey(gdkWindow, GDK_KEY_PRESS, keyval);
  putKey(gdkWindow, GDK_KEY_RELEASE, keyval);
}

void typeText(wxTopLevelWindow &window, const std::string &text) {
  // Each byte is mapped on its own, through unsigned char so that bytes above 127 do not turn
  // negative.
  for (const char c : text) pressKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

void settleResize(wxTopLevelWindow &window) { EXPECT_TRUE(settleWindowSize(window)); }

void closeAllWindows() {
  // The list is copied first because Destroy changes wxTopLevelWindows. Repeated rounds give
  // windows still listed after a settle another chance.
  for (int round = 0; round < 3; ++round) {
    std::vector<wxWindow *> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow *w : windows) {
      if (!w->IsBeingDeleted()) w->Destroy();
    }
    settle();
  }
}

std::string screenshot(wxTopLevelWindow &window, const std::string &name) {
  const std::filesystem::path folder = std::filesystem::path(KORVANE_SCREENSHOT_DIR);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  EXPECT_TRUE(saveWindowPng(window, path)) << path;
  wxImage image;
  EXPECT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
  if (!image.IsOk()) return path;
  const wxSize client = window.GetClientSize();
  EXPECT_EQ(image.GetWidth(), client.x) << path;
  // The width must equal the client width exactly; the height may be larger.
  EXPECT_GE(image.GetHeight(), client.y) << path;
  std::set<unsigned> colours;
  const unsigned char *data = image.GetData();
  // Samples every 97th pixel and stops at the second distinct colour, each colour packed as
  // 0xRRGGBB.
  for (int i = 0; i < image.GetWidth() * image.GetHeight() && colours.size() < 2; i += 97) {
    colours.insert((data[3 * i] << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2]);
  }
  EXPECT_GT(colours.size(), 1u) << path << " shows one colour only";
  return path;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-ui-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the writable buffer with a unique name and creates the folder.
  m_path = ::mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(m_path, ec);
}

config::Settings testSettings() {
  config::Settings s;
  s.windowX = 20;
  s.windowY = 20;
  return s;
}

void MainWindowTest::SetUp() {
  closeAllWindows();
  clearDispatchRows();
  resetRegistry();
  resetUiJobs();
  resetUiHooks();
  UiHooks &hooks = uiHooks();
  // Dialogs become recorders. Message boxes are answered Ok, popups and prompts with the answers a
  // test sets in m_hooks, and file and path requesters with an empty string.
  hooks.messageBox = [this](const MessageBoxRequest &r) {
    m_hooks.messageBoxes.push_back(r);
    return MessageAnswer::Ok;
  };
  hooks.popupMenu = [this](const PopupRequest &r) {
    m_hooks.popups.push_back(r);
    return m_hooks.popupAnswer;
  };
  hooks.textPrompt = [this](const TextPromptRequest &r) {
    m_hooks.prompts.push_back(r);
    return m_hooks.promptAnswer;
  };
  hooks.fileRequester = [](const FileRequest &) { return std::string(); };
  hooks.pathRequester = [](const PathRequest &) { return std::string(); };
}

void MainWindowTest::TearDown() {
  closeAllWindows();
  clearDispatchRows();
  resetRegistry();
  resetUiJobs();
  resetUiHooks();
}

MainWindow &MainWindowTest::build(const Build &b) {
  const std::string favs = m_folder.file("favs.dat");
  {
    // The inner scope closes the stream, flushing the file before SavedServers loads it.
    std::ofstream out(favs, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= b.servers; ++i) {
      out << "Server " << i << "\r\n127.0.0.1\r\n" << 2300 + i << "\r\nsecret" << i << "\r\n";
    }
  }
  m_view = std::make_unique<WxSavedServersView>();
  m_servers = std::make_unique<config::SavedServers>(favs, *m_view);
  EXPECT_EQ(m_servers->load(), config::Status::Ok);
  MainWindowSetup setup;
  setup.settings = b.settings;
  setup.savedServers = m_servers.get();
  setup.scriptingAvailable = b.scripting;
  setup.runStartScript = b.startScript;
  MainWindow *w = buildMainWindow(setup);
  EXPECT_NE(w, nullptr);
  settle();
  // Recording starts after the build has settled, so events raised during construction are not in
  // m_dispatched.
  addDispatchObserver(DispatchPhase::Before, [this](const UiEvent &e) { m_dispatched.push_back(e); });
  return *w;
}

} // namespace korvane::ui::testing
