// Main of the GUI tests: a wx application on the test display, GoogleTest inside it, and a GLib
// log handler that fails the running test on every Gtk or Gdk warning.
#include "gui_test_support.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/debug.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_warningsOutsideTests{0};

bool isGtkWarning(const char *domain, GLogLevelFlags level) {
  if (!domain || (std::strncmp(domain, "Gtk", 3) != 0 && std::strncmp(domain, "Gdk", 3) != 0)) return false;
  return (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0;
}

void report(const char *domain, GLogLevelFlags level, const char *message) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
  std::fprintf(stderr, "[%s] %s\n", domain ? domain : "?", message ? message : "");
  if (!isGtkWarning(domain, level)) return;
  if (testing::UnitTest::GetInstance()->current_test_info()) {
    ADD_FAILURE() << "GTK warning: [" << domain << "] " << (message ? message : "");
  } else {
    ++g_warningsOutsideTests;
  }
}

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
  if ((level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) == 0) report(domain, level, message);
  return G_LOG_WRITER_HANDLED;
}

void failOnAssert(const wxString &file, int line, const wxString &func, const wxString &cond, const wxString &msg) {
  const std::string text = (file + ":" + std::to_string(line) + " " + func + ": " + cond + " " + msg).utf8_string();
  std::fprintf(stderr, "wx assertion: %s\n", text.c_str());
  if (testing::UnitTest::GetInstance()->current_test_info()) {
    ADD_FAILURE() << "wx assertion: " << text;
  } else {
    ++g_warningsOutsideTests;
  }
}

class TestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

} // namespace

// The font library keeps its caches until the process ends; they are no leak of this program.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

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
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the wx application (no display?)\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  korvane::ui::testing::closeAllWindows();
  wxTheApp->OnExit();
  wxEntryCleanup();
  if (g_warningsOutsideTests.load() > 0) {
    std::fprintf(stderr, "%d GTK warning(s) outside the tests\n", g_warningsOutsideTests.load());
    return 1;
  }
  return result;
}
