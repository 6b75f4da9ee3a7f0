// The program under the openbox window manager (this test binary runs on a display of its own):
// a maximised or minimised window 0 quits with its normal geometry, and the program as a process,
// closed by Alt+F4 from xdotool, ends with exit code 0 and no crash report.
#include "program_test_support.h"

#include "config/settings.h"
#include "main_window.h"
#include "rcon_server.h"
#include "ui_ids.h"
#include "window_registry.h"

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
