// Chat lines per second through ChatView::appendLine (strip, append, restyle, caret, marker) into a
// shown view that already holds 30,000 lines, with the eight channel colours in turn; once following
// the end and once while the user holds a selection.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "main_window/chat_view.h"
#include "session/chat_channels.h"

namespace {

using korvane::ui::ChatView;

constexpr int kPrefilledLines = 30000;

struct Fixture {
  wxFrame* frame = nullptr;
  std::unique_ptr<ChatView> view;
  korvane::session::ChatChannelTable channels = korvane::session::initChatChannels();
  std::string line = "(Side) Player Name: moving to grid 045 123, contact north-east, need support";
};

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

// Starts wx on first use; false without a display.
bool startGui() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "chat_view_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new BenchApp);
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }();
  return started;
}

Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    made.frame = new wxFrame(nullptr, wxID_ANY, "Chat", wxPoint(0, 0), wxSize(1024, 300));
    made.view = ChatView::create(made.frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(made.view->control(), 1, wxEXPAND);
    made.frame->SetSizer(sizer);
    made.frame->Show();
    for (int i = 0; i < kPrefilledLines; ++i) {
      const auto& channel = made.channels[i % made.channels.size()];
      made.view->appendLine(made.line, channel.back, channel.fore);
    }
    wxTheApp->ProcessPendingEvents();
    return made;
  }();
  return f;
}

void appendChatLine(benchmark::State& state) {
  if (!startGui()) {
    state.SkipWithError("needs a display (xvfb-run -a)");
    return;
  }
  Fixture& f = fixture();
  wxStyledTextCtrl* control = f.view->control();
  // Checked once before timing: one new line, marked in its channel's marker.
  const int before = control->GetLineCount();
  f.view->appendLine(f.line, f.channels[2].back, f.channels[2].fore);
  if (control->GetLineCount() != before + 1 ||
      control->MarkerGet(before) != (1 << f.view->markerOf(f.channels[2].back, f.channels[2].fore))) {
    state.SkipWithError("append produced the wrong line or marker");
    return;
  }
  // With the argument 1 the user holds a selection in an early line while the lines arrive.
  const bool held = state.range(0) == 1;
  if (held) control->SetSelection(control->PositionFromLine(10), control->GetLineEndPosition(10));
  const wxString selected = control->GetSelectedText();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& channel = f.channels[i++ % f.channels.size()];
    f.view->appendLine(f.line, channel.back, channel.fore);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  if (held && control->GetSelectedText() != selected) state.SkipWithError("the held selection moved");
  control->SetEmptySelection(control->GetLength());
}
BENCHMARK(appendChatLine)->ArgName("selection_held")->Arg(0)->Arg(1)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
