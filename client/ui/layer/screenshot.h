// PNG pictures of windows, for tests and for "--screenshot".
#pragma once

#include <string>

#include <wx/image.h>

class wxTopLevelWindow;
class wxWindow;

namespace korvane::ui {

// Lets pending layout and paint events run, then draws the window (its inside, menu bar and status
// bar included, without the window manager's frame) into an image and saves it as a PNG. False on
// failure.
bool saveWindowPng(wxTopLevelWindow &window, const std::string &path);

// What the window's client area shows as laid out now, drawn by GTK into an image of its own.
// Empty before the window has a widget or a size.
wxImage drawnImage(wxWindow &window);

// Runs the event loop's pending work (events, idle handlers, posted jobs) a few rounds.
void settleEvents();
// Settles until the X server shows the window at the size wx gave it (a resize travels through
// the X server), or until a limit of rounds is reached. False when it never matched.
bool settleWindowSize(wxTopLevelWindow &window);

} // namespace korvane::ui
