// korvane: the program's entry. The parameters are read as they are ("/c" is no option wx knows).
#include "app/crash_report.h"
#include "program/application.h"
#include "program/crash_box.h"
#include "program/desktop_leaks.h"

#include <string>
#include <vector>

#if defined(KORVANE_SANITIZE)
extern "C" const char *__lsan_default_suppressions() { return korvane::ui::kDesktopLeakSuppressions; }
#endif

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The fault handler starts the program again to show its report: "--crash-report
  // [--screenshot PNG] FILE", the file last.
  if (!args.empty() && args[0] == korvane::app::crash::kCrashReportOption) {
    if (args.size() == 2) return korvane::ui::showCrashReport(argv[0], args[1], "");
    if (args.size() == 4 && args[1] == "--screenshot") return korvane::ui::showCrashReport(argv[0], args[3], args[2]);
    return 2;
  }
  korvane::ui::ApplicationOptions options;
  options.args = std::move(args);
  return korvane::ui::runApplication(argv[0], std::move(options));
}
