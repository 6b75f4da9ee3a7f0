// Quitting always quits: the close box, Server > Quit and SIGTERM while a command-box script waits
// in Input (the Input gets "", the script ends, then the quit sequence runs); and the program as a
// process ended by SIGTERM, SIGINT or SIGHUP through the quit sequence, a second signal ending it
// at once.
#include "program_test_support.h"

#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/main_window.h"
#include "main_window/wx_script_window.h"
#include "program/program.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <wx/bmpcbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace korvane::ui::testing {
namespace {

constexpr char kSettings[] = "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n"
                             "[GUI]\r\nWindowX=20\r\nWindowY=20\r\nWindowWidth=900\r\nWindowHeight=600\r\n";
constexpr int kLateAnswerMs = 15000;

// A script that writes what its Input got (in brackets) to `file`.
std::string inputScript(const std::string &file) {
  return "Function Export Main(arg As String)\n  Dim answer As String\n  Dim f As Integer\n"
         "  answer = Input()\n  f = CreateFile(\"" + file + "\")\n  WriteString(f, \"[\" + answer + \"]\")\n"
         "  CloseFile(f)\nEndFunction\n";
}

// The window manager's close box: WM_DELETE_WINDOW sent to the window.
void pressCloseBox(wxTopLevelWindow &frame) {
  GdkWindow *gdkWindow = gtk_widget_get_window(frame.GetHandle());
  Display *display = GDK_WINDOW_XDISPLAY(gdkWindow);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(gdkWindow);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
}

enum class QuitBy { CloseBox, ServerQuit, Sigterm };

TEST(Quit, AskedWhileACommandBoxScriptWaitsInInputAnswersItAndQuits) {
  struct Case {
    const char *name;
    QuitBy by;
  };
  const Case cases[] = {{"close box", QuitBy::CloseBox}, {"Server > Quit", QuitBy::ServerQuit}, {"SIGTERM", QuitBy::Sigterm}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.addEngine();
    rig.writeProgramFile("settings.ini", kSettings);
    writeScriptSettings(rig, "", "exit.bs");
    rig.writeProgramFile("input.bs", inputScript("answer.txt"));
    rig.writeProgramFile("exit.bs", markScript("exit-ran.txt"));
    bool quitAsked = false;
    EXPECT_EQ(rig.run([&] {
                MainWindow *w = mainWindow();
                ASSERT_NE(w, nullptr);
                WxScriptWindow &console = *program()->scriptWindow;
                wxTimer asker;
                asker.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
                  if (!console.inputPending()) return;
                  asker.Stop();
                  EXPECT_FALSE(w->frame->IsEnabled()) << "only the console takes input";
                  screenshot(*console.consoleFrame(), "quit_while_input_waits");
                  switch (c.by) {
                  case QuitBy::CloseBox: pressCloseBox(*w->frame); break;
                  case QuitBy::ServerQuit: dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuQuit, 0}); break;
                  case QuitBy::Sigterm: ::kill(::getpid(), SIGTERM); break;
                  }
                });
                asker.Start(20);
                // Without a quit the test still ends: the user types a line late.
                wxTimer late;
                late.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
                  if (!console.inputPending()) return;
                  console.consoleInputLine()->ChangeValue("late");
                  wxCommandEvent enter(wxEVT_TEXT_ENTER, console.consoleInputLine()->GetId());
                  console.consoleInputLine()->ProcessWindowEvent(enter);
                });
                late.StartOnce(kLateAnswerMs);
                w->commandBox->SetFocus();
                w->commandBox->ChangeValue("#input.bs");
                ASSERT_TRUE(waitUntil([] { return program()->appUi.focusedControl() == kCommandBox; }));
                dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuReturn, 0});  // runs until Input returns
                quitAsked = program()->quitRequested;
              }),
              0);
    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(readFile(rig.program.file("answer.txt")), "[]\r\n");
    EXPECT_EQ(readFile(rig.program.file("exit-ran.txt")), "ran\r\n");
    EXPECT_NE(rig.settingsText().find("[GUI]"), std::string::npos);
  }
}

// Each signal ends the running program through the quit sequence: the exit script, the "GUI"
// group, exit code 0 and no crash report; also while the start script still waits in Input.
TEST(QuitSignal, EndsTheProgramThroughTheQuitSequence) {
  struct Case {
    const char *name;
    int signal;
    bool startScriptWaits;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM, false},
                        {"SIGINT", SIGINT, false},
                        {"SIGHUP", SIGHUP, false},
                        {"SIGTERM while the start script waits in Input", SIGTERM, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.addEngine();
    rig.writeProgramFile("settings.ini", kSettings);
    writeScriptSettings(rig, "start.bs", "exit.bs");
    // The start script marks that start-up got this far, then (in one case) waits in Input.
    rig.writeProgramFile("start.bs", "Function Export Main(arg As String)\n  Dim f As Integer\n"
                                     "  f = CreateFile(\"started.txt\")\n  CloseFile(f)\n" +
                                         std::string(c.startScriptWaits ? "  Debug Input()\n" : "") + "EndFunction\n");
    rig.writeProgramFile("exit.bs", markScript("exit-ran.txt"));
    ProgramProcess process(rig);
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(waitForFile(rig.program.file("started.txt")));
    process.signal(c.signal);
    const std::optional<int> status = process.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(readFile(rig.program.file("exit-ran.txt")), "ran\r\n");
    EXPECT_NE(rig.settingsText().find("[GUI]"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(rig.program.file("korvane-crash.txt")));
    EXPECT_FALSE(std::filesystem::exists(rig.appData.file("Korvane/korvane-crash.txt")));
  }
}

TEST(QuitSignal, SecondSignalWhileQuittingEndsAtOnce) {
  ProgramRig rig;
  rig.addEngine();
  rig.writeProgramFile("settings.ini", kSettings);
  writeScriptSettings(rig, "start.bs", "exit.bs");
  rig.writeProgramFile("start.bs", markScript("started.txt"));
  // The exit script marks that the quit began, then waits in Input for good.
  rig.writeProgramFile("exit.bs", "Function Export Main(arg As String)\n  Dim f As Integer\n"
                                  "  f = CreateFile(\"quitting.txt\")\n  CloseFile(f)\n  Debug Input()\nEndFunction\n");
  ProgramProcess process(rig);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(waitForFile(rig.program.file("started.txt")));
  process.signal(SIGTERM);
  ASSERT_TRUE(waitForFile(rig.program.file("quitting.txt")));
  process.signal(SIGTERM);
  const std::optional<int> status = process.waitForEnd();
  ASSERT_TRUE(status.has_value()) << "the second signal did not end it";
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

} // namespace
} // namespace korvane::ui::testing
