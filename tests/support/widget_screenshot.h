// Support for the widget tests under a display: event settling and screenshots (into
// <build>/screenshots/widgets).
#pragma once

#include <string>

#include <wx/image.h>
#include <wx/window.h>

namespace korvane::ui::test {

// Runs pending wx and GTK events until the display has caught up (repaints done).
void settle();

// What the window shows (client area), drawn by GTK into an image.
wxImage screenshot(wxWindow* window);

// Saves into the build tree's screenshot folder; returns the path.
std::string saveScreenshot(const wxImage& image, const std::string& name);

// Number of distinct colours in a rectangle of the image.
int distinctColours(const wxImage& image, const wxRect& area);

} // namespace korvane::ui::test
