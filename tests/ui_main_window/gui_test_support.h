// Helpers of the GUI tests: a fresh window 0 per test, recorded dispatch and hooks, screenshots.
#pragma once

#include "config/saved_servers.h"
#include "config/settings.h"
#include "layer/dispatch.h"
#include "layer/ui_hooks.h"
#include "main_window/main_window.h"
#include "program/wx_saved_servers_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxTopLevelWindow;

namespace korvane::ui::testing {

// Runs pending events, idle handlers and posted jobs a few rounds.
void settle();
// Settles until `done` holds; fails the test when it still does not after a deadline long enough for
// a loaded machine.
void settleUntil(const std::function<bool()> &done);
// Settles until the X server shows the window at its new size.
void settleResize(wxTopLevelWindow &window);
// Destroys every top-level window and settles.
void closeAllWindows();
// Queues a key press and release for the window (to its focused control), as GDK delivers a key
// typed on the keyboard; the events run at the next settle. `keyval` is a GDK key value.
void pressKey(wxTopLevelWindow &window, unsigned keyval);
// Queues the keys of an ASCII text.
void typeText(wxTopLevelWindow &window, const std::string &text);

// Saves a window as <build>/screenshots/<name>.png and checks the picture: the window's size and
// more than one colour. Returns the path.
std::string screenshot(wxTopLevelWindow &window, const std::string &name);

// A temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// Answers and records the hooks.
struct RecordedHooks {
  std::vector<MessageBoxRequest> messageBoxes;
  std::vector<PopupRequest> popups;
  std::vector<TextPromptRequest> prompts;
  int popupAnswer = -1;
  std::optional<std::string> promptAnswer;
};

struct Build {
  config::Settings settings;
  int servers = 0; // saved servers "Server 1", "Server 2", ... in favs.dat
  bool scripting = false;
  std::function<void()> startScript;
};

// Every test starts from an empty layer (rows, observers, windows, jobs, hooks) and ends with
// every window closed.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Builds window 0, settles, and starts recording dispatched events.
  MainWindow &build(const Build &b = {});

  TempFolder m_folder;
  std::unique_ptr<WxSavedServersView> m_view;
  std::unique_ptr<config::SavedServers> m_servers;
  RecordedHooks m_hooks;
  std::vector<UiEvent> m_dispatched;
};

// Settings for a window that fits the test display.
config::Settings testSettings();

} // namespace korvane::ui::testing
