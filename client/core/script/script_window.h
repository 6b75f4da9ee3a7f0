// Everything a script run does to the windows: the Script page, the log view, status field 0, the
// tray balloon and the script console. The GUI implements it; tests record the calls.
#pragma once

#include <string>

namespace korvane::script {

// Calls may come from any thread that runs a script (the GUI thread, the network thread, a
// script's own thread). Calls from other threads than the GUI thread post one job each, in order,
// with their arguments copied, and never wait for the GUI; consoleInput is the one exception.
class ScriptWindow {
public:
  virtual ~ScriptWindow() = default;

  // Adds a new last line to the Script page; with `scroll` it scrolls to it when Autoscroll is on
  // ("Debug" passes false).
  virtual void appendScriptLine(std::string line, bool scroll) = 0;
  // Adds a new last line to the log view without scrolling ("LogOutput").
  virtual void appendLogLineNoScroll(std::string line) = 0;
  // Status bar field 0 (the field that otherwise shows the host).
  virtual void setStatusField0(std::string text) = 0;
  // A balloon on the tray icon; false when there is no tray icon.
  virtual bool showTrayBalloon(std::string title, std::string text) = 0;

  // The script console. An empty title opens it untitled; text is written without a line end.
  virtual void consoleOpen(std::string title) = 0;
  virtual void consolePrint(std::string text) = 0;
  // Reads one line typed in the console (echoed, at most 4096 characters, without its line end).
  // Blocks the calling thread; gives "" when the console is closed or the program quits meanwhile.
  virtual std::string consoleInput() = 0;
  virtual void consoleClose() = 0;

  // Whether the calling thread is the GUI thread.
  virtual bool onUiThread() const = 0;
  // GUI thread only, while it waits for a lock another thread holds: runs the posted jobs and the
  // console's input, so a script on another thread that waits for the GUI can go on.
  virtual void dispatchWhileWaiting() = 0;
};

} // namespace korvane::script
