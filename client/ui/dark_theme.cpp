// GTK's dark theme variant.
#include "dark_theme.h"

#include <gtk/gtk.h>

namespace korvane::ui {

namespace {

constexpr char kPreferDark[] = "gtk-application-prefer-dark-theme";

} // namespace

void preferDarkTheme() {
  // GTK parses the whole theme when it makes its settings object and again whenever the variant
  // changes: with dark as the setting's default, the dark variant is the only one it parses.
  if (auto *settingsClass = static_cast<GObjectClass *>(g_type_class_ref(GTK_TYPE_SETTINGS))) {
    GParamSpec *spec = g_object_class_find_property(settingsClass, kPreferDark);
    if (spec && G_IS_PARAM_SPEC_BOOLEAN(spec)) G_PARAM_SPEC_BOOLEAN(spec)->default_value = TRUE;
    g_type_class_unref(settingsClass);
  }
  GtkSettings *settings = gtk_settings_get_default();
  if (!settings) return;
  gboolean dark = FALSE;
  g_object_get(settings, kPreferDark, &dark, nullptr);
  // The settings existed before, or a user's settings file turned the variant off.
  if (!dark) g_object_set(settings, kPreferDark, TRUE, nullptr);
}

} // namespace korvane::ui
