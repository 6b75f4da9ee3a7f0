// The fault-signal handler and its report. Inside the handler only async-signal-safe calls run:
// no allocation, no stdio, no locks of our own; paths and argument vectors are prepared at install.
#include "app/crash_report.h"

#include "platform/thread_start.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

// The process environment, handed unchanged to the box command through execve.
extern char **environ;

namespace korvane::app::crash {

namespace {

// The handler is installed for every one of these signals, and all of them are blocked while it
// runs.
constexpr std::array<int, 6> kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// A fault this close to a stack's end or to the stack pointer is taken for a stack overflow: a
// frame never reaches further than this past the guard page.
constexpr std::uintptr_t kStackGuardWindow = 64 * 1024;
// Room for the handler (module walk, formatting, _Fork) and for sanitizer-instrumented frames.
constexpr std::size_t kAltStackSize = 256 * 1024;
// The whole report is formatted into a stack buffer of this size, and Writer drops any text past
// it.
constexpr std::size_t kReportBufferSize = 1024;
// Only the first two report paths that fit are kept. The second is tried only when writing the
// first one fails.
constexpr std::size_t kMaxReportPaths = 2;
// Program, its leading options, the report path, the terminating null.
constexpr std::size_t kMaxBoxArgs = 8;
// While one thread reports, a second faulting thread waits this long for the process to end.
constexpr int kOtherReporterWaitMs = 10000;

// --- Prepared at install, read by the handler ---
struct Prepared {
  // These are fixed arrays filled before the handler is installed, so the handler reads the paths
  // without allocating.
  std::array<std::array<char, PATH_MAX>, kMaxReportPaths> reportPaths{};
  std::size_t reportPathCount = 0;
  std::array<std::array<char, PATH_MAX>, kMaxBoxArgs> boxArgs{};
  std::size_t boxArgCount = 0;  // 0: no box
  // One argument vector per report path: the box arguments, that path, null.
  std::array<std::array<char *, kMaxBoxArgs + 2>, kMaxReportPaths> boxArgv{};
  // The name reported for the main program, whose entry in the loaded-module list has no name.
  std::array<char, PATH_MAX> programName{};
};
Prepared g_prepared;
// The thread id of the thread that is reporting, or 0 while none is.
std::atomic<long> g_reportingThread{0};

// The calling thread's stack, noted by prepareThread.
[[gnu::tls_model("initial-exec")]] thread_local std::uintptr_t t_stackLow = 0;

// Copies the text with its terminator only when both fit, so a text exactly as long as the array
// is refused.
bool copyText(const std::string &text, std::array<char, PATH_MAX> &into) {
  if (text.size() >= into.size()) return false;
  std::memcpy(into.data(), text.c_str(), text.size() + 1);
  return true;
}

// Returns the part after the last '/': "/lib/libc.so.6" gives "libc.so.6", and a name without '/'
// is returned whole.
const char *baseName(const char *path) {
  const char *base = path;
  for (const char *p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  return base;
}

// --- Async-signal-safe pieces ---

class Writer {
public:
  // Appends into the caller's buffer without allocating and without adding a terminator; length()
  // is the number of bytes kept.
  Writer(char *buffer, std::size_t size) : m_buffer(buffer), m_size(size) {}
  void text(const char *s) {
    while (*s != '\0') put(*s++);
  }
  void put(char c) {
    // Characters beyond the buffer are dropped silently, so the length never exceeds the size and
    // a long report ends cut short.
    if (m_length < m_size) m_buffer[m_length++] = c;
  }
  void signedDecimal(std::int32_t value) {
    // Widened first, so the most negative value has a magnitude.
    std::int64_t v = value;
    if (v < 0) {
      put('-');
      v = -v;
    }
    unsignedNumber(static_cast<std::uint64_t>(v), 10);
  }
  void hex(std::uint64_t value) { unsignedNumber(value, 16); }
  std::size_t length() const { return m_length; }

private:
  // Digits are produced least significant first and then emitted in reverse. 24 places hold the 20
  // decimal digits of the largest 64-bit value, and zero still yields "0" because the loop body
  // runs once.
  void unsignedNumber(std::uint64_t value, unsigned base) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value != 0);
    while (n > 0) put(digits[--n]);
  }

