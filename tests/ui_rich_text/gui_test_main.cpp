// Test main for the rich text view: a wx application under Xvfb in which GTK and GDK warnings fail
// the running test, and wx log messages go to stderr instead of dialogs.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include <wx/app.h>
#include <wx/log.h>

namespace {

bool isWatchedDomain(std::string_view domain) {
  return domain == "Gtk" || domain == "Gdk" || domain == "GLib-GObject" || domain == "Pango";
}

void reportWarning(const char* domain, const char* message) {
  if (::testing::UnitTest::GetInstance()->current_test_info())
    ADD_FAILURE() << domain << " warning: " << message;
  else
    return;  // outside a test: GLib prints it below
}

// Structured logging (GLib 2.50 on) reaches the writer; classic g_log calls reach the handler.
GLogWriterOutput writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
    const char* domain = "";
    const char* message = "";
    for (gsize i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
      if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
    }
    if (isWatchedDomain(domain)) reportWarning(domain, message);
  }
  return g_log_writer_default(level, fields, count, data);
}

void handler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (domain && isWatchedDomain(domain)) reportWarning(domain, message);
  g_log_default_handler(domain, level, message, data);
}

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  g_log_set_writer_func(writer, nullptr, nullptr);
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "Pango"}) g_log_set_handler(domain, levels, handler, nullptr);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
