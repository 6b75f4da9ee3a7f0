// Test main for the widget tests: a wx application without a main loop, GTK and GDK warnings as
// test failures, and screenshot helpers.
#include "gui_test_support.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace korvane::ui::test {

namespace {

std::atomic<int> g_warningsOutsideTests{0};

bool isWatchedDomain(const char* domain) {
  if (!domain) return false;
  const std::string_view name(domain);
  return name == "Gtk" || name == "Gdk" || name == "GdkPixbuf";
}

// Every GLib message passes here (wx installs no writer of its own unless asked to).
GLogWriterOutput failOnGtkWarning(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  const bool serious = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0;
  if (serious) {
    const char* domain = nullptr;
    const char* message = "";
    for (gsize i = 0; i < count; ++i) {
      if (std::string_view(fields[i].key) == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
      if (std::string_view(fields[i].key) == "MESSAGE") message = static_cast<const char*>(fields[i].value);
    }
    if (isWatchedDomain(domain)) {
      if (::testing::UnitTest::GetInstance()->current_test_info() && wxIsMainThread()) {
        ADD_FAILURE() << domain << " warning: " << message;
      } else {
        ++g_warningsOutsideTests;
      }
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

class TestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

} // namespace

void settle() {
  for (int round = 0; round < 5; ++round) {
    wxTheApp->ProcessPendingEvents();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
    wxTheApp->ProcessIdle();
  }
}

wxImage screenshot(wxWindow* window) {
  window->Update();
  settle();
  // GTK draws the widget tree into an image of our own, so windows of other tests sharing the
  // display cannot cover it.
  GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
  const wxSize size = window->GetClientSize();
  wxImage image;
  if (!widget || size.x <= 0 || size.y <= 0) return image;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int shotWidth = std::min(width, size.x);
  const int shotHeight = std::min(height, size.y);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  image.Create(shotWidth, shotHeight, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < shotHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
    for (int x = 0; x < shotWidth; ++x) {
      unsigned char* q = out + (y * shotWidth + x) * 3;
      q[0] = static_cast<unsigned char>(row[x] >> 16);
      q[1] = static_cast<unsigned char>(row[x] >> 8);
      q[2] = static_cast<unsigned char>(row[x]);
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

std::string saveScreenshot(const wxImage& image, const std::string& name) {
  const std::filesystem::path dir = KORVANE_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  if (!image.SaveFile(path, wxBITMAP_TYPE_PNG)) ADD_FAILURE() << "cannot save " << path;
  return path;
}

int distinctColours(const wxImage& image, const wxRect& area) {
  std::set<unsigned long> colours;
  for (int y = area.y; y < area.GetBottom() + 1; ++y) {
    for (int x = area.x; x < area.GetRight() + 1; ++x) {
      colours.insert((unsigned long)image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y));
    }
  }
  return static_cast<int>(colours.size());
}

} // namespace korvane::ui::test

// The font library's caches live until exit; it never calls into this program, so no leak of
// ours can hide behind it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery at build time has no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  g_log_set_writer_func(korvane::ui::test::failOnGtkWarning, nullptr, nullptr);
  // No accessibility bus under Xvfb: the bridge would only warn and keep its allocations.
  setenv("NO_AT_BRIDGE", "1", 1);
  wxApp::SetInstance(new korvane::ui::test::TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the GUI (no display?)\n");
    return 1;
  }
  wxInitAllImageHandlers();
  int result = RUN_ALL_TESTS();
  // A selection made in a text control is offered as the X primary selection; give it up.
  wxTheClipboard->UsePrimarySelection(true);
  wxTheClipboard->Clear();
  korvane::ui::test::settle();
  wxTheApp->OnExit();
  wxEntryCleanup();
  if (korvane::ui::test::g_warningsOutsideTests > 0) {
    std::fprintf(stderr, "%d GTK/GDK warnings outside the tests\n", korvane::ui::test::g_warningsOutsideTests.load());
    result = 1;
  }
  return result;
}
