// GTK's dark theme variant.
#include "layer/dark_theme.h"

#include <wx/image.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace korvane::ui {

namespace {

constexpr char kPreferDark[] = "gtk-application-prefer-dark-theme";

} // namespace

void preferDarkTheme() {
  // GTK parses the whole theme when it makes its settings object and again whenever the variant
  // changes: with dark as the setting's default, the dark variant is the only one it parses.
  if (auto *settingsClass = static_cast<GObjectClass *>(g_type_class_ref(GTK_TYPE_SETTINGS))) {
    GParamSpec *property = g_object_class_find_property(settingsClass, kPreferDark);
    if (property && G_IS_PARAM_SPEC_BOOLEAN(property)) G_PARAM_SPEC_BOOLEAN(property)->default_value = TRUE;
    g_type_class_unref(settingsClass);
  }
  GtkSettings *settings = gtk_settings_get_default();
  if (!settings) return;
  gboolean dark = FALSE;
  g_object_get(settings, kPreferDark, &dark, nullptr);
  // The settings existed before, or a user's settings file turned the variant off.
  if (!dark) g_object_set(settings, kPreferDark, TRUE, nullptr);
}

namespace {

double channelLuminance(unsigned char channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const wxColour &c) {
  return 0.2126 * channelLuminance(c.Red()) + 0.7152 * channelLuminance(c.Green()) +
         0.0722 * channelLuminance(c.Blue());
}

} // namespace

double contrastRatio(const wxColour &a, const wxColour &b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour readableOn(const wxColour &text, const wxColour &back, double minRatio) {
  if (contrastRatio(text, back) >= minRatio) return text;
  // The hue stays; the lightness moves away from the background's in small steps: towards white by
  // raising the value to full and then taking the saturation away, towards black by lowering the value.
  const wxImage::HSVValue hsv = wxImage::RGBtoHSV(wxImage::RGBValue(text.Red(), text.Green(), text.Blue()));
  const bool lighter = luminance(back) < 0.18;
  wxColour best = lighter ? *wxWHITE : *wxBLACK;
  for (int step = 1; step <= 200; ++step) {
    const double t = step / 200.0;
    double value = hsv.value;
    double saturation = hsv.saturation;
    if (lighter) {
      value = std::min(1.0, hsv.value + 2 * t * (1.0 - hsv.value));
      if (2 * t > 1.0) saturation = hsv.saturation * (2.0 - 2 * t);
    } else {
      value = hsv.value * (1.0 - t);
    }
    const wxImage::RGBValue rgb = wxImage::HSVtoRGB(wxImage::HSVValue(hsv.hue, saturation, value));
    const wxColour candidate(rgb.red, rgb.green, rgb.blue);
    if (contrastRatio(candidate, back) >= minRatio) {
      best = candidate;
      break;
    }
  }
  return best;
}

} // namespace korvane::ui
