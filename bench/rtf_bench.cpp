// RTF reader and writer on 1 MiB of the licence document repeated, and the reader on 1 MiB of
// Windows-1252 text (target: 20 MB/s each, one core),
// and the licence document set into a rich text view (target: under 100 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "rich_text/licence_document.h"
#include "rich_text/rich_text_view.h"
#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"

namespace {

using namespace korvane;

constexpr std::size_t kInputBytes = 1 << 20;

// The licence document repeated until its RTF reaches 1 MiB.
const rtf::Document& bigDocument() {
  static const rtf::Document doc = [] {
    const rtf::Document licence = ui::licenceDocument();
    rtf::Document big = licence;
    std::size_t size = rtf::writeRtf(big).size();
    while (size < kInputBytes) {
      for (const auto& p : licence.paragraphs) big.paragraphs.push_back(p);
      size = rtf::writeRtf(big).size();
    }
    return big;
  }();
  return doc;
}

void BM_RtfRead(benchmark::State& state) {
  const std::string rtf = rtf::writeRtf(bigDocument());
  auto check = rtf::readRtf(rtf);
  if (!check || !(*check == bigDocument())) {
    state.SkipWithError("the reader does not give the written document back");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rtf::readRtf(rtf));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

// 1 MiB of Windows-1252 text, half raw bytes above 0x7F and \'hh escapes, as older writers save it.
void BM_RtfReadAnsi(benchmark::State& state) {
  constexpr char kChunk[] = "Gr\\'fc\\'dfe \x80 caf\xe9 na\xefve \x93quoted\x94 \\'85 ";
  constexpr char kChunkText[] = "Gr\u00fc\u00dfe \u20ac caf\u00e9 na\u00efve \u201cquoted\u201d \u2026 ";
  std::string rtf = "{\\rtf1\\ansi ";
  std::string expected;
  while (rtf.size() < kInputBytes) {
    rtf += kChunk;
    expected += kChunkText;
  }
  rtf += "}";
  auto check = rtf::readRtf(rtf);
  if (!check || check->plainText() != expected) {
    state.SkipWithError("the reader does not give the text back");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rtf::readRtf(rtf));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfReadAnsi)->Unit(benchmark::kMillisecond);

void BM_RtfWrite(benchmark::State& state) {
  const rtf::Document& doc = bigDocument();
  std::size_t size = rtf::writeRtf(doc).size();
  if (size < kInputBytes) {
    state.SkipWithError("document too small");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rtf::writeRtf(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

bool g_gui = false;

// As the About window does it: the whole licence RTF set as the view's text, laid out.
void BM_LicenceIntoView(benchmark::State& state) {
  if (!g_gui) {
    state.SkipWithError("no display");
    return;
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "About", wxDefaultPosition, wxSize(630, 300));
  auto* panel = new wxPanel(frame);
  frame->Show();
  auto view = std::make_unique<ui::RichTextView>(panel, wxRect(320, 10, 300, 250));
  view->setReadOnly(1);
  const std::string licence = ui::licenceDocumentRtf();
  view->setText(licence);
  if (view->getText() != ui::licenceDocument().plainText()) {
    state.SkipWithError("the view does not show the licence document");
  } else {
    for (auto _ : state) {
      view->setText(licence);
      view->lineCount();  // laid out
    }
  }
  view.reset();
  frame->Destroy();
  wxTheApp->ProcessIdle();
}
BENCHMARK(BM_LicenceIntoView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("DISPLAY")) {
    wxApp::SetInstance(new wxApp);
    g_gui = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_gui) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}
