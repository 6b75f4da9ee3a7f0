// The fatal-error report: a handler for the fault signals that writes what failed and where to
// stderr and "korvane-crash.txt", starts a separate process to show it when a display exists, and
// ends the process by the same signal. Everything the handler needs is prepared at install.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::crash {

inline constexpr char kCrashFileName[] = "korvane-crash.txt";
// The program shows a report file in a box when started with this option and the file's path.
inline constexpr char kCrashReportOption[] = "--crash-report";

// Exception codes of the report.
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kMisaligned = 0x80000002;
inline constexpr std::uint32_t kPageError = 0xC0000006;
inline constexpr std::uint32_t kIntegerDivide = 0xC0000094;
inline constexpr std::uint32_t kIntegerOverflow = 0xC0000095;
inline constexpr std::uint32_t kFloatDivide = 0xC000008E;
inline constexpr std::uint32_t kFloatOverflow = 0xC0000091;
inline constexpr std::uint32_t kFloatUnderflow = 0xC0000093;
inline constexpr std::uint32_t kFloatInexact = 0xC000008F;
inline constexpr std::uint32_t kFloatInvalid = 0xC0000090;
inline constexpr std::uint32_t kArrayBounds = 0xC000008C;
inline constexpr std::uint32_t kPrivileged = 0xC0000096;
inline constexpr std::uint32_t kIllegal = 0xC000001D;
inline constexpr std::uint32_t kBreakpoint = 0x80000003;
inline constexpr std::uint32_t kSingleStep = 0x80000004;
inline constexpr std::uint32_t kAbort = 0x40000015;

// Where the report goes and how it is shown.
struct CrashReportSetup {
  // Tried in order: beside the program, then the data folder.
  std::vector<std::string> reportPaths;
  // The program and leading arguments that show a report file (the file's path is appended), for
  // example {"/opt/korvane/korvane", "--crash-report"}; empty when there is no display.
  std::vector<std::string> boxCommand;
  // The program file, named for faults in the main executable.
  std::string programPath;
};

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT, prepares the
// calling thread and makes prepareThread the platform's thread-start hook. Call once, on the main
// thread, before other threads start; a later call replaces the setup (tests).
void installCrashHandler(const CrashReportSetup &setup);

// Gives the calling thread an alternate signal stack and notes its stack's bounds, so that a stack
// overflow in it is reported too. Threads run it through platform::threadStarted; the stack is
// freed when the thread ends.
void prepareThread();

// The parts of a report. Formatting allocates nothing (the handler uses it).
struct FaultInfo {
  std::uint32_t code = 0;
  std::uint64_t codeAddress = 0;
  bool hasTarget = false;
  std::uint64_t targetAddress = 0;
  const char *module = "unknown";
};

// The exception code of a signal and its si_code; `stackGuard` for a SIGSEGV in a stack's guard.
std::uint32_t exceptionCode(int signal, int siCode, bool stackGuard);
// The text of an exception code, "Unknown error code" for codes without one.
const char *exceptionText(std::uint32_t code);
// Writes the report (LF-ended lines) into `buffer` and returns its length, cut to `size`.
std::size_t formatReport(const FaultInfo &info, char *buffer, std::size_t size);
// The same as a string (tests, and the box program's own checks).
std::string reportText(const FaultInfo &info);

} // namespace korvane::app::crash
