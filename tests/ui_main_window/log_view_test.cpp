// LogView on the real control: the latest lines kept, a selection in kept lines kept.
#include "main_window/log_view.h"
#include "main_window/view_lines.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include "widget_screenshot.h"

namespace korvane::ui {
namespace {

TEST(LogViewLines, KeepsTheLatestLinesAndASelectionInThem) {
  auto *frame = new wxFrame(nullptr, wxID_ANY, "Log", wxPoint(0, 0), wxSize(640, 280));
  auto *view = new LogView(frame, 15, false);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  test::settle();
  for (int n = 1; n <= 45'000; ++n) view->appendLine("log line " + std::to_string(n), false);
  const long start = view->XYToPosition(0, 30'000);  // line 30,001
  view->SetSelection(start, start + 14);
  for (int n = 45'001; n <= 60'000; ++n) view->appendLine("log line " + std::to_string(n), n % 2 == 0);
  EXPECT_EQ(view->GetNumberOfLines(), kViewLineLimit);
  EXPECT_EQ(view->GetLineText(0).utf8_string(), "log line 10001");
  EXPECT_EQ(view->GetLineText(kViewLineLimit - 1).utf8_string(), "log line 60000");
  EXPECT_EQ(view->GetStringSelection().utf8_string(), "log line 30001");
  // Destroy is deferred; settle deletes the frame with the view inside it.
  frame->Destroy();
  test::settle();
}

} // namespace
} // namespace korvane::ui
