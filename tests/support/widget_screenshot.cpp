// Helpers of the widget tests: event settling and screenshots.
#include "widget_screenshot.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "layer/screenshot.h"

namespace korvane::ui::test {

// Runs five rounds, because handling one batch (a resize, say) can queue more events and repaints.
// gdk_display_sync waits until the X server has processed every request so far.
void settle() {
  for (int round = 0; round < 5; ++round) {
    wxTheApp->ProcessPendingEvents();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
    wxTheApp->ProcessIdle();
  }
}

// Update() paints any invalid region first; settle() then lets GTK finish before the window is
// drawn into the image.
wxImage screenshot(wxWindow* window) {
  window->Update();
  settle();
  return drawnImage(*window);
}

std::string saveScreenshot(const wxImage& image, const std::string& name) {
  const std::filesystem::path dir = KORVANE_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  if (!image.SaveFile(path, wxBITMAP_TYPE_PNG)) ADD_FAILURE() << "cannot save " << path;
  return path;
}

// Each pixel becomes a 24-bit key, so (1,2,3) gives 0x010203. GetBottom and GetRight are
// inclusive, hence the +1. The area must lie inside the image.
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
