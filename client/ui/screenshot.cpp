// Window pictures from the X server through GDK.
#include "screenshot.h"

#include "ui_jobs.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

namespace korvane::ui {

// Five rounds of draining pending events, posted jobs and idle handlers. When no event loop is
// running, a temporary GUI loop is activated so that Yield has one to work on.
void settleEvents() {
  for (int round = 0; round < 5; ++round) {
    if (wxEventLoopBase *active = wxEventLoopBase::GetActive()) {
      active->Yield(true);
    } else {
      wxGUIEventLoop loop;
      wxEventLoopActivator activate(&loop);
      loop.Yield(true);
    }
    runPostedJobs();
    if (wxTheApp) wxTheApp->ProcessIdle();
  }
}

bool settleWindowSize(wxTopLevelWindow &window) {
  // Long enough for a loaded machine; each round also waits a few milliseconds for the X server.
  constexpr int kRounds = 400;
  constexpr int kPauseMs = 5;
  // Returns true once the GDK window is viewable and its size equals the wx size. After 400
  // rounds, with at least 2 seconds of sleeps, it returns false.
  for (int round = 0; round < kRounds; ++round) {
    settleEvents();
    GtkWidget *widget = window.GetHandle();
    GdkWindow *gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (gdkWindow && gdk_window_is_viewable(gdkWindow) && gdk_window_get_width(gdkWindow) == window.GetSize().x &&
        gdk_window_get_height(gdkWindow) == window.GetSize().y) {
      settleEvents();
      return true;
    }
    wxMilliSleep(kPauseMs);
  }
  return false;
}

bool saveWindowPng(wxTopLevelWindow &window, const std::string &path) {
  window.Refresh();
  window.Update();
  // The result is ignored, so a window that never settles is still captured at whatever size GDK
  // reports.
  settleWindowSize(window);
  GtkWidget *widget = window.GetHandle();
  GdkWindow *gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gdkWindow) return false;
  // Flushes pending drawing to the X server so the pixels read back include the refresh above.
  gdk_display_sync(gdk_window_get_display(gdkWindow));
  const int width = gdk_window_get_width(gdkWindow);
  const int height = gdk_window_get_height(gdkWindow);
  GdkPixbuf *pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, width, height);
  if (!pixbuf) return false;
  GError *error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  // The GError is only freed; the return value alone reports failure.
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return saved;
}

} // namespace korvane::ui
