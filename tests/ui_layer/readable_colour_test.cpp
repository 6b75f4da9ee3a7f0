// Colours made readable on a background: same hue, at least the asked contrast, unchanged when
// already readable.
#include "layer/dark_theme.h"

#include <wx/image.h>

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

double hueOf(const wxColour &c) { return wxImage::RGBtoHSV(wxImage::RGBValue(c.Red(), c.Green(), c.Blue())).hue; }

TEST(ReadableColour, KeepsTheHueAndReachesTheContrast) {
  const wxColour dark(30, 30, 30);
  const wxColour light(250, 250, 250);
  struct Case {
    wxColour text, back;
    bool changed;
  };
  const Case cases[] = {
      {{127, 0, 0}, dark, true},     // GUID bans, lobby players: 1.5:1
      {{38, 127, 0}, dark, true},    // IP bans: 3.3:1
      {{204, 204, 204}, dark, false}, // the lists' own text
      {{255, 255, 0}, light, true},  // on a light background it goes darker
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.GetAsString(wxC2S_CSS_SYNTAX));
    const wxColour shown = readableOn(c.text, c.back);
    EXPECT_GE(contrastRatio(shown, c.back), 4.5) << shown.GetAsString(wxC2S_CSS_SYNTAX);
    if (!c.changed) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    EXPECT_NE(shown, c.text);
    // Not pushed all the way to white or black: a variant of the colour, just readable enough.
    EXPECT_LT(contrastRatio(shown, c.back), 6.0) << shown.GetAsString(wxC2S_CSS_SYNTAX);
    EXPECT_NEAR(hueOf(shown), hueOf(c.text), 0.02) << shown.GetAsString(wxC2S_CSS_SYNTAX);
  }
  // The ratio itself: black on white is 21:1, a colour on itself 1:1.
  EXPECT_NEAR(contrastRatio(*wxBLACK, *wxWHITE), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(dark, dark), 1.0, 1e-9);
}

} // namespace
} // namespace korvane::ui
