// The player list's column header in the dark theme: a renderer that draws the headers of the
// player list itself and leaves every other window to the platform's renderer.
#pragma once

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

namespace korvane::ui {

// Installs the renderer for headers whose list has the player list's id (once per process).
void installPlayerHeaderRenderer();
// Has the list's column header paint every column through that renderer, titles included (GTK's
// list would draw them itself, left-aligned in the header's own colour), and remembers the column
// pressed with the left button.
void paintHeaderThroughRenderer(wxWindow &list);

// The drawing rule, for tests: the rectangle the title is drawn in for a header button at `rect`.
wxRect playerHeaderTitleRect(const wxRect &rect, bool pressed);

} // namespace korvane::ui
