// Resident memory of the running program in a long session: 200 players in the player list and the
// database page, then server lines (chat and log alternately) through the session's window into the
// views. RSS after 100,000 and after 500,000 lines (target: both under 80 MB, and flat between the
// two). The program runs in this process from a fresh program and data folder, one row per process
// (--benchmark_filter=update_check:0 or :1). Needs a display: xvfb-run -a.
#include "layer/dispatch.h"
#include "layer/screenshot.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "program/application.h"
#include "program/program.h"
#include "session/chat_channels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace korvane;
namespace fs = std::filesystem;

constexpr int kPlayers = 200;
constexpr int kFirstMark = 100'000;
constexpr int kSecondMark = 500'000;
// Lines sent before the GUI thread shows them: a busy server's burst, not the whole run at once.
constexpr int kBatch = 1000;
const std::string kChatLine = "(Side) Player Name: moving to grid 045 123, contact north-east, need support";
const std::string kLogLine = "Player #3 Newcomer (172.16.5.9:2302) connected";

double residentMiB() {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  std::fclose(f);
  return static_cast<double>(kib) / 1024;
}

std::string tempFolder() {
  std::string pattern = (fs::temp_directory_path() / "korvane-memory-bench-XXXXXX").string();
  return std::string(::mkdtemp(pattern.data())) + "/";
}

void fillPlayers(ui::Program &p) {
  lists::PlayerViewUpdate update;
  for (int i = 0; i < kPlayers; ++i) {
    const std::string name = "Player Name " + std::to_string(i);
    const std::string ip = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    const std::string guid = "0123456789abcdef0123456789ab" + std::to_string(1000 + i);
    update.rows.push_back({{name, "?", "?", "?", "42", ip, guid}, {}, {}});
    p.listsWindow.addDatabaseRow({name, guid, ip, "127.0.0.1:2302", "2026-12-12T20:15"});
  }
  update.playersStatus = "Players: " + std::to_string(kPlayers);
  p.listsWindow.fillPlayerView(std::move(update));
  ui::settleEvents();
}

// Sends lines until `total` have been sent, a batch at a time, each batch shown before the next.
void sendLines(ui::Program &p, int &sent, int total) {
  static const session::ChatChannelTable channels = session::initChatChannels();
  while (sent < total) {
    for (int i = 0; i < kBatch; ++i, ++sent) {
      if (sent % 2 == 0) {
        const auto &channel = channels[static_cast<std::size_t>(sent / 2) % channels.size()];
        p.sessionWindow.appendChatLine(kChatLine, channel.back, channel.fore);
      } else {
        p.sessionWindow.addLogLine(kLogLine);
      }
    }
    ui::settleEvents();
  }
}

void BM_ResidentMemoryInALongSession(benchmark::State &state) {
  // What one run leaves behind (toolkit caches, freed heap) would count in the next one's figures.
  static bool ranBefore = false;
  if (ranBefore) {
    state.SkipWithError("one row per process: choose it with --benchmark_filter");
    for (auto _ : state) {
    }
    return;
  }
  ranBefore = true;
  const std::string programFolder = tempFolder();
  const std::string appData = tempFolder();
  std::ofstream(programFolder + "settings.ini", std::ios::binary)
      << "[General]\r\nAdminName=Bench\r\nCheckForUpdates=" << state.range(0) << "\r\n[Database]\r\nEnable=1\r\n"
         "[GUI]\r\nWindowX=0\r\nWindowY=0\r\nWindowWidth=1024\r\nWindowHeight=640\r\n";
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  double start = -1, first = -1, second = -1, lateSeconds = 0;
  int chatLines = -1;
  bool players = false;
  for (auto _ : state) {
    ui::ApplicationOptions options;
    options.programFolder = programFolder;
    options.appData = appData;
    options.driver = [&] {
      ui::Program &p = *ui::program();
      fillPlayers(p);
      ui::MainWindow *w = ui::mainWindow();
      players = w && w->playerList && w->databaseList;
      start = residentMiB();
      int sent = 0;
      sendLines(p, sent, kFirstMark);
      first = residentMiB();
      const auto lateStart = std::chrono::steady_clock::now();
      sendLines(p, sent, kSecondMark);
      lateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lateStart).count();
      second = residentMiB();
      if (w && w->chatView) chatLines = w->chatView->control()->GetLineCount();
      ui::requestQuit();
    };
    const std::string cwd = fs::current_path().string();
    if (ui::runApplication("korvane", std::move(options)) != 0) state.SkipWithError("the program did not start");
    fs::current_path(cwd);
  }
  std::error_code error;
  fs::remove_all(programFolder, error);
  fs::remove_all(appData, error);
  if (!players || chatLines < 0) {
    state.SkipWithError("the lines or players did not arrive");
    return;
  }
  state.counters["rss_start_MiB"] = start;
  state.counters["rss_100k_MiB"] = first;
  state.counters["rss_500k_MiB"] = second;
  state.counters["growth_MiB"] = second - first;
  state.counters["chat_view_lines"] = chatLines;
  // Lines per second shown between the two marks (the views full, so removing as they go).
  state.counters["late_lines_per_s"] = lateSeconds > 0 ? (kSecondMark - kFirstMark) / lateSeconds : 0;
}

// Arg: CheckForUpdates (the default is on; the check starts the web library and its TLS libraries).
BENCHMARK(BM_ResidentMemoryInALongSession)->ArgName("update_check")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