  char *m_buffer;
  std::size_t m_size;
  std::size_t m_length = 0;
};

// Reads the faulting instruction's address from the saved registers on x86-64 and AArch64, and
// returns 0 on any other architecture.
std::uint64_t codeAddressOf(const void *context) {
  const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uc->uc_mcontext.pc;
#else
  (void)uc;
  return 0;
#endif
}

std::uintptr_t stackPointerOf(const void *context) {
  const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return uc->uc_mcontext.sp;
#else
  (void)uc;
  return 0;
#endif
}

// True when the address lies within kStackGuardWindow on either side of mark: with mark 0x100000,
// addresses 0xF0000 through 0x110000 qualify. Adding the window to address instead of subtracting
// it from mark avoids wrapping below zero.
bool near(std::uintptr_t address, std::uintptr_t mark) {
  return address + kStackGuardWindow >= mark && address <= mark + kStackGuardWindow;
}

// A SIGSEGV at the low end of the thread's stack, or right at its stack pointer.
bool inStackGuard(const void *faultAddress, const void *context) {
  const auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
  // An address below the recorded low end of the stack means the guard page. A thread that never
  // ran prepareThread has t_stackLow 0 and skips this test.
  if (t_stackLow != 0 && address < t_stackLow && near(address, t_stackLow)) return true;
  const std::uintptr_t sp = stackPointerOf(context);
  // Without a stack pointer, which is 0 on other architectures, only the low-end test can detect
  // an overflow.
  return sp != 0 && near(address, sp);
}

struct ModuleSearch {
  std::uint64_t address = 0;
  const char *name = nullptr;
};

// dl_iterate_phdr calls this for each loaded object. Returning 1 ends the walk at the object whose
// loaded segment holds the address.
int findModule(dl_phdr_info *info, std::size_t, void *data) {
  auto *search = static_cast<ModuleSearch *>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uint64_t start = info->dlpi_addr + segment.p_vaddr;
    if (search->address >= start && search->address < start + segment.p_memsz) {
      // The main program has an empty name in the list.
      const char *name = info->dlpi_name;
      search->name = name != nullptr && name[0] != '\0' ? name : g_prepared.programName.data();
      return 1;
    }
  }
  return 0;
}

const char *moduleOf(std::uint64_t address) {
  ModuleSearch search{address, nullptr};
  dl_iterate_phdr(findModule, &search);
  // When nothing matches, or the program name is empty, the module is reported as "unknown".
  if (search.name == nullptr || search.name[0] == '\0') return "unknown";
  return baseName(search.name);
}

// Ends the process by the signal itself. The default action is restored and the signal unblocked
// before it is raised, because the handler runs with it blocked. _exit with 128 plus the signal
// number is reached only if raise returns.
[[noreturn]] void dieBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void showBox(std::size_t pathIndex) {
  char **argv = g_prepared.boxArgv[pathIndex].data();
  // _Fork runs no at-fork handlers and is async-signal-safe. The parent returns at once without
  // waiting for the box, and a failed fork (-1) also returns.
  const pid_t pid = ::_Fork();
  if (pid != 0) return;
  // The box process: its own session, no blocked signals, none of the program's files.
  ::setsid();
  // The child inherits the handler's mask, in which the fault signals are blocked, so the mask is
  // cleared before exec.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::close_range(3, ~0U, 0);
  ::execve(argv[0], argv, environ);
  ::_exit(127);
}

