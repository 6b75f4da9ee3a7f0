// The program under the openbox window manager (this test binary runs on a display of its own):
// a maximised or minimised window 0 quits with its normal geometry, dialogs open centred on their
// owner, the first-run window asks for no close box and refuses the close key, and the program as a
// process, closed by Alt+F4 from xdotool, ends with exit code 0 and no crash report.
#include "program_test_support.h"

#include "config/settings.h"
#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/main_window.h"
#include "rcon_server.h"

#include <wx/image.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char **environ;

namespace korvane::ui::testing {
namespace {

constexpr char kSettings[] = "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n"
                             "[GUI]\r\nWindowX=40\r\nWindowY=30\r\nWindowWidth=900\r\nWindowHeight=600\r\n";

TEST(WindowManager, MaximisedOrMinimisedWindowQuitsWithItsNormalGeometry) {
  struct Case {
    const char *name;
    bool maximise;
    std::int32_t state;
  };
  const Case cases[] = {{"maximised", true, config::kWindowStateMaximised},
                        {"minimised", false, config::kWindowStateMinimised}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.writeProgramFile("settings.ini", kSettings);
    config::GuiLayout normal;
    config::GuiLayout changed;
    EXPECT_EQ(rig.run([&] {
                wxFrame *frame = mainWindow()->frame;
                ASSERT_TRUE(waitUntil([&] { return frame->IsShownOnScreen(); }));
                normal = guiLayout();
                if (c.maximise) {
                  frame->Maximize();
                  ASSERT_TRUE(waitUntil([&] { return frame->IsMaximized() && frame->GetSize().x > 1000; }));
                  screenshot(*frame, "main_window_maximised");
                } else {
                  frame->Iconize();
                  ASSERT_TRUE(waitUntil([&] { return frame->IsIconized(); }));
                }
                changed = guiLayout();
                closeMainWindow();
              }),
              0);
    EXPECT_EQ(normal.windowWidth, 900);
    EXPECT_EQ(normal.windowHeight, 600);
    const config::Settings saved = config::readSettings(rig.program.file("settings.ini"));
    EXPECT_EQ(changed.windowState, c.state);
    // The file read back never starts minimised; the raw value is what quitting wrote.
    EXPECT_NE(rig.settingsText().find("WindowState = " + std::to_string(c.state) + "\r\n"), std::string::npos);
    EXPECT_EQ(saved.windowX, normal.windowX);
    EXPECT_EQ(saved.windowY, normal.windowY);
    EXPECT_EQ(saved.windowWidth, 900);
    EXPECT_EQ(saved.windowHeight, 600);
  }
}

// The window's rectangle on the screen with the window manager's frame.
wxRect frameRect(wxTopLevelWindow *window) {
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window->GetHandle()), &frame);
  return {frame.x, frame.y, frame.width, frame.height};
}

// The window's inside (without the frame) on the screen.
wxPoint insideOrigin(wxTopLevelWindow *window) {
  wxPoint origin;
  gdk_window_get_origin(gtk_widget_get_window(window->GetHandle()), &origin.x, &origin.y);
  return origin;
}

