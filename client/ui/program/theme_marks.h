// The marks of check boxes and radio buttons in GTK's own theme, drawn without its SVG files.
#pragma once

struct _GdkScreen;
struct _GtkCssProvider;
struct _GtkSettings;

namespace korvane::ui {

// The theme whose marks this knows: GTK's built-in Adwaita (either variant).
inline constexpr char kBuiltInTheme[] = "Adwaita";

// Adwaita draws the marks of checked and mixed check boxes and radio buttons (menu items too) from
// SVG files first, which loads the SVG library at the first checked box (about 6 MB resident, and
// time at start-up); its fallback, the same marks pre-rendered as PNG files, draws the same pixels
// at scale 1 (enabled marks; disabled ones stay with the SVG files). While this lives, the theme
// is Adwaita and every monitor is at scale 1, the marks come from the PNG files; it follows later
// changes of theme and monitors. GUI thread, once the toolkit started, after preferDarkTheme (this
// makes GTK's settings, which parses the theme); a user's own style sheet still wins.
class PngMarks {
public:
  PngMarks();
  ~PngMarks();
  PngMarks(const PngMarks &) = delete;
  PngMarks &operator=(const PngMarks &) = delete;

  // Whether the PNG marks are in use now.
  bool active() const { return m_active; }

private:
  void update();
  static void onChange(void *self);

  _GdkScreen *m_screen = nullptr;
  _GtkSettings *m_settings = nullptr;
  _GtkCssProvider *m_provider = nullptr;
  unsigned long m_themeHandler = 0;
  unsigned long m_monitorHandler = 0;
  bool m_active = false;
};

} // namespace korvane::ui
