// The fatal-error report from forked children that really fault: the exact lines, the code address
// inside the faulting function, and death by the same signal.
#include "app/crash_report.h"
#include "app_test_support.h"
#include "platform/thread_start.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// The children's faults must reach our handler, not a sanitizer's.
extern "C" const char *__asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:allow_user_segv_handler=1";
}

// The faulting functions, exported so that dladdr names them.
extern "C" {

[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] void korvane_crash_write_low() {
  volatile std::uintptr_t address = 0x10;
  *reinterpret_cast<volatile int *>(address) = 1;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] int korvane_crash_divide(int divisor) {
  volatile int d = divisor;
  return 1000 / d;
}

[[gnu::noinline]] void korvane_crash_trap() { __builtin_trap(); }

[[gnu::noinline, gnu::no_sanitize("address")]] int korvane_crash_recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: depth only grows
  return korvane_crash_recurse(depth + 1) + frame[0];
}

}  // extern "C"

namespace korvane::app::crash {
namespace {

using testing::TempDir;

struct ChildResult {
  int signal = 0;  // the signal that ended the child, 0 when it exited
  std::string report;
  std::string stderrText;
};

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string programPath() {
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string programName() { return programPath().substr(programPath().rfind('/') + 1); }

// Forks a child without a display that installs the handler and runs `fault`.
ChildResult runFaultingChild(const TempDir &dir, const std::function<void()> &fault) {
  const std::string reportPath = dir.file(kCrashFileName);
  const std::string stderrPath = dir.file("stderr.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(stderrPath.c_str(), "w", stderr);
    installCrashHandler({{reportPath}, {}, programPath()});
    fault();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildResult result;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.report = readFile(reportPath);
  result.stderrText = readFile(stderrPath);
  return result;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The symbol dladdr gives for the address on a "Code Address:    $..." line.
std::string functionAt(const std::string &codeAddressLine) {
  const std::string prefix = "Code Address:    $";
  if (codeAddressLine.rfind(prefix, 0) != 0) return "(no code address)";
  const auto address = std::stoull(codeAddressLine.substr(prefix.size()), nullptr, 16);
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(address), &info) == 0 || info.dli_sname == nullptr) return "(unresolved)";
  return info.dli_sname;
}

struct Fault {
  const char *name;
  std::function<void()> run;
  int signal;
  const char *message;
  const char *code;
  const char *function;  // where the code address lies; null: in the C library
  const char *target;    // the "Target Address:" line, null for none
};

TEST(CrashReport, FaultingChildrenReportExactLinesAndDieByTheirSignal) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps the fault signals for itself";
#endif
  const std::vector<Fault> faults = {
      {"write to 0x10", korvane_crash_write_low, SIGSEGV, "Invalid memory access", "-1073741819",
       "korvane_crash_write_low", "Target Address:  $10"},
      {"integer division by zero", [] { std::printf("%d", korvane_crash_divide(0)); }, SIGFPE,
       "Division by zero ", "-1073741676", "korvane_crash_divide", nullptr},
      {"abort()", [] { std::abort(); }, SIGABRT, "Unknown error code", "1073741845", nullptr, nullptr},
      {"recursion in a worker",
       [] {
         std::thread worker([] {
           platform::threadStarted();  // the hook the handler's install set
           std::printf("%d", korvane_crash_recurse(0));
         });
         worker.join();
       },
       SIGSEGV, "Stack overflow", "-1073741571", "korvane_crash_recurse", nullptr},
      {"__builtin_trap()", korvane_crash_trap, SIGILL, "Illegal instruction", "-1073741795", "korvane_crash_trap",
       nullptr},
  };
  for (const Fault &f : faults) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const ChildResult child = runFaultingChild(dir, f.run);
    EXPECT_EQ(child.signal, f.signal);
    EXPECT_EQ(child.stderrText, child.report) << "the same report goes to stderr";
    const std::vector<std::string> got = lines(child.report);
    ASSERT_EQ(got.size(), f.target ? 7u : 6u) << child.report;
    EXPECT_EQ(got[0], "A program error was detected:");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], std::string("Error Message:   ") + f.message);
    EXPECT_EQ(got[3], std::string("Error Code:      ") + f.code);
    EXPECT_EQ(got[4].substr(0, 18), "Code Address:    $");
    if (f.function) {
      EXPECT_EQ(functionAt(got[4]), f.function);
      EXPECT_EQ(got[5], "Module:    " + programName());
    } else {
      EXPECT_EQ(got[5].rfind("Module:    libc.so", 0), 0u) << got[5];
    }
    if (f.target) {
      EXPECT_EQ(got[6], f.target);
    }
    EXPECT_EQ(child.report.back(), '\n');
    EXPECT_EQ(child.report.find('\r'), std::string::npos);
  }
}