void handleFault(int signal, siginfo_t *info, void *context) {
  // The thread id comes from the raw system call, which is async-signal-safe.
  const long self = ::syscall(SYS_gettid);
  long expected = 0;
  // Only the first faulting thread reports. A thread that faults again during its own report dies
  // at once. Any other thread waits about 10 s (10000 sleeps of 1 ms) for the reporter to end the
  // process, then dies by its own signal.
  if (!g_reportingThread.compare_exchange_strong(expected, self)) {
    // A fault inside our own report makes no second one; another thread's report ends the process.
    if (expected != self) {
      const timespec step{0, 1'000'000};
      for (int i = 0; i < kOtherReporterWaitMs; ++i) ::nanosleep(&step, nullptr);
    }
    dieBy(signal);
  }

  FaultInfo fault;
  // The stack-overflow test applies only to SIGSEGV; other signals keep their own codes.
  const bool stackGuard = signal == SIGSEGV && inStackGuard(info->si_addr, context);
  fault.code = exceptionCode(signal, info->si_code, stackGuard);
  fault.codeAddress = codeAddressOf(context);
  // Only an access violation prints a target address. A stack overflow does not, even though it is
  // also a SIGSEGV.
  fault.hasTarget = fault.code == kAccessViolation;
  fault.targetAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
  fault.module = moduleOf(fault.codeAddress);

  char report[kReportBufferSize];
  const std::size_t length = formatReport(fault, report, sizeof report);
  // The report goes to standard error first, whatever happens with the files.
  platform::writeAll(STDERR_FILENO, report, length);
  for (std::size_t i = 0; i < g_prepared.reportPathCount; ++i) {
    // Each file is truncated and written anew, and O_CLOEXEC keeps the descriptor out of the box
    // process.
    const int fd = ::open(g_prepared.reportPaths[i].data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    const bool written = platform::writeAll(fd, report, length);
    ::close(fd);
    if (!written) continue;
    // The box is shown for the first file written in full, and no later path is tried after it.
    if (g_prepared.boxArgCount != 0) showBox(i);
    break;
  }
  dieBy(signal);
}

// --- Per-thread alternate stack ---

class AltStack {
public:
  // The mapping is one page plus kAltStackSize. On any failure m_memory stays null and the thread
  // has no alternate stack.
  AltStack() {
    const long page = ::sysconf(_SC_PAGESIZE);
    m_pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    // A guard page below the stack, so an overflow of the handler itself faults cleanly.
    m_size = kAltStackSize + m_pageSize;
    void *memory = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    m_memory = memory;
    ::mprotect(m_memory, m_pageSize, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char *>(m_memory) + m_pageSize;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
      ::munmap(m_memory, m_size);
      m_memory = nullptr;
    }
  }
  // The alternate stack is disabled before its memory is unmapped, so signal delivery never uses
  // freed pages.
  ~AltStack() {
    if (m_memory == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(m_memory, m_size);
  }
  AltStack(const AltStack &) = delete;
  AltStack &operator=(const AltStack &) = delete;

private:
  void *m_memory = nullptr;
  std::size_t m_size = 0;
  std::size_t m_pageSize = 0;
};

void noteStackBounds() {
  pthread_attr_t attributes;
  // On failure t_stackLow keeps its earlier value, and only the stack-pointer test may detect an
  // overflow.
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
  void *low = nullptr;
  std::size_t size = 0;
  if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
    // pthread_attr_getstack reports the lowest address of the stack.
    t_stackLow = reinterpret_cast<std::uintptr_t>(low);
  }
  ::pthread_attr_destroy(&attributes);
}

} // namespace

// Maps a signal and its si_code to the report's code. An unknown floating-point si_code falls back
// to kFloatInvalid, and an unlisted signal gives 0.
std::uint32_t exceptionCode(int signal, int siCode, bool stackGuard) {
  switch (signal) {
  case SIGSEGV: return stackGuard ? kStackOverflow : kAccessViolation;
  case SIGBUS: return siCode == BUS_ADRALN ? kMisaligned : kPageError;
  case SIGFPE:
    switch (siCode) {
    case FPE_INTDIV: return kIntegerDivide;
    case FPE_INTOVF: return kIntegerOverflow;
    case FPE_FLTDIV: return kFloatDivide;
    case FPE_FLTOVF: return kFloatOverflow;
    case FPE_FLTUND: return kFloatUnderflow;
    case FPE_FLTRES: return kFloatInexact;
    case FPE_FLTSUB: return kArrayBounds;
    default: return kFloatInvalid;
    }
  case SIGILL: return siCode == ILL_PRVOPC ? kPrivileged : kIllegal;
  case SIGTRAP: return siCode == TRAP_TRACE ? kSingleStep : kBreakpoint;
  case SIGABRT: return kAbort;
  default: return 0;
  }
}

