// Lines per second from a worker thread into window 0's chat view and log view, through the
// session's window object (one posted job per line), into views that already hold 30,000 lines.
// Each run sends 10,000 lines; the time runs from the first post to the last line in its view.
#include "layer/screenshot.h"
#include "layer/ui_ids.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/wx_session_window.h"
#include "session/chat_channels.h"
#include "tab_bar/tab_bar.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/init.h>

#include <chrono>
#include <thread>

namespace {

using namespace korvane;

constexpr int kPrefilledLines = 30000;
constexpr int kSentLines = 10000;
const std::string kChatLine = "(Side) Player Name: moving to grid 045 123, contact north-east, need support";
const std::string kLogLine = "(2026-12-12 | 20:15:07) : Player #3 Newcomer (172.16.5.9:2302) connected";

// OnInit returns true without opening a window; the only window is the one buildMainWindow makes
// later.
class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

// Installs BenchApp as the instance before wxEntryStart; returns false when wxEntryStart or OnInit
// fails, which main reports as a missing display.
bool startGui(int &argc, char **argv) {
  wxApp::SetInstance(new BenchApp);
  return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

// Built once by the lambda and shared by both benchmarks, so lines sent by earlier runs and
// iterations stay in the views, and each run starts above 30,000 lines.
ui::MainWindow &mainWindowWithViews() {
  static ui::MainWindow *w = [] {
    ui::MainWindowSetup setup;
    setup.settings.windowX = 0;
    setup.settings.windowY = 0;
    setup.settings.splitter = 250;
    ui::MainWindow *made = ui::buildMainWindow(setup);
    const session::ChatChannelTable channels = session::initChatChannels();
    for (int i = 0; i < kPrefilledLines; ++i) {
      // Cycles through the channel table with i % size, so every channel's colours appear in the
      // prefilled chat view.
      const auto &channel = channels[i % channels.size()];
      made->chatView->appendLine(kChatLine, channel.back, channel.fore);
      made->logView->appendLine(kLogLine, true);
    }
    // Handles events left by the prefill so they do not run inside a timed loop.
    ui::settleEvents();
    return made;
  }();
  return *w;
}

// Selects the tab in the lower tab bar and shows its page, then settles events so the page switch
// is not timed.
void showLowerPage(ui::MainWindow &w, int tab) {
  w.lowerTabs->selectTab(tab);
  ui::showPage(ui::kLowerTabBar, tab);
  ui::settleEvents();
}

// Sends kSentLines lines from a worker and runs the GUI until the view holds them all.
template <class Send, class Count>
double sendAndWait(Send send, Count count) {
  // The target is relative to the current count, so it stays right when earlier iterations have
  // already added lines.
  const int target = count() + kSentLines;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kSentLines; ++i) send(i);
  });
  while (count() < target) ui::settleEvents();
  // The end time is taken before join, so waiting for the worker to finish is not timed.
  const auto end = std::chrono::steady_clock::now();
  worker.join();
  return std::chrono::duration<double>(end - start).count();
}

void chatLinesFromWorker(benchmark::State &state) {
  ui::MainWindow &w = mainWindowWithViews();
  showLowerPage(w, 1);
  ui::WxSessionWindow session;
  const session::ChatChannelTable channels = session::initChatChannels();
  wxStyledTextCtrl *chat = w.chatView->control();
  // Checked before timing: a worker's line arrives as the last line with its channel's marker.
  const int before = chat->GetLineCount();
  // One line from a thread, joined at once, then events are handled until the chat view grows by a
  // line.
  std::thread([&] { session.appendChatLine(kChatLine, channels[2].back, channels[2].fore); }).join();
  while (chat->GetLineCount() == before) ui::settleEvents();
  // MarkerGet returns a bit mask, so one marker numbered m appears as 1 << m; a line with no
  // marker or another channel's marker fails the check.
  if (chat->GetLine(before).utf8_string() != kChatLine ||
      chat->MarkerGet(before) != (1 << w.chatView->markerOf(channels[2].back, channels[2].fore))) {
    state.SkipWithError("the chat line arrived wrong");
    return;
  }
  for (auto _ : state) {
    const double seconds = sendAndWait(
        [&](int i) {
          const auto &channel = channels[static_cast<size_t>(i) % channels.size()];
          session.appendChatLine(kChatLine, channel.back, channel.fore);
        },
        [&] { return chat->GetLineCount(); });
    // Needed because the benchmark uses manual time; Google Benchmark's own timer is ignored.
    state.SetIterationTime(seconds);
  }
  // kIsRate divides the total by the summed time, so 3 iterations of 10,000 lines give lines per
  // second.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kSentLines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void logLinesFromWorker(benchmark::State &state) {
  ui::MainWindow &w = mainWindowWithViews();
  showLowerPage(w, 0);
  // Autoscroll is on for the whole timed log run.
  w.autoscroll->SetValue(true);
  ui::WxSessionWindow session;
  const int before = w.logView->GetNumberOfLines();
  std::thread([&] { session.addLogLine(kLogLine); }).join();
  while (w.logView->GetNumberOfLines() == before) ui::settleEvents();
  if (w.logView->GetLineText(before).utf8_string() != kLogLine) {
    state.SkipWithError("the log line arrived wrong");
    return;
  }
  for (auto _ : state) {
    const double seconds = sendAndWait([&](int) { session.addLogLine(kLogLine); },
                                       [&] { return w.logView->GetNumberOfLines(); });
    state.SetIterationTime(seconds);
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kSentLines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(chatLinesFromWorker)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(logLinesFromWorker)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Initialize runs first so Google Benchmark removes its own flags from argv before wxWidgets reads
// it.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!startGui(argc, argv)) {
    std::fprintf(stderr, "ui_bench needs a display (xvfb-run -a)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Pairs with wxEntryStart in startGui.
  wxEntryCleanup();
  return 0;
}