TEST(CrashReport, FaultInsideTheReportMakesNoSecondReport) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps the fault signals for itself";
#endif
  TempDir dir;
  // The report file is a folder and the fall-back path lies in a missing folder: nothing is written
  // but stderr, and the child still dies by its own signal, once.
  std::filesystem::create_directory(dir.file(kCrashFileName));
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(dir.file("stderr.txt").c_str(), "w", stderr);
    installCrashHandler({{dir.file(kCrashFileName), dir.file("missing/korvane-crash.txt")}, {}, programPath()});
    korvane_crash_write_low();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string text = readFile(dir.file("stderr.txt"));
  EXPECT_EQ(text.find("A program error was detected:"), 0u);
  EXPECT_EQ(text.find("A program error was detected:", 1), std::string::npos);
}

TEST(CrashReport, SignalCodesMapToExceptionCodes) {
  struct Mapping {
    int signal, siCode;
    bool stackGuard;
    std::uint32_t code;
  };
  const Mapping mappings[] = {
      {SIGSEGV, SEGV_MAPERR, false, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
      {SIGBUS, BUS_ADRALN, false, 0x80000002},   {SIGBUS, BUS_ADRERR, false, 0xC0000006},
      {SIGFPE, FPE_INTDIV, false, 0xC0000094},   {SIGFPE, FPE_INTOVF, false, 0xC0000095},
      {SIGFPE, FPE_FLTDIV, false, 0xC000008E},   {SIGFPE, FPE_FLTOVF, false, 0xC0000091},
      {SIGFPE, FPE_FLTUND, false, 0xC0000093},   {SIGFPE, FPE_FLTRES, false, 0xC000008F},
      {SIGFPE, FPE_FLTINV, false, 0xC0000090},   {SIGFPE, FPE_FLTSUB, false, 0xC000008C},
      {SIGILL, ILL_PRVOPC, false, 0xC0000096},   {SIGILL, ILL_ILLOPN, false, 0xC000001D},
      {SIGTRAP, TRAP_BRKPT, false, 0x80000003},  {SIGTRAP, TRAP_TRACE, false, 0x80000004},
      {SIGABRT, SI_TKILL, false, 0x40000015},
  };
  for (const Mapping &m : mappings) {
    SCOPED_TRACE(std::to_string(m.signal) + "/" + std::to_string(m.siCode));
    EXPECT_EQ(exceptionCode(m.signal, m.siCode, m.stackGuard), m.code);
  }
}

TEST(CrashReport, AddressesKeepAllSixtyFourBits) {
  FaultInfo info;
  info.code = kAccessViolation;
  info.codeAddress = 0x7F12'3456'789AULL;
  info.hasTarget = true;
  info.targetAddress = 0xFFFF'8000'0000'0000ULL;
  info.module = "OrvitexLIBx64.so";
  EXPECT_EQ(reportText(info), "A program error was detected:\n\n"
                              "Error Message:   Invalid memory access\n"
                              "Error Code:      -1073741819\n"
                              "Code Address:    $7F123456789A\n"
                              "Module:    OrvitexLIBx64.so\n"
                              "Target Address:  $FFFF800000000000\n");
}

// With a display the handler starts the program's box for the report, and the faulting process
// still ends at once by its signal. The box saves its picture and ends.
TEST(CrashReport, WithADisplayTheBoxShowsTheReport) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps the fault signals for itself";
#endif
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  TempDir dir;
  const std::string picture = std::string(KORVANE_SCREENSHOT_DIR) + "/crash_report_box.png";
  std::filesystem::create_directories(KORVANE_SCREENSHOT_DIR);
  std::filesystem::remove(picture);
  // The box, orphaned when the faulting child dies, is reaped here.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(dir.file("stderr.txt").c_str(), "w", stderr);
    // No accessibility bus on the test display (its bridge would keep what it read until exit).
    ::setenv("NO_AT_BRIDGE", "1", 1);
    installCrashHandler({{dir.file(kCrashFileName)},
                         {std::string(KORVANE_BIN_DIR) + "/korvane", kCrashReportOption, "--screenshot", picture},
                         programPath()});
    korvane_crash_write_low();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  // The box process: ends by itself once its picture is saved.
  int boxStatus = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t box = 0;
  while ((box = ::waitpid(-1, &boxStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(box, 0) << "the box did not end";
  // The box writes to the faulting child's error output.
  ASSERT_TRUE(WIFEXITED(boxStatus)) << readFile(dir.file("stderr.txt"));
  EXPECT_EQ(WEXITSTATUS(boxStatus), 0) << readFile(dir.file("stderr.txt"));
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
}

} // namespace
} // namespace korvane::app::crash
