// The box that shows a fatal-error report: the program started again by the fault handler with
// "--crash-report FILE" shows the report file's text, titled "Korvane", with an OK button.
#pragma once

#include <string>

namespace korvane::ui {

// Longest report text shown; a report is a few short lines.
inline constexpr std::size_t kMaxCrashReportBytes = 4096;

// Starts the toolkit, shows the box until OK, and returns the exit code (non-zero without a
// display). With `screenshotPath`, saves the box as a PNG and ends without waiting for OK.
int showCrashReport(const char *argv0, const std::string &reportPath, const std::string &screenshotPath);

} // namespace korvane::ui
