// Font 0 of the program: the Settings window's page titles.
#pragma once

#include <wx/font.h>

namespace korvane::ui {

// "Verdana" at 14 points, antialiased; where it is not installed "DejaVu Sans", else the system's
// GUI font at that size. GUI thread, after the toolkit started.
wxFont programFont0();

} // namespace korvane::ui
