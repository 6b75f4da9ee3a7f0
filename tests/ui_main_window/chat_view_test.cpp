// ChatView on the real control: appends, markers per colour pair, margin fit, clearing, styling
// through notifications, and a screenshot with every chat channel's colour checked by pixel.
#include "main_window/chat_view.h"
#include "main_window/view_lines.h"

#include <bit>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include "session/chat_channels.h"
#include "widget_screenshot.h"

namespace korvane::ui {
namespace {

constexpr int kChatViewId = 10095;
// Bits kFirstChatMarker through kLastChatMarker inclusive: every bit below kLastChatMarker + 1,
// less those below kFirstChatMarker. With first 2 and last 5 that is 63 & ~3 = 60, bits 2 to 5.
constexpr unsigned kChatMarkerMask = ((1u << (kLastChatMarker + 1)) - 1) & ~((1u << kFirstChatMarker) - 1);

const session::Rgb kBlack{0, 0, 0};
const session::Rgb kGlobal{254, 229, 177};
const session::Rgb kSide{251, 211, 69};
const session::Rgb kWhite{255, 255, 255};

class ChatViewTest : public ::testing::Test {
protected:
  // The view fills the frame through the sizer's proportion 1 and wxEXPAND. Settling lets the
  // frame show and lay out, so the control has its real size before a test measures or paints it.
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "Chat", wxPoint(0, 0), wxSize(640, 280));
    m_view = ChatView::create(m_frame, kChatViewId);
    ASSERT_NE(m_view, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view->control(), 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    m_frame->Show();
    test::settle();
  }
  // The view object is released while its control still exists. Destroy only schedules the frame's
  // deletion, and settle runs the pending events that carry it out.
  void TearDown() override {
    m_view.reset();
    m_frame->Destroy();
    test::settle();
  }

  wxStyledTextCtrl* control() { return m_view->control(); }
  // Raw bytes of the whole document, so UTF-8 text compares byte for byte with the std::string
  // cases.
  std::string text() {
    const wxCharBuffer raw = control()->GetTextRaw();
    return std::string(raw.data(), raw.length());
  }
  // Chat markers on a line, as marker numbers.
  std::vector<int> markersOn(int line) {
    std::vector<int> markers;
    // MarkerGet gives the line's marker bits. The mask drops any marker outside the chat range, so
    // only chat markers are listed.
    const unsigned bits = static_cast<unsigned>(control()->MarkerGet(line)) & kChatMarkerMask;
    for (int m = kFirstChatMarker; m <= kLastChatMarker; ++m) {
      if (bits & (1u << m)) markers.push_back(m);
    }
    return markers;
  }

  wxFrame* m_frame = nullptr;
  std::unique_ptr<ChatView> m_view;
};

TEST_F(ChatViewTest, AppendedLinesNeverSplitAndTheFirstLineHasNoLeadingLineFeed) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string text;
  };
  // The expected text joins the appended lines with line feeds. Two empty lines give one line feed
  // and two document lines, and a line made only of line breaks still counts as an empty line.
  const Case cases[] = {
      {"first line", {"hello"}, "hello"},
      {"later lines each on a new line", {"x", "y", "z"}, "x\ny\nz"},
      {"empty first line keeps its place", {"", "a"}, "\na"},
      {"two empty lines", {"", ""}, "\n"},
      {"line breaks inside are removed", {"a\r\nb\nc\r", "d\n"}, "abc\nd"},
      {"a line of only line breaks is an empty line", {"\r\n", "a"}, "\na"},
      {"empty line after text", {"x", ""}, "x\n"},
      {"UTF-8", {"Gr\xC3\xBC\xC3\x9F" "e", "\xE6\x97\xA5\xE6\x9C\xAC"}, "Gr\xC3\xBC\xC3\x9F" "e\n\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty view, which also restarts marker numbering at the first chat
    // marker.
    m_view->clear();
    for (const std::string& line : c.lines) {
      m_view->appendLine(line, kGlobal, kBlack);
      // After each append: read-only again, caret on the last line, which is marked.
      EXPECT_TRUE(control()->GetReadOnly());
      EXPECT_EQ(control()->GetCurrentLine(), control()->GetLineCount() - 1);
      EXPECT_EQ(markersOn(control()->GetLineCount() - 1), std::vector<int>{kFirstChatMarker});
    }
    EXPECT_EQ(text(), c.text);
    ASSERT_EQ(control()->GetLineCount(), static_cast<int>(c.lines.size()));
    // Styled to the end in the default style, every line at fold level 1024.
    EXPECT_EQ(control()->GetEndStyled(), control()->GetLength());
    // Every byte position is checked, not just line starts, so a partly styled range fails at its
    // first unstyled position.
    for (int pos = 0; pos < control()->GetLength(); ++pos) ASSERT_EQ(control()->GetStyleAt(pos), wxSTC_STYLE_DEFAULT) << "pos " << pos;
    for (int line = 0; line < control()->GetLineCount(); ++line) {
      EXPECT_EQ(control()->GetFoldLevel(line), wxSTC_FOLDLEVELBASE) << "line " << line;
    }
  }
}

