/*
 * Opens GTK's default display and retries for up to 30 seconds while the X server only refuses or
 * drops the connection. Any other connection error, or reaching the deadline, fails with a message
 * on stderr.
 */
#include "test_display.h"

#include <gdk/gdk.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace korvane::testing {

bool openTestDisplay() {
  // A default display that is already open ends the call at once, so calling this again in the
  // same program costs nothing.
  if (gdk_display_get_default()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    if (GdkDisplay *display = gdk_display_open(nullptr)) {
      gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
      return true;
    }
    // Why GDK could not connect: only a refused or broken connection may pass.
    xcb_connection_t *probe = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(probe);
    xcb_disconnect(probe);
    // XCB_CONN_ERROR is the generic socket or stream error and is the only one retried, every 50
    // ms; a bad or missing DISPLAY gives another code and fails at once.
    if ((error != 0 && error != XCB_CONN_ERROR) || std::chrono::steady_clock::now() > deadline) {
      const char *name = std::getenv("DISPLAY");
      std::fprintf(stderr, "cannot open display %s (xcb error %d)\n", name ? name : "(none)", error);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

} // namespace korvane::testing
