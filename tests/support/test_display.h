// The X display of the GUI tests.
#pragma once

namespace korvane::testing {

// Opens the display named by DISPLAY as GTK's default display, on which wx then starts; true when it
// is open (also when it already was). An X server refuses clients for a moment while it serves as
// many as it can (many test programs starting at once on one display): the connection is tried again
// until a deadline. A missing or malformed DISPLAY fails at once.
bool openTestDisplay();

} // namespace korvane::testing
