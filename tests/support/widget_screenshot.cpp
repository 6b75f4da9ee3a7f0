// Helpers of the widget tests: event settling and screenshots.
#include "widget_screenshot.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <wx/app.h>

namespace korvane::ui::test {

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