const char *exceptionText(std::uint32_t code) {
  switch (code) {
  case 0xC0000005: return "Invalid memory access";
  case 0xC000008C: return "Array bounds exceeded";
  case 0x80000003: return "Debugger breakpoint reached";
  case 0x80000002: return "Misaligned data access";
  case 0xC000008D: return "Denormal floating-point operand";
  case 0xC000008E: return "Division by zero (floating-point)";
  case 0xC000008F: return "Inexact floating-point result";
  case 0xC0000090: return "Invalid floating-point operation";
  case 0xC0000091: return "Floating-point overflow (exponent to great)";
  case 0xC0000092: return "Floating-point stack overflow or underflow";
  case 0xC0000093: return "Floating-point underflow (exponent too small)";
  case 0xC000001D: return "Illegal instruction";
  case 0xC0000006: return "Memory page error";
  case 0xC0000094: return "Division by zero ";
  case 0xC0000095: return "Integer overflow";
  case 0xC0000026: return "Exception handler returned unknown value";
  case 0xC0000025: return "Exception handler tried to continue after non-continuable exception";
  case 0xC0000096: return "Privileged instruction";
  case 0x80000004: return "Single step trap";
  case 0xC00000FD: return "Stack overflow";
  default: return "Unknown error code";
  }
}

// Builds the report with Writer only, so the signal handler can call it. The target line appears
// only when hasTarget is set, and the returned byte count never exceeds size.
std::size_t formatReport(const FaultInfo &info, char *buffer, std::size_t size) {
  Writer out(buffer, size);
  out.text("A program error was detected:\n\n");
  out.text("Error Message:   ");
  out.text(exceptionText(info.code));
  out.text("\nError Code:      ");
  // The code is printed as a signed 32-bit number, so a code with the top bit set appears
  // negative.
  out.signedDecimal(static_cast<std::int32_t>(info.code));
  out.text("\nCode Address:    $");
  out.hex(info.codeAddress);
  out.text("\nModule:    ");
  out.text(info.module != nullptr ? info.module : "unknown");
  out.put('\n');
  if (info.hasTarget) {
    out.text("Target Address:  $");
    out.hex(info.targetAddress);
    out.put('\n');
  }
  return out.length();
}

// The same text as a std::string, for callers outside the handler.
std::string reportText(const FaultInfo &info) {
  char buffer[kReportBufferSize];
  return std::string(buffer, formatReport(info, buffer, sizeof buffer));
}

void prepareThread() {
  // The alternate stack is built once per thread, on the first call, and released when the thread
  // ends. Later calls only refresh the stack bounds.
  thread_local AltStack altStack;
  noteStackBounds();
}

void installCrashHandler(const CrashReportSetup &setup) {
  Prepared &p = g_prepared;
  p.reportPathCount = 0;
  for (const std::string &path : setup.reportPaths) {
    if (p.reportPathCount < kMaxReportPaths && copyText(path, p.reportPaths[p.reportPathCount])) ++p.reportPathCount;
  }
  p.boxArgCount = 0;
  // A box command with kMaxBoxArgs entries or more, or with any argument that does not fit, leaves
  // boxArgCount at 0 and no box is shown. Seven entries at most leave room for the report path and
  // a null.
  if (!setup.boxCommand.empty() && setup.boxCommand.size() < kMaxBoxArgs) {
    bool fits = true;
    for (std::size_t i = 0; i < setup.boxCommand.size(); ++i) fits = fits && copyText(setup.boxCommand[i], p.boxArgs[i]);
    if (fits) p.boxArgCount = setup.boxCommand.size();
  }
  for (std::size_t path = 0; path < p.reportPathCount; ++path) {
    auto &argv = p.boxArgv[path];
    // The fill supplies the null that terminates the vector after the report path.
    argv.fill(nullptr);
    for (std::size_t i = 0; i < p.boxArgCount; ++i) argv[i] = p.boxArgs[i].data();
    argv[p.boxArgCount] = p.reportPaths[path].data();
  }
  // A program path that does not fit leaves the name empty, so the main program is then reported
  // as "unknown".
  if (!copyText(setup.programPath, p.programName)) p.programName[0] = '\0';

  prepareThread();
  // Threads that call platform::threadStarted get their own alternate stack and stack bounds
  // through this hook.
  platform::setThreadStartHook(&prepareThread);
  struct sigaction action {};
  action.sa_sigaction = handleFault;
  // SA_ONSTACK runs the handler on the alternate stack, so a stack overflow can still be reported.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFaultSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kFaultSignals) ::sigaction(signal, &action, nullptr);
}

} // namespace korvane::app::crash
