// Start-up until the main window answers input: the time from starting the program to the first
// reply of its window to a _NET_WM_PING (GTK answers a ping from its event loop, so a GUI thread
// still busy after the window is mapped answers late). Korvane from a fresh data folder and with a
// 100,000-row "db.db", side by side with a bare wx program with the same widgets (bare_wx_window,
// with 100,000 virtual rows in the second row). Each row runs both sides interleaved and compares
// their medians (target: Korvane <= 1.5x the bare program). Korvane turns GTK's GL off in its own
// environment (GDK_GL=disable): the rows "AsByDefault" start both sides as they run by default,
// the rows "GlOffBoth" start both with GDK_GL=disable set by the bench. Needs a display: xvfb-run -a.
#include "players/players_database.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLargeDatabaseRows = 100'000;
// Repetitions per side (KORVANE_BENCH_REPS overrides).
constexpr int kDefaultRepetitions = 9;
// A start that takes longer than this counts as failed.
constexpr int kStartLimitMs = 20'000;

int repetitions() {
  const char *text = std::getenv("KORVANE_BENCH_REPS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : kDefaultRepetitions;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string tempFolder() {
  std::string pattern = (fs::temp_directory_path() / "korvane-startup-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Korvane's program folder: the executable (it finds its files beside itself), the engine and a
// "settings.ini" with a name (no first-run window), no update check and the database on.
struct KorvaneFolder {
  KorvaneFolder() {
    folder = tempFolder();
    fs::copy_file(KORVANE_PROGRAM, folder + "/korvane");
    fs::copy_file(KORVANE_ENGINE, folder + "/" + fs::path(KORVANE_ENGINE).filename().string());
    std::ofstream(folder + "/settings.ini", std::ios::binary)
        << "[General]\r\nAdminName=Bench\r\nCheckForUpdates=0\r\n[Database]\r\nEnable=1\r\n"
           "[GUI]\r\nWindowX=0\r\nWindowY=0\r\nWindowWidth=1024\r\nWindowHeight=640\r\n";
  }
  ~KorvaneFolder() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  std::string folder;
};

// A "db.db" of kLargeDatabaseRows records, made once.
struct LargeDatabaseFile {
  LargeDatabaseFile() {
    folder = tempFolder();
    korvane::players::PlayersDatabase db(folder + "/db.db");
    ok = db.open();
    db.beginRefresh();
    for (int i = 0; ok && i < kLargeDatabaseRows; ++i) {
      ok = db.storePlayerRecord("Player Name " + std::to_string(i), "guid" + std::to_string(i * 7919) + "abcdef",
                                "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                                    std::to_string(i % 256),
                                "192.168.1." + std::to_string(i % 20) + ":2302", "2024-05-01T13:45");
    }
    db.endRefresh();
    db.close();
  }
  ~LargeDatabaseFile() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  std::string folder;
  bool ok = false;
};

class Display {
public:
  Display() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) return;
    m_root = DefaultRootWindow(m_display);
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    m_pid = XInternAtom(m_display, "_NET_WM_PID", False);
  }
  ~Display() {
    if (m_display) XCloseDisplay(m_display);
  }
  bool ok() const { return m_display != nullptr; }

  // Milliseconds from `start` until a mapped window of process `pid` answered a ping; nullopt when
  // none did within the limit.
  std::optional<double> answerTime(pid_t pid, Clock::time_point start) {
    Window window = 0;
    const auto limit = start + std::chrono::milliseconds(kStartLimitMs);
    while (Clock::now() < limit) {
      if (window == 0 && (window = mappedWindowOf(pid)) != 0) sendPing(window);
      if (window != 0 && pingAnswered(window)) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      pollable(1);
    }
    return std::nullopt;
  }

private:
  Window mappedWindowOf(pid_t pid) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (windowPid(children[i]) == pid) found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  long windowPid(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(m_display, window, m_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32) {
      pid = *reinterpret_cast<long *>(data);
    }
    if (data) XFree(data);
    return pid;
  }

  void sendPing(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_ping);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
  }

  bool pingAnswered(Window window) {
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == m_protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == m_ping &&
          static_cast<Window>(event.xclient.data.l[2]) == window) {
        return true;
      }
    }
    return false;
  }

  void pollable(int timeoutMs) {
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    ::poll(&fd, 1, timeoutMs);
  }

  ::Display *m_display;
  Window m_root = 0;
  Atom m_protocols = 0, m_ping = 0, m_pid = 0;
};

// Variables set (or, without a value, removed) in both sides' environment.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
const Environment kAsByDefault = {{"GDK_GL", std::nullopt}};
const Environment kGlOffBoth = {{"GDK_GL", "disable"}};

// One start of `argv` with `appData` as its APPDATA; the process is killed once measured.
std::optional<double> startOnce(Display &display, const std::vector<std::string> &argv, const std::string &appData,
                                const Environment &environment) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("APPDATA", appData.c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    for (const auto &[name, value] : environment) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  if (pid < 0) return std::nullopt;
  const std::optional<double> ms = display.answerTime(pid, start);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ms;
}

void startUp(benchmark::State &state, bool largeDatabase, const Environment &environment) {
  Display display;
  if (!display.ok()) {
    state.SkipWithError("no display (xvfb-run -a)");
    return;
  }
  static LargeDatabaseFile large;
  if (largeDatabase && !large.ok) {
    state.SkipWithError("could not make the large database");
    return;
  }
  KorvaneFolder korvane;
  const std::vector<std::string> korvaneArgs = {korvane.folder + "/korvane"};
  std::vector<std::string> bareArgs = {BARE_WX_PROGRAM};
  if (largeDatabase) bareArgs.insert(bareArgs.end(), {"--rows", std::to_string(kLargeDatabaseRows)});

  std::vector<double> korvaneMs, bareMs;
  for (auto _ : state) {
    for (int rep = 0; rep < repetitions(); ++rep) {
      const std::string appData = tempFolder();
      fs::create_directories(appData + "/Korvane");
      if (largeDatabase) fs::copy_file(large.folder + "/db.db", appData + "/Korvane/db.db");
      const std::optional<double> k = startOnce(display, korvaneArgs, appData + "/", environment);
      const std::optional<double> b = startOnce(display, bareArgs, appData + "/", environment);
      std::error_code error;
      fs::remove_all(appData, error);
      if (!k || !b) {
        state.SkipWithError(!k ? "Korvane's window never answered" : "the bare window never answered");
        return;
      }
      korvaneMs.push_back(*k);
      bareMs.push_back(*b);
    }
    state.SetIterationTime(median(korvaneMs) / 1000);
  }
  const double k = median(korvaneMs), b = median(bareMs);
  state.counters["korvane_ms"] = k;
  state.counters["bare_ms"] = b;
  state.counters["x_bare"] = b > 0 ? k / b : 0;
}

void BM_StartUpFreshDataFolder(benchmark::State &state, const Environment &environment) {
  startUp(state, false, environment);
}
void BM_StartUpWithLargeDatabase(benchmark::State &state, const Environment &environment) {
  startUp(state, true, environment);
}

BENCHMARK_CAPTURE(BM_StartUpFreshDataFolder, AsByDefault, kAsByDefault)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpWithLargeDatabase, AsByDefault, kAsByDefault)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpFreshDataFolder, GlOffBoth, kGlOffBoth)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpWithLargeDatabase, GlOffBoth, kGlOffBoth)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
