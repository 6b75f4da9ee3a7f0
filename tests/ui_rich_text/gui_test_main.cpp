// Test main for the rich text view: a wx application under Xvfb in which GTK and GDK warnings fail
// the running test, and wx log messages go to stderr instead of dialogs.
#include <glib.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/log.h>

namespace {

void failOnLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  const char* kind = (level & G_LOG_LEVEL_CRITICAL) ? "critical" : "warning";
  ADD_FAILURE() << (domain ? domain : "?") << " " << kind << ": " << message;
}

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "Pango"}) g_log_set_handler(domain, levels, failOnLog, nullptr);
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