TEST_F(ChatViewTest, OneMarkerPerColourPairReusedForLaterLines) {
  const std::pair<session::Rgb, session::Rgb> lines[] = {
      {kGlobal, kBlack}, {kSide, kBlack}, {kGlobal, kBlack}, {kWhite, kBlack}, {kSide, kBlack}, {kGlobal, kWhite}};
  // Markers follow the order in which pairs first appear: global on black 2, side on black 3,
  // white on black 4. Global on white is a new pair, 5, because the foreground counts too;
  // repeated pairs reuse their number.
  const int expected[] = {2, 3, 2, 4, 3, 5};
  for (const auto& [back, fore] : lines) m_view->appendLine("line", back, fore);
  for (int line = 0; line < 6; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(markersOn(line), std::vector<int>{expected[line]});
  }
  EXPECT_EQ(m_view->markerOf(kSide, kBlack), 3);
  // markerOf gives -1 for a pair never appended, even when its background already has a marker
  // with another foreground.
  EXPECT_EQ(m_view->markerOf(kSide, kWhite), -1);

  // More pairs than markers: numbers stay within the chat range, the last one taking the newest pair.
  for (int i = 0; i < 30; ++i) m_view->appendLine("many", session::Rgb{10, 20, static_cast<uint8_t>(i)}, kBlack);
  for (int line = 0; line < control()->GetLineCount(); ++line) ASSERT_EQ(markersOn(line).size(), 1u) << line;
  // The newest pair, blue 29, ends on the last marker while the first pair still holds marker 2.
  EXPECT_EQ(m_view->markerOf(session::Rgb{10, 20, 29}, kBlack), kLastChatMarker);
  EXPECT_EQ(m_view->markerOf(kGlobal, kBlack), 2);
}

TEST_F(ChatViewTest, LineNumberMarginWidensWhenTheLineCountGainsADigit) {
  // Expected margin is the width of the digit string in the line-number style plus 10. "9", "99"
  // and "999" stand for one, two and three digits.
  auto widthFor = [&](const char* digits) { return control()->TextWidth(wxSTC_STYLE_LINENUMBER, digits) + 10; };
  const int initial = control()->GetMarginWidth(0);
  m_view->appendLine("1", kGlobal, kBlack);
  EXPECT_EQ(control()->GetMarginWidth(0), initial) << "the first line adds no line";
  const struct {
    int lines;
    const char* digits;
  } steps[] = {{2, "9"}, {9, "9"}, {10, "99"}, {99, "99"}, {100, "999"}, {101, "999"}};
  for (const auto& step : steps) {
    while (control()->GetLineCount() < step.lines) m_view->appendLine("x", kGlobal, kBlack);
    SCOPED_TRACE(step.lines);
    EXPECT_EQ(control()->GetMarginWidth(0), widthFor(step.digits));
  }
  EXPECT_GT(widthFor("999"), widthFor("9"));
}