// Saves <build>/screenshots/<name>.png: the owner's picture with the window's laid over it where
// the screen shows it.
void screenshotOver(wxTopLevelWindow *owner, wxTopLevelWindow *window, const std::string &name) {
  wxImage below(screenshot(*owner, name));
  const wxImage above(screenshot(*window, name + "_window"));
  below.Paste(above, insideOrigin(window).x - insideOrigin(owner).x, insideOrigin(window).y - insideOrigin(owner).y);
  EXPECT_TRUE(below.SaveFile(std::string(KORVANE_SCREENSHOT_DIR) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
  std::filesystem::remove(std::string(KORVANE_SCREENSHOT_DIR) + "/" + name + "_window.png");
}

// Types keys on the display with xdotool while the event loop keeps running; false when it failed.
bool typeKeys(const std::vector<std::string> &keys) {
  std::vector<std::string> args{"xdotool", "key", "--delay", "150"};
  args.insert(args.end(), keys.begin(), keys.end());
  return runTool(args);
}

TEST(WindowManager, DialogsOpenCentredOnTheirOwner) {
  // Within this many pixels: the frames' borders may differ by a pixel or two.
  constexpr int kTolerance = 4;
  struct Case {
    const char *name;
    int owner;
    int number;
    std::vector<std::string> keys;  // from the main window, through its menus as a user goes
  };
  const Case cases[] = {
      {"server_manager", kMainWindow, kServerManagerWindow, {"F10", "Down", "Return"}},
      {"quick_connect", kMainWindow, kQuickConnectWindow, {"F10", "Down", "Down", "Return"}},
      {"about", kMainWindow, kAboutWindow, {"F10", "Left", "Up", "Return"}},
      {"settings", kMainWindow, kSettingsWindow, {"F10", "Right", "Right", "Right", "Right", "Down", "Return"}},
  };
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n");
  EXPECT_EQ(rig.run([&] {
              wxTopLevelWindow *main = mainWindow()->frame;
              ASSERT_TRUE(waitUntil([&] { return main->IsShownOnScreen() && main->IsActive(); }));
              const auto offCentre = [](wxTopLevelWindow *dialog, wxTopLevelWindow *owner) {
                const wxRect d = frameRect(dialog);
                const wxRect o = frameRect(owner);
                return wxPoint(d.x + d.width / 2 - (o.x + o.width / 2), d.y + d.height / 2 - (o.y + o.height / 2));
              };
              const auto expectCentred = [&](int number, int owner, const std::string &picture) {
                wxTopLevelWindow *dialog = window(number);
                ASSERT_TRUE(waitUntil([&] { return window(number) && window(number)->IsShownOnScreen(); }));
                // The window manager frames and places the window after it is mapped; on a loaded
                // machine that takes a while.
                waitUntil([] { return false; }, 300);
                waitUntil([&] {
                  const wxPoint off = offCentre(dialog, window(owner));
                  return std::abs(off.x) <= kTolerance && std::abs(off.y) <= kTolerance;
                });
                const wxPoint off = offCentre(dialog, window(owner));
                EXPECT_LE(std::abs(off.x), kTolerance) << "off centre by " << off.x << "," << off.y;
                EXPECT_LE(std::abs(off.y), kTolerance) << "off centre by " << off.x << "," << off.y;
                if (!picture.empty()) screenshotOver(window(owner), dialog, picture);
              };
              // A window type's first window is framed differently from the later ones.
              for (int round = 1; round <= 2; ++round) {
                for (const Case &c : cases) {
                  SCOPED_TRACE(std::string(c.name) + ", opening " + std::to_string(round));
                  // F10 opens the menu bar, which takes the keys that follow once it holds the grab.
                  ASSERT_TRUE(typeKeys({c.keys.front()}));
                  ASSERT_TRUE(waitUntil([] { return gtk_grab_get_current() != nullptr; }));
                  ASSERT_TRUE(typeKeys({c.keys.begin() + 1, c.keys.end()}));
                  expectCentred(c.number, c.owner, round == 2 ? "wm_" + std::string(c.name) : "");
                  ASSERT_TRUE(typeKeys({"Escape"}));
                  ASSERT_TRUE(waitUntil([&] { return !window(c.number) && main->IsActive(); }));
                }
                // The trigger editor, on the Settings window.
                SCOPED_TRACE("trigger editor, opening " + std::to_string(round));
                dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuSettings, 0});
                expectCentred(kSettingsWindow, kMainWindow, "");
                dispatch(UiEvent{EventKind::Control, kSettingsWindow, kSettingsTriggerAdd, 0});
                expectCentred(kTriggerWindow, kSettingsWindow, round == 2 ? "wm_trigger_editor" : "");
                for (int number : {kTriggerWindow, kSettingsWindow})
                  dispatch(UiEvent{EventKind::Close, number, number, 0});
                ASSERT_TRUE(waitUntil([&] { return !window(kSettingsWindow) && main->IsActive(); }));
              }
            }),
            0);
}

