// The dark look: GTK's prefer-dark setting and the program's fixed colours.
#pragma once

#include <wx/colour.h>

namespace korvane::ui {

// Asks GTK for the dark variant of its theme; call before the first window is made.
void preferDarkTheme();

// Contrast ratio of two colours by their relative luminance (1 to 21).
double contrastRatio(const wxColour &a, const wxColour &b);
// `text` as drawn on `back`: unchanged when it already has `minRatio`, else the same hue lighter
// (or darker on a light background) until it has.
wxColour readableOn(const wxColour &text, const wxColour &back, double minRatio = 4.5);

namespace palette {
inline const wxColour kBar(38, 37, 37);       // window and bar background, the dark brush
inline const wxColour kView(30, 30, 30);      // views, selected tab, chat background
inline const wxColour kTabFace(45, 45, 45);
inline const wxColour kLowerTab(43, 40, 40);
inline const wxColour kFrame(60, 60, 60);     // the update bar's 1-pixel frame
inline const wxColour kText(204, 204, 204);
inline const wxColour kWhite(255, 255, 255);
} // namespace palette

} // namespace korvane::ui
