// Main of the GUI test binaries: a wx application on the test display (xvfb-run) with GoogleTest
// inside it. Every Gtk, Gdk, GLib-GObject or Pango warning and every wx assertion fails the running
// test, or the binary when it comes outside a test; wx log messages go to stderr, never to a box.
#include "layer/screenshot.h"
#include "test_display.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<int> g_warningsOutsideTests{0};

bool isWatched(const char *domain, GLogLevelFlags level) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0 || !domain) return false;
  return std::strncmp(domain, "Gtk", 3) == 0 || std::strncmp(domain, "Gdk", 3) == 0 ||
         std::strcmp(domain, "GLib-GObject") == 0 || std::strcmp(domain, "Pango") == 0;
}

void fail(const std::string &what) {
  if (testing::UnitTest::GetInstance()->current_test_info()) {
    ADD_FAILURE() << what;
  } else {
    ++g_warningsOutsideTests;
  }
}

void report(const char *domain, GLogLevelFlags level, const char *message) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
  std::fprintf(stderr, "[%s] %s\n", domain ? domain : "?", message ? message : "");
  if (isWatched(domain, level)) fail(std::string(domain) + " warning: " + (message ? message : ""));
}

// Classic g_log calls reach the handler, structured logging the writer.
void logHandler(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
  report(domain, level, message);
}

GLogWriterOutput logWriter(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer) {
  const char *domain = nullptr;
  const char *message = nullptr;
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char *>(fields[i].value);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char *>(fields[i].value);
  }
  report(domain, level, message);
  return G_LOG_WRITER_HANDLED;
}

void failOnAssert(const wxString &file, int line, const wxString &func, const wxString &cond, const wxString &msg) {
  const std::string text = (file + ":" + std::to_string(line) + " " + func + ": " + cond + " " + msg).utf8_string();
  std::fprintf(stderr, "wx assertion: %s\n", text.c_str());
  fail("wx assertion: " + text);
}

class TestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

void destroyAllWindows() {
  for (int round = 0; round < 3; ++round) {
    std::vector<wxWindow *> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow *w : windows) {
      if (!w->IsBeingDeleted()) w->Destroy();
    }
    korvane::ui::settleEvents();
  }
}

} // namespace

int main(int argc, char **argv) {
  // No accessibility bus on the test display (its bridge would keep what it read until exit).
  setenv("NO_AT_BRIDGE", "1", 1);
  g_log_set_writer_func(logWriter, nullptr, nullptr);
  g_log_set_default_handler(logHandler, nullptr);
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  wxSetAssertHandler(failOnAssert);
  wxApp::SetInstance(new TestApp());
  if (!korvane::testing::openTestDisplay()) return 1;
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the wx application on display %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxInitAllImageHandlers();
  // Pictures show the final state of a change, not a frame of its transition.
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  const int result = RUN_ALL_TESTS();
  destroyAllWindows();
  // What this program offers as the X clipboard or primary selection is freed when it gives the
  // selection up, or when it learns that another program on the display took it over.
  for (const bool primary : {true, false}) {
    wxTheClipboard->UsePrimarySelection(primary);
    wxTheClipboard->Clear();
  }
  korvane::ui::settleEvents();
  wxTheApp->OnExit();
  wxEntryCleanup();
  if (g_warningsOutsideTests.load() > 0) {
    std::fprintf(stderr, "%d warning(s) or assertion(s) outside the tests\n", g_warningsOutsideTests.load());
    return 1;
  }
  return result;
}
