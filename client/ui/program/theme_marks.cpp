// PNG marks for Adwaita's check boxes and radio buttons.
#include "program/theme_marks.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace korvane::ui {

namespace {

// Adwaita's four rules that name SVG files, with their selectors, taking the pre-rendered PNG
// beside each SVG, recoloured as the theme's fallback does. Not for disabled marks: their
// translucent colour comes out a shade apart, so they keep the theme's own rules.
constexpr char kMarksCss[] =
    "check:checked:not(:disabled) { -gtk-icon-source: "
    "-gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/Adwaita/assets/check-symbolic.symbolic.png\")); }\n"
    "check:indeterminate:not(:disabled) { -gtk-icon-source: "
    "-gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/Adwaita/assets/dash-symbolic.symbolic.png\")); }\n"
    "treeview.view radio:checked:selected:not(:disabled), radio:checked:not(:disabled) { -gtk-icon-source: "
    "-gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/Adwaita/assets/bullet-symbolic.symbolic.png\")); }\n"
    "treeview.view radio:indeterminate:selected:not(:disabled), radio:indeterminate:not(:disabled) { "
    "-gtk-icon-source: "
    "-gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/Adwaita/assets/dash-symbolic.symbolic.png\")); }\n";

// The theme GTK draws with: GTK_THEME ("name" or "name:variant") before the setting.
bool builtInThemeInUse(GtkSettings *settings) {
  if (const char *forced = std::getenv("GTK_THEME"); forced && *forced) {
    const std::string name(forced, std::strcspn(forced, ":"));
    return name == kBuiltInTheme;
  }
  gchar *name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  const bool builtIn = name && std::strcmp(name, kBuiltInTheme) == 0;
  g_free(name);
  return builtIn;
}

// The PNG files are drawn at their size: at a larger scale the SVG files stay sharper.
bool everyMonitorAtScaleOne(GdkDisplay *display) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, i)) != 1) return false;
  }
  return true;
}

} // namespace

PngMarks::PngMarks() : m_screen(gdk_screen_get_default()) {
  m_settings = m_screen ? gtk_settings_get_for_screen(m_screen) : nullptr;
  if (!m_settings) return;
  m_provider = gtk_css_provider_new();
  if (!gtk_css_provider_load_from_data(m_provider, kMarksCss, -1, nullptr)) {
    g_clear_object(&m_provider);
    return;
  }
  g_object_ref(m_settings);
  g_object_ref(m_screen);
  // Swapped: the handler gets `this` first, and ignores what follows.
  m_themeHandler = g_signal_connect_swapped(m_settings, "notify::gtk-theme-name", G_CALLBACK(onChange), this);
  m_monitorHandler = g_signal_connect_swapped(m_screen, "monitors-changed", G_CALLBACK(onChange), this);
  update();
}

PngMarks::~PngMarks() {
  if (!m_provider) return;
  g_signal_handler_disconnect(m_settings, m_themeHandler);
  g_signal_handler_disconnect(m_screen, m_monitorHandler);
  if (m_active) gtk_style_context_remove_provider_for_screen(m_screen, GTK_STYLE_PROVIDER(m_provider));
  g_object_unref(m_provider);
  g_object_unref(m_screen);
  g_object_unref(m_settings);
}

void PngMarks::update() {
  const bool wanted = builtInThemeInUse(m_settings) && everyMonitorAtScaleOne(gdk_screen_get_display(m_screen));
  if (wanted == m_active) return;
  if (wanted) {
    gtk_style_context_add_provider_for_screen(m_screen, GTK_STYLE_PROVIDER(m_provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  } else {
    gtk_style_context_remove_provider_for_screen(m_screen, GTK_STYLE_PROVIDER(m_provider));
  }
  m_active = wanted;
}

void PngMarks::onChange(void *self) { static_cast<PngMarks *>(self)->update(); }

} // namespace korvane::ui
