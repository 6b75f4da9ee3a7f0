// The script window's console: Input from the GUI thread and from a worker, closing or quitting
// while a script waits, and the GUI thread running jobs and console input while it waits for a lock.
#include "gui_test_support.h"

#include "layer/screenshot.h"
#include "layer/ui_jobs.h"
#include "main_window/log_view.h"
#include "main_window/wx_script_window.h"

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace korvane::ui::testing {
namespace {

// Types a line into the console as the user would finish it: text, then Return.
void typeLine(WxScriptWindow &script, const std::string &line) {
  wxTextCtrl *input = script.consoleInputLine();
  ASSERT_NE(input, nullptr);
  input->ChangeValue(wxString::FromUTF8(line));
  wxCommandEvent enter(wxEVT_TEXT_ENTER, input->GetId());
  enter.SetEventObject(input);
  input->ProcessWindowEvent(enter);
}

class ScriptConsoleTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_script = std::make_unique<WxScriptWindow>();
  }
  void TearDown() override {
    m_script.reset();
    MainWindowTest::TearDown();
  }
  std::unique_ptr<WxScriptWindow> m_script;
};

TEST_F(ScriptConsoleTest, InputOnTheGuiThreadRunsANestedLoopWithOnlyTheConsoleEnabled) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;
  script.consoleOpen("My Script");
  script.consolePrint("Name? ");
  bool mainEnabledWhileWaiting = true;
  post([&] {
    mainEnabledWhileWaiting = w.frame->IsEnabled();
    typeLine(script, "Peter");
  });
  EXPECT_EQ(script.consoleInput(), "Peter");
  EXPECT_FALSE(mainEnabledWhileWaiting);
  EXPECT_TRUE(w.frame->IsEnabled());
  EXPECT_EQ(script.consoleFrame()->GetTitle(), "My Script");
  EXPECT_EQ(script.consoleOutput()->GetValue(), "Name? Peter\n");
  EXPECT_FALSE(script.consoleInputLine()->IsEnabled()); // nobody waits now
}

TEST_F(ScriptConsoleTest, InputOnAWorkerWaitsForTheLineTheGuiHandsOver) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;
  auto answer = std::async(std::launch::async, [&] {
    script.consolePrint("Continue? ");
    return script.consoleInput();
  });
  settleUntil([&] { return script.inputPending() && script.consoleInputLine() && script.consoleInputLine()->IsEnabled(); });
  EXPECT_TRUE(w.frame->IsEnabled()); // a worker's wait does not block the main window
  EXPECT_EQ(script.consoleFrame()->GetTitle(), "Korvane"); // opened without a title
  script.consoleInputLine()->ChangeValue("some text");
  settle();
  script.consolePrint("\n");
  // The line takes at most kConsoleInputLimit characters.
  script.consoleInputLine()->ChangeValue(std::string(kConsoleInputLimit + 1, 'z'));
  EXPECT_LE(script.consoleInputLine()->GetValue().length(), kConsoleInputLimit);
  const std::string longest(kConsoleInputLimit, 'y');
  typeLine(script, longest);
  EXPECT_EQ(answer.get(), longest);
}

TEST_F(ScriptConsoleTest, ClosingTheConsoleOrQuittingAnswersEmpty) {
  build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;

  // The close box while a worker waits.
  auto first = std::async(std::launch::async, [&] { return script.consoleInput(); });
  settleUntil([&] { return script.inputPending() && script.consoleFrame(); });
  script.consoleFrame()->Close();
  EXPECT_EQ(first.get(), "");
  settle();
  EXPECT_EQ(script.consoleFrame(), nullptr);

  // The script's own ConsoleClose on the GUI thread while the GUI thread waits in Input.
  post([&] { script.consoleClose(); });
  EXPECT_EQ(script.consoleInput(), "");

  // Quitting: window 0 begins closing.
  auto last = std::async(std::launch::async, [&] { return script.consoleInput(); });
  settleUntil([&] { return script.inputPending(); });
  beginClosing();
  EXPECT_EQ(last.get(), "");
  // And every later Input answers at once.
  EXPECT_EQ(script.consoleInput(), "");
}

TEST_F(ScriptConsoleTest, WaitingForALockTheGuiThreadRunsPostedJobsInOrder) {
  build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;
  std::mutex networkMutex;
  std::vector<int> ran;
  std::atomic<bool> posted{false};
  std::atomic<bool> allRan{false};
  std::thread worker([&] {
    std::lock_guard lock(networkMutex);
    for (int i = 0; i < 5; ++i) post([&ran, i] { ran.push_back(i); });
    post([&] { allRan = true; });
    posted = true;
    // The worker holds the lock until its jobs have run on the GUI thread.
    while (!allRan) std::this_thread::yield();
  });
  while (!posted) std::this_thread::yield();
  EXPECT_TRUE(script.onUiThread());
  while (!networkMutex.try_lock()) script.dispatchWhileWaiting();
  networkMutex.unlock();
  worker.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ScriptConsoleTest, WaitingForALockTheGuiThreadTakesConsoleInput) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;
  std::mutex networkMutex;
  std::string got;
  std::atomic<bool> locked{false};
  std::thread worker([&] {
    std::lock_guard lock(networkMutex);
    locked = true;
    script.consolePrint("Ban reason? ");
    got = script.consoleInput();
  });
  while (!locked) std::this_thread::yield();
  // The GUI thread waits for the lock; meanwhile the person types into the console.
  bool typed = false;
  bool mainEnabledWhileWaiting = true;
  while (!networkMutex.try_lock()) {
    script.dispatchWhileWaiting();
    if (!typed && script.inputPending() && script.consoleInputLine() && script.consoleInputLine()->IsEnabled()) {
      typed = true;
      mainEnabledWhileWaiting = w.frame->IsEnabled();
      script.consoleInputLine()->SetFocus();
      typeText(*script.consoleFrame(), "cheating");
      pressKey(*script.consoleFrame(), GDK_KEY_Return);
    }
    wxMilliSleep(1);
  }
  networkMutex.unlock();
  worker.join();
  EXPECT_EQ(got, "cheating");
  EXPECT_FALSE(mainEnabledWhileWaiting);
  settle();
  EXPECT_TRUE(w.frame->IsEnabled());

  script.consolePrint("Thank you.\nNext player? ");
  script.consoleInputLine()->ChangeValue("Anna Maria");
  script.consoleInputLine()->Enable();
  screenshot(*script.consoleFrame(), "script_console");
}

TEST_F(ScriptConsoleTest, ScriptOutputGoesToTheScriptPageLogAndStatusBar) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  WxScriptWindow &script = *m_script;
  std::thread([&] {
    script.appendScriptLine("Script (start.bs) executed.", true);
    script.appendLogLineNoScroll("output of a script");
    script.setStatusField0("Status from a script");
  }).join();
  settle();
  EXPECT_TRUE(w.scriptView->allText().ends_with("\nScript (start.bs) executed."));
  EXPECT_TRUE(w.logView->allText().ends_with("\noutput of a script"));
  EXPECT_EQ(w.statusBar->GetStatusText(0), "Status from a script");
  EXPECT_FALSE(script.showTrayBalloon("Title", "Text")); // no tray on the test display
}

} // namespace
} // namespace korvane::ui::testing
