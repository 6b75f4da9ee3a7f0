// Helpers of the program's tests: a program folder and an application-data folder per test, the
// program run in this process with a driver on its GUI thread, waits that keep the loop running,
// and screenshots.
#pragma once

#include "program/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class wxTopLevelWindow;

namespace korvane::ui::testing {

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  // With a trailing '/'.
  std::string path() const { return m_path + "/"; }
  std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

// One program folder (settings files, optionally the engine) and one "APPDATA".
struct ProgramRig {
  TempFolder program;
  TempFolder appData;
  std::vector<std::string> args;

  // Copies the engine library built beside the program into the program folder.
  void addEngine();
  void writeProgramFile(const std::string &name, const std::string &bytes) { writeFile(program.file(name), bytes); }
  // "favs.dat" in "APPDATA/Korvane/".
  void writeFavs(const std::string &bytes);
  std::string settingsText() const { return readFile(program.file("settings.ini")); }

  // Runs the program with `driver` on its GUI thread once start-up is done. The driver ends the
  // run (quitOnTheDesktopsWay or requestQuit); a driver that fails an assertion quits as well.
  int run(const std::function<void()> &driver);
};

// A start or exit script that writes "ran" to `file` in the program folder.
std::string markScript(const std::string &file);
// "kvscriptsettings.ini" naming the start and exit scripts.
void writeScriptSettings(ProgramRig &rig, const std::string &start, const std::string &exit);
// Waits (without an event loop) until the file exists; false once the time is up.
bool waitForFile(const std::string &path);

// The built program as a process of its own, its files in `rig`, started in this process's
// environment (plus its "APPDATA", no sound output and no accessibility bus). Killed at the end
// unless it ended.
class ProgramProcess {
public:
  explicit ProgramProcess(ProgramRig &rig);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess &) = delete;
  ProgramProcess &operator=(const ProgramProcess &) = delete;
  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  void signal(int number) const;
  // The wait status once it ended within the limit.
  std::optional<int> waitForEnd();

private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

// Keeps the event loop running until `done` holds or the time is up; false on time-out. The default
// leaves room for a loaded machine: a wait that succeeds ends as soon as `done` holds.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000);
// Runs a tool (xdotool, wmctrl) to its end while the event loop keeps running; false when it could
// not start, failed or took longer than 20 s.
bool runTool(const std::vector<std::string> &args);
// Closes window 0 as the window manager's close box does (its close event).
void closeMainWindow();
// Saves a window as <build>/screenshots/<name>.png and checks that it shows more than one colour.
std::string screenshot(wxTopLevelWindow &window, const std::string &name);

} // namespace korvane::ui::testing
