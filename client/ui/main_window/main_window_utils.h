// Routines on the main window's views and controls: line appends, the connection-dependent
// controls, the ban list's "Find Next", the servers band and the tray balloon. GUI thread; each
// does nothing when window 0 is not open.
#pragma once

#include <string>

namespace korvane::ui {

// Adds a last line to the log view and, when "Autoscroll" is checked, scrolls to it.
void appendLogLine(const std::string &line);
// The same without scrolling ("LogOutput").
void appendLogLineNoScroll(const std::string &line);
// Adds a last line to the script view; with `scroll`, scrolls to it when "Autoscroll" is checked.
void appendScriptLine(const std::string &line, bool scroll = true);

// `disabled` true when no session exists: the controls and menu items that need a connection.
void setConnectionControls(bool disabled);

// "Find Next" over the ban list by the chosen column and search text: selects the next match, or
// colours the search text red on white when there is none.
void findInBanList();
// Back to the search text's default colours (its handlers call this at their next event).
void resetBanSearchColours();

// Shows or hides the saved-servers row of the rebar, and lays the window out again.
void showServersBand(bool show);

// Title and text limits of a tray balloon, in code points.
inline constexpr std::size_t kBalloonTitleLimit = 63;
inline constexpr std::size_t kBalloonTextLimit = 255;

// A notification from the tray icon with the cut title and text. Any thread: posts, never waits.
// True when the tray icon exists (a desktop without a tray shows nothing).
bool showTrayBalloon(const std::string &title, const std::string &text);
// The main window tells whether its tray icon exists (showTrayBalloon reads it on any thread).
void noteTrayIcon(bool shown);

} // namespace korvane::ui
