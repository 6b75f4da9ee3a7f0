// GTK's dark theme variant.
#include "dark_theme.h"

#include <gtk/gtk.h>

namespace korvane::ui {

void preferDarkTheme() {
  if (GtkSettings *settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
}

} // namespace korvane::ui
