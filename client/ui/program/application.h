// The program: start-up in its fixed order, the event loop, and the quit sequence.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvane::ui {

struct ApplicationOptions {
  // The parameters after the program's name, as given ("/c" and a description; "--screenshot FILE").
  std::vector<std::string> args;
  // The folder of the program's files (settings, engine library, "debug.log"); empty: the folder of
  // the running executable.
  std::string programFolder;
  // Where "Korvane/" lives; empty: $APPDATA, else $XDG_CONFIG_HOME, else ~/.config.
  std::string appData;
  // The program that shows a crash report in a box; empty: the running executable.
  std::string crashBoxProgram;
  // Runs on the GUI thread once start-up is done and the event loop runs (tests drive from here).
  std::function<void()> driver;
};

// Runs the program and returns its exit code: 0 after the quit sequence, non-zero when it cannot
// start (no display). A quit whose workers stay busy past the bound ends the process itself.
int runApplication(const char *argv0, ApplicationOptions options);

// Quits once the current event has been handled, from the top-level loop; later calls do nothing.
void requestQuit();

} // namespace korvane::ui