// The window's _MOTIF_WM_HINTS: flags, functions, decorations; empty when it has none.
std::vector<long> motifHints(wxTopLevelWindow *window) {
  GdkWindow *gdkWindow = gtk_widget_get_window(window->GetHandle());
  Display *display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdkWindow));
  const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(display, gdk_x11_window_get_xid(gdkWindow), hints, 0, 5, False, hints, &type, &format,
                         &items, &after, &data) != Success || !data)
    return {};
  // Format 32 comes as longs.
  const auto *values = reinterpret_cast<const long *>(data);
  std::vector<long> result;
  if (format == 32) result.assign(values, values + std::min<unsigned long>(3, items));
  XFree(data);
  return result;
}

TEST(WindowManager, FirstRunWindowAsksForNoCloseBoxAndStaysOpenOnTheCloseKey) {
  constexpr long kMotifFunctions = 1, kMotifDecorations = 2;
  constexpr long kMotifFunctionAll = 1, kMotifFunctionClose = 32;
  constexpr long kMotifDecorationAll = 1, kMotifDecorationMenu = 16;
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", "[General]\r\nCheckForUpdates=0\r\n");
  EXPECT_EQ(rig.run([&] {
              wxTopLevelWindow *first = window(kFirstRunWindow);
              ASSERT_NE(first, nullptr);
              ASSERT_TRUE(waitUntil([&] { return first->IsShownOnScreen() && first->IsActive(); }));
              // Whether a window manager honours the hints is its own choice (openbox keeps its close
              // box); the window asks for none.
              const std::vector<long> hints = motifHints(first);
              ASSERT_EQ(hints.size(), 3u);
              EXPECT_TRUE(hints[0] & kMotifFunctions);
              EXPECT_FALSE(hints[1] & (kMotifFunctionAll | kMotifFunctionClose)) << hints[1];
              EXPECT_TRUE(hints[0] & kMotifDecorations);
              EXPECT_FALSE(hints[2] & (kMotifDecorationAll | kMotifDecorationMenu)) << hints[2];

              wxTopLevelWindow *main = window(kMainWindow);
              const wxRect f = frameRect(first);
              const wxRect m = frameRect(main);
              EXPECT_LE(std::abs(f.x + f.width / 2 - (m.x + m.width / 2)), 4);
              EXPECT_LE(std::abs(f.y + f.height / 2 - (m.y + m.height / 2)), 4);

              // The window manager's close key asks the window to close, which it refuses.
              ASSERT_TRUE(typeKeys({"alt+F4"}));
              waitUntil([] { return false; }, 300);
              EXPECT_EQ(window(kFirstRunWindow), first);
              EXPECT_TRUE(first->IsShownOnScreen());
              EXPECT_FALSE(main->IsEnabled());
              screenshotOver(main, first, "wm_first_run_window");
            }),
            0);
}

// Runs a program with arguments; its exit code, or -1 when it could not start.
int runProcess(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WindowManager, ProgramClosedByAltF4EndsCleanly) {
  rcon_server::RconServer server;
  ASSERT_TRUE(server.start());
  ProgramRig rig;
  rig.addEngine();
  std::filesystem::copy_file(std::string(KORVANE_BIN_DIR) + "/korvane", rig.program.file("korvane"));
  rig.writeProgramFile("settings.ini", kSettings);
  rig.writeFavs("Test\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\nsecret\r\n");

  ::setenv("APPDATA", rig.appData.path().c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  pid_t pid = -1;
  std::vector<std::string> args{rig.program.file("korvane"), "/c", "Test"};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

  // Connected: the title names the server. Then the window manager's close key.
  const std::string title = "127.0.0.1 : " + std::to_string(server.port()) + " | Korvane";
  EXPECT_TRUE(server.waitForCommands(4, std::chrono::seconds(20)));
  EXPECT_EQ(runProcess({"xdotool", "search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(runProcess({"xdotool", "key", "--clearmodifiers", "alt+F4"}), 0);

  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "korvane did not end after Alt+F4";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(rig.program.file("korvane-crash.txt")));
  EXPECT_FALSE(std::filesystem::exists(rig.appData.file("Korvane/korvane-crash.txt")));
  EXPECT_NE(rig.settingsText().find("[GUI]"), std::string::npos);
  const auto texts = server.commandTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "players"), texts.end());
}

} // namespace
} // namespace korvane::ui::testing