TEST_F(ChatViewTest, ClearEmptiesTheViewAndForgetsMarkersAndTheEmptyFirstLine) {
  // The first appended line is empty. After clear, the next append must still start without a line
  // feed.
  m_view->appendLine("", kGlobal, kBlack);
  m_view->appendLine("b", kSide, kBlack);
  ASSERT_TRUE(m_view->textPresent());
  m_view->clear();
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(m_view->textPresent());
  EXPECT_EQ(control()->MarkerNext(0, -1), -1);
  EXPECT_EQ(m_view->markerOf(kGlobal, kBlack), -1);
  EXPECT_TRUE(control()->GetReadOnly());

  m_view->appendLine("after", kSide, kBlack);
  EXPECT_EQ(text(), "after");
  EXPECT_EQ(markersOn(0), std::vector<int>{kFirstChatMarker});
}

// Lines 1 to 60,000, in three colour pairs by turn: the view keeps the latest 50,000, the first
// of them line 10,001 in its own colours; a selection in removed lines goes with them, one in kept
// lines stays on its text.
TEST_F(ChatViewTest, KeepsTheLatestLinesWithTheirColours) {
  const session::Rgb backs[] = {kGlobal, kSide, kWhite};
  const auto lineText = [](int n) { return "line " + std::to_string(n); };
  for (int n = 1; n <= 40'000; ++n) m_view->appendLine(lineText(n), backs[n % 3], kBlack);
  // This selection lies on a line that the later appends trim away.
  control()->SetSelection(control()->PositionFromLine(5), control()->GetLineEndPosition(5));  // line 6
  for (int n = 40'001; n <= 49'000; ++n) m_view->appendLine(lineText(n), backs[n % 3], kBlack);
  control()->SetSelection(control()->PositionFromLine(20'000), control()->GetLineEndPosition(20'000));  // 20,001
  for (int n = 49'001; n <= 60'000; ++n) m_view->appendLine(lineText(n), backs[n % 3], kBlack);

  ASSERT_EQ(control()->GetLineCount(), kViewLineLimit);
  EXPECT_EQ(control()->GetLine(0).utf8_string(), "line 10001\n");
  EXPECT_EQ(control()->GetLine(kViewLineLimit - 1).utf8_string(), "line 60000");
  for (int line : {0, 1, 2, 25'000, kViewLineLimit - 1}) {
    SCOPED_TRACE(line);
    const int n = 10'001 + line;
    EXPECT_EQ(markersOn(line), std::vector<int>{m_view->markerOf(backs[n % 3], kBlack)});
  }
  EXPECT_EQ(m_view->selectedText(), "line 20001");
  // Removing lines from the top leaves the remaining text styled and at base fold level.
  EXPECT_EQ(control()->GetStyleAt(control()->GetLength() - 1), wxSTC_STYLE_DEFAULT);
  EXPECT_EQ(control()->GetFoldLevel(0), wxSTC_FOLDLEVELBASE);
}

TEST_F(ChatViewTest, SelectionInRemovedLinesIsDropped) {
  // Exactly the limit, so nothing is trimmed before the selection is made.
  for (int n = 1; n <= kViewLineLimit; ++n) m_view->appendLine("line " + std::to_string(n), kGlobal, kBlack);
  control()->SetSelection(control()->PositionFromLine(3), control()->GetLineEndPosition(3));
  for (int n = 0; n < kViewTrimBlock; ++n) m_view->appendLine("more", kGlobal, kBlack);
  // The count is back at the limit after kViewTrimBlock more appends, so lines left the top, and
  // the selection was among them.
  ASSERT_EQ(control()->GetLineCount(), kViewLineLimit);
  EXPECT_EQ(m_view->selectedText(), "");
}

// A selection held while lines arrive keeps its text and the view's place; once it is cleared the
// view follows the end again.
TEST_F(ChatViewTest, HeldSelectionKeepsItsPlaceWhileLinesArrive) {
  for (int n = 1; n <= 200; ++n) m_view->appendLine("line " + std::to_string(n), kGlobal, kBlack);
  test::settle();
  control()->SetFirstVisibleLine(100);
  control()->SetSelection(control()->PositionFromLine(105), control()->GetLineEndPosition(105));
  test::settle();
  // Settling after each append lets painting and scrolling run between lines.
  for (int n = 201; n <= 260; ++n) {
    m_view->appendLine("line " + std::to_string(n), kSide, kBlack);
    test::settle();
  }
  EXPECT_EQ(m_view->selectedText(), "line 106");
  EXPECT_EQ(control()->GetFirstVisibleLine(), 100);
  EXPECT_EQ(markersOn(259), std::vector<int>{m_view->markerOf(kSide, kBlack)});
  test::settle();

  // Collapsing the selection to the caret releases it.
  control()->SetEmptySelection(control()->GetCurrentPos());
  m_view->appendLine("line 261", kGlobal, kBlack);
  test::settle();
  // With 261 lines the caret follows to the last index, 260, and that line is on screen.
  EXPECT_EQ(control()->GetCurrentLine(), 260);
  EXPECT_GE(control()->GetFirstVisibleLine() + control()->LinesOnScreen(), 261);
}

TEST_F(ChatViewTest, SelectedTextIsUtf8) {
  m_view->appendLine("Gr\xC3\xBC\xC3\x9F" "e an alle", kGlobal, kBlack);
  m_view->appendLine("zweite", kGlobal, kBlack);
  control()->SetSelection(0, control()->GetLineEndPosition(0));
  EXPECT_EQ(m_view->selectedText(), "Gr\xC3\xBC\xC3\x9F" "e an alle");
  // Across two lines the selection comes back joined by a line feed, with the multi-byte
  // characters unchanged.
  control()->SetSelection(0, control()->GetLength());
  EXPECT_EQ(m_view->selectedText(), "Gr\xC3\xBC\xC3\x9F" "e an alle\nzweite");
}

TEST_F(ChatViewTest, TextTheControlAsksToStyleIsStyledThroughTheNotification) {
  // Text put in behind the view's back is unstyled until the control asks for it while painting.
  control()->SetReadOnly(false);
  control()->AppendText("one 2.5 three\nfour 5x six\n\nseven");
  control()->SetReadOnly(true);
  control()->Refresh();
  test::settle();
  // Refresh queues a repaint and Update forces it. Painting is what makes the control ask for the
  // new text to be styled.
  control()->Update();
  test::settle();
  EXPECT_EQ(control()->GetEndStyled(), control()->GetLength());
  for (int line = 0; line < control()->GetLineCount(); ++line) {
    EXPECT_EQ(control()->GetFoldLevel(line), wxSTC_FOLDLEVELBASE) << "line " << line;
  }
}

wxColour pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(ChatViewTest, ScreenshotWithEveryChannelColour) {
  const session::ChatChannelTable channels = session::initChatChannels();
  std::vector<std::string> lines;
  // One line per channel, in a form that the classifier must take as chat.
  for (const session::ChatChannel& channel : channels) lines.push_back("(" + channel.name + ") Anna: hello from " + channel.name);
  lines.push_back("RCon admin #0: (Global) Server restarts in 5 minutes");
  lines.push_back("(Global) Bertram: a long line that wraps at the view's right edge, because the chat view wraps "
                  "words, so that nothing hides past the edge of the window");
  std::vector<wxColour> expected;
  for (const std::string& line : lines) {
    const session::MessageClass cls = session::classifyServerMessage(line, channels);
    ASSERT_TRUE(cls.chat) << line;
    const session::Rgb back = session::chatBackColour(cls, channels);
    m_view->appendLine(line, back, session::chatForeColour(cls, channels));
    // Only the background is kept for the pixel check.
    expected.emplace_back(back.r, back.g, back.b);
  }
  control()->SetFirstVisibleLine(0);
  const wxImage shot = test::screenshot(m_frame);
  test::saveScreenshot(shot, "chat_view.png");
  ASSERT_TRUE(shot.IsOk());

  const wxPoint origin = control()->GetPosition();
  const int x = origin.x + control()->GetClientSize().x * 3 / 4;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const int line = static_cast<int>(i);
    // Middle of the line's last display line, right of its text.
    const int y = origin.y + control()->PointFromPosition(control()->PositionFromLine(line)).y +
                  (control()->WrapCount(line) - 1) * control()->TextHeight(line) + control()->TextHeight(line) / 2;
    // Fatal, since reading a pixel below the picture would be out of range.
    ASSERT_LT(y, shot.GetHeight());
    EXPECT_EQ(pixel(shot, x, y), expected[i]);
  }
  // The long line wraps onto more than one display line.
  EXPECT_GT(control()->WrapCount(static_cast<int>(lines.size()) - 1), 1);
}

} // namespace
} // namespace korvane::ui
