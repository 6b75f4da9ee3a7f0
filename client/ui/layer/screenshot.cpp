// Window pictures from the X server through GDK.
#include "layer/screenshot.h"

#include "layer/ui_jobs.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>

namespace korvane::ui {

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

namespace {

void countPaint(GdkFrameClock *, gpointer counter) { ++*static_cast<int *>(counter); }

// GTK places widgets and paints them on its frame clock's ticks, and a text view lays its lines
// out between ticks: asks for a few full repaints and waits until they are done.
void waitForPaints(GtkWidget *toplevel) {
  constexpr int kPaints = 3;
  constexpr int kRounds = 400;
  constexpr int kPauseMs = 2;
  GdkFrameClock *clock = gtk_widget_get_frame_clock(toplevel);
  if (!clock) return;
  int paints = 0;
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(countPaint), &paints);
  int asked = 0;
  for (int round = 0; round < kRounds && paints < kPaints; ++round) {
    if (asked <= paints) {
      gtk_widget_queue_draw(toplevel);
      ++asked;
    }
    settleEvents();
    wxMilliSleep(kPauseMs);
  }
  g_signal_handler_disconnect(clock, handler);
  settleEvents();
}

// The widget tree as laid out now, drawn by GTK into an image surface of its own rather than read
// back from the screen, so other windows on the same display cannot cover it. The caller destroys it.
cairo_surface_t *drawnSurface(GtkWidget *widget) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gtk_widget_get_allocated_width(widget),
                                                        gtk_widget_get_allocated_height(widget));
  cairo_t *cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

} // namespace

wxImage drawnImage(wxWindow &window) {
  auto *widget = static_cast<GtkWidget *>(window.GetHandle());
  const wxSize size = window.GetClientSize();
  wxImage image;
  if (!widget || size.x <= 0 || size.y <= 0) return image;
  cairo_surface_t *surface = drawnSurface(widget);
  const int width = std::min(cairo_image_surface_get_width(surface), size.x);
  const int height = std::min(cairo_image_surface_get_height(surface), size.y);
  const unsigned char *pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  image.Create(width, height, false);
  unsigned char *out = image.GetData();
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const std::uint32_t *>(pixels + y * stride);
    for (int x = 0; x < width; ++x) {
      unsigned char *q = out + (y * width + x) * 3;
      q[0] = static_cast<unsigned char>(row[x] >> 16);
      q[1] = static_cast<unsigned char>(row[x] >> 8);
      q[2] = static_cast<unsigned char>(row[x]);
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

bool settleWindowSize(wxTopLevelWindow &window) {
  // Long enough for a loaded machine; each round also waits a few milliseconds for the X server.
  constexpr int kRounds = 400;
  constexpr int kPauseMs = 5;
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
  settleWindowSize(window);
  GtkWidget *widget = window.GetHandle();
  GdkWindow *gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gdkWindow) return false;
  waitForPaints(widget);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_surface_t *surface = drawnSurface(widget);
  GdkPixbuf *pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
  cairo_surface_destroy(surface);
  if (!pixbuf) return false;
  GError *error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return saved;
}

} // namespace korvane::ui
