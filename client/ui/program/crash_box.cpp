// The fatal-error report's box.
#include "program/crash_box.h"

#include "layer/screenshot.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <fstream>

namespace korvane::ui {

namespace {

// OnInit creates no window. The box is built by showCrashReport after the toolkit has started.
class CrashApp final : public wxApp {
public:
  bool OnInit() override { return true; }
};

std::string readReport(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // The buffer is pre-sized to the limit, filled, then shrunk to the bytes actually read. A longer
  // report is cut at 4096 bytes. A missing file reads 0 bytes and gives an empty box.
  std::string text(kMaxCrashReportBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// A message box without an icon: the report and OK.
class CrashReportBox final : public wxDialog {
public:
  explicit CrashReportBox(const std::string &report)
      : wxDialog(nullptr, wxID_ANY, "Korvane", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX) {
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    // EscapeMnemonics doubles every '&', so the report shows it as text rather than as a mnemonic
    // marker.
    auto *text = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(report)));
    sizer->Add(text, 0, wxALL, FromDIP(16));
    auto *ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(sizer);
    Centre();
  }
};

} // namespace

int showCrashReport(const char *argv0, const std::string &reportPath, const std::string &screenshotPath) {
  wxApp::SetInstance(new CrashApp());
  int argc = 1;
  char *argv[] = {const_cast<char *>(argv0), nullptr};
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "korvane: cannot show the crash report (no display)\n");
    return 1;
  }
  int code = 0;
  {
    CrashReportBox box(readReport(reportPath));
    if (screenshotPath.empty()) {
      box.ShowModal();
    } else {
      // The box is shown without being modal, so the PNG can be saved without waiting for OK. A
      // failed save turns the exit code to 1.
      box.Show();
      if (!saveWindowPng(box, screenshotPath)) {
        std::fprintf(stderr, "korvane: could not save %s\n", screenshotPath.c_str());
        code = 1;
      }
    }
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return code;
}

} // namespace korvane::ui
