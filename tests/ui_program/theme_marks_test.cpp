// The PNG marks of GTK's own theme: the same pixels as its SVG marks, and only with that theme.
#include "program/theme_marks.h"

#include <gtk/gtk.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "widget_screenshot.h"

namespace korvane::ui {
namespace {

// Every mark the theme draws from its files: checked, mixed, checked radio, checked but disabled.
wxFrame *frameWithMarks() {
  auto *frame = new wxFrame(nullptr, wxID_ANY, "Marks", wxPoint(0, 0), wxSize(320, 90));
  auto *panel = new wxPanel(frame);
  (new wxCheckBox(panel, wxID_ANY, "Autoscroll", wxPoint(10, 10)))->SetValue(true);
  auto *mixed = new wxCheckBox(panel, wxID_ANY, "Mixed", wxPoint(150, 10), wxDefaultSize, wxCHK_3STATE);
  mixed->Set3StateValue(wxCHK_UNDETERMINED);
  new wxRadioButton(panel, wxID_ANY, "One", wxPoint(10, 45), wxDefaultSize, wxRB_GROUP);
  (new wxRadioButton(panel, wxID_ANY, "Two", wxPoint(90, 45)))->SetValue(true);
  auto *off = new wxCheckBox(panel, wxID_ANY, "Off", wxPoint(190, 45));
  off->SetValue(true);
  off->Disable();
  frame->Show();
  test::settle();
  return frame;
}

bool samePixels(const wxImage &a, const wxImage &b) {
  return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
         std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// In the window's normal state and in the backdrop state of a window without focus.
TEST(PngMarks, DrawTheSamePixelsAsTheThemesSvgMarks) {
  wxFrame *frame = frameWithMarks();
  GtkWidget *top = static_cast<GtkWidget *>(frame->GetHandle());
  for (const bool backdrop : {false, true}) {
    SCOPED_TRACE(backdrop ? "backdrop" : "normal");
    if (backdrop) gtk_widget_set_state_flags(top, GTK_STATE_FLAG_BACKDROP, FALSE);
    test::settle();
    const wxImage fromSvg = test::screenshot(frame);
    PngMarks marks;
    ASSERT_TRUE(marks.active()) << "the test display draws with GTK's own theme at scale 1";
    test::settle();
    const wxImage fromPng = test::screenshot(frame);
    const std::string name = backdrop ? "marks_backdrop" : "marks";
    test::saveScreenshot(fromSvg, name + "_svg.png");
    test::saveScreenshot(fromPng, name + "_png.png");
    EXPECT_TRUE(samePixels(fromSvg, fromPng));
    // The marks are there at all: the checked box shows more than its fill and border.
    EXPECT_GT(test::distinctColours(fromPng, wxRect(10, 10, 16, 16)), 2);
  }
  frame->Destroy();
  test::settle();
}

// The theme as GTK's setting and GTK_THEME name it, restored at the end.
class ThemeName {
public:
  ThemeName() {
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &m_setting, nullptr);
    if (const char *forced = std::getenv("GTK_THEME")) m_forced = forced;
  }
  ~ThemeName() {
    set(m_setting ? m_setting : "Adwaita", m_forced);
    g_free(m_setting);
  }
  static void set(const char *setting, const std::optional<std::string> &forced) {
    if (forced) ::setenv("GTK_THEME", forced->c_str(), 1);
    else ::unsetenv("GTK_THEME");
    g_object_set(gtk_settings_get_default(), "gtk-theme-name", setting, nullptr);
  }

private:
  gchar *m_setting = nullptr;
  std::optional<std::string> m_forced;
};

TEST(PngMarks, OnlyWhileGtksOwnThemeDraws) {
  struct Case {
    const char *name;
    const char *setting;
    std::optional<std::string> forced;
    bool active;
  };
  const Case cases[] = {{"GTK's own theme", "Adwaita", std::nullopt, true},
                        {"another theme", "HighContrast", std::nullopt, false},
                        {"another theme forced over GTK's own", "Adwaita", "HighContrast", false},
                        {"GTK's own dark variant forced", "HighContrast", "Adwaita:dark", true}};
  ThemeName saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ThemeName::set(c.setting, c.forced);
    PngMarks marks;
    EXPECT_EQ(marks.active(), c.active);
  }
  // It follows a change of theme while it lives.
  ThemeName::set("Adwaita", std::nullopt);
  PngMarks marks;
  ThemeName::set("HighContrast", std::nullopt);
  EXPECT_FALSE(marks.active());
  ThemeName::set("Adwaita", std::nullopt);
  EXPECT_TRUE(marks.active());
}

} // namespace
} // namespace korvane::ui
