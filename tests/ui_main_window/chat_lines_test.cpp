// Chat lines through the session's window into the real chat view: the append rules, order and
// markers under threads, and the marker colours on screen.
#include "gui_test_support.h"

#include "layer/ui_ids.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/main_window.h"
#include "main_window/report_list.h"
#include "main_window/wx_session_window.h"
#include "session/chat_channels.h"
#include "tab_bar/tab_bar.h"

#include <wx/image.h>

#include <thread>

namespace korvane::ui::testing {
namespace {

using session::Rgb;

// The neutral pair, white background and black text, used by the steps that do not test channel
// colours.
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

std::string textOf(ChatView &chat) { return chat.control()->GetText().utf8_string(); }

// markerOf() gives the marker number for a background and text pair, or -1 if none exists;
// MarkerGet() returns a bit mask, so marker 2 is bit value 4.
bool lineHasMarker(ChatView &chat, int line, Rgb back, Rgb fore) {
  const int marker = chat.markerOf(back, fore);
  return marker >= 0 && (chat.control()->MarkerGet(line) & (1 << marker)) != 0;
}

// m_session is the session's window object, which sends its lines to this main window's chat and
// log views.
class ChatLinesTest : public MainWindowTest {
protected:
  ChatView &chat() { return *mainWindow()->chatView; }
  WxSessionWindow m_session;
};

TEST_F(ChatLinesTest, AppendRulesOnTheRealView) {
  build(Build{testSettings(), 0, false, {}});
  struct Step {
    const char *name;
    std::vector<std::string> lines; // appended after clearing the view
    const char *text;
  } steps[] = {
      {"first line without a line break before it", {"hello"}, "hello"},
      {"lines after it on lines of their own", {"a", "b", "c"}, "a\nb\nc"},
      {"empty first line stays as the first line", {"", "x"}, "\nx"},
      {"CR and LF inside never split a line", {"one\r\ntwo\rthree\nfour", "next"}, "onetwothreefour\nnext"},
  };
  // Each step clears the chat first, so text and markers come only from its own lines.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    m_session.clearChat();
    for (const std::string &line : s.lines) m_session.appendChatLine(line, kWhite, kBlack);
    EXPECT_EQ(textOf(chat()), s.text);
    const int lines = chat().control()->GetLineCount();
    // Only non-empty lines are checked, so the empty first line of step 3 needs no marker.
    for (int l = 0; l < lines; ++l) {
      if (chat().control()->GetLineLength(l) > 0) {
        EXPECT_TRUE(lineHasMarker(chat(), l, kWhite, kBlack)) << "line " << l;
      }
    }
  }

  m_session.clearChat();
  EXPECT_EQ(textOf(chat()), "");
  EXPECT_FALSE(chat().textPresent());
  EXPECT_EQ(chat().markerOf(kWhite, kBlack), -1);
  EXPECT_EQ(chat().control()->MarkerGet(0), 0);
}

// Text that did not come through the session (an imported database, a script's line) may hold
// anything: each view shows bad bytes, controls and direction overrides as U+FFFD.
TEST_F(ChatLinesTest, ViewsShowBadBytesControlsAndOverridesAsReplacementCharacters) {
  build(Build{testSettings(), 0, false, {}});
  MainWindow &w = *mainWindow();
  const std::string raw = "Bad\xFF \x1B[1m Evil\xE2\x80\xAEtxt.exe";
  // The invalid byte, the escape character and the direction override each become one U+FFFD; the
  // other characters, including "[1m", stay.
  const std::string shown = "Bad\xEF\xBF\xBD \xEF\xBF\xBD[1m Evil\xEF\xBF\xBDtxt.exe";
  w.databaseList->setRows({{{raw, "guid", "ip", "server", "date"}, {}, {}}});
  EXPECT_EQ(w.databaseList->GetItemText(0, 0).utf8_string(), shown);
  // The list shows the replaced text, while cellText() returns the bytes as given.
  EXPECT_EQ(w.databaseList->cellText(0, 0), raw);  // kept as given, for searches and copies
  m_session.clearChat();
  m_session.appendChatLine(raw, kWhite, kBlack);
  EXPECT_EQ(textOf(chat()), shown);
  w.logView->clearLines();
  // Unlike the chat, which drops CR and LF, the log view starts a second line at the CR LF.
  w.logView->appendLine(raw + "\r\nnext", false);
  EXPECT_EQ(w.logView->allText(), shown + "\nnext");
}

TEST_F(ChatLinesTest, LineNumberMarginWidensAtTenAndAHundredLines) {
  build(Build{testSettings(), 0, false, {}});
  // Index n holds the margin width after n lines; index 0 is unused.
  std::vector<int> widths(101);
  for (int n = 1; n <= 100; ++n) {
    m_session.appendChatLine("line " + std::to_string(n), kWhite, kBlack);
    widths[n] = chat().control()->GetMarginWidth(0);
  }
  // The first line adds no line: the margin is fitted from the second on.
  EXPECT_EQ(widths[2], widths[9]);
  // The margin widens when the count reaches two digits and again at three.
  EXPECT_LT(widths[9], widths[10]);
  EXPECT_EQ(widths[10], widths[99]);
  EXPECT_LT(widths[99], widths[100]);
}

TEST_F(ChatLinesTest, ThousandLinesFromAWorkerArriveInOrderBesideLogLines) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  w.logView->clearLines();
  const session::ChatChannelTable channels = session::initChatChannels();
  // Cycles through channels.size()+1 pairs, and the extra index gives white on black; with 8
  // channels, i = 8 is white on black and i = 9 is channel 0 again.
  const auto colours = [&](int i) {
    const size_t pair = static_cast<size_t>(i) % (channels.size() + 1);
    return pair == channels.size() ? std::pair{kWhite, kBlack} : std::pair{channels[pair].back, channels[pair].fore};
  };
  constexpr int kLines = 1000;
  std::thread chatThread([&] {
    for (int i = 0; i < kLines; ++i) {
      const auto [back, fore] = colours(i);
      m_session.appendChatLine("chat " + std::to_string(i), back, fore);
    }
  });
  std::thread logThread([&] {
    for (int i = 0; i < kLines; ++i) m_session.addLogLine("log " + std::to_string(i));
  });
  // The GUI thread runs the jobs while the two threads still post.
  while (chat().control()->GetLineCount() < kLines || w.logView->GetNumberOfLines() < kLines) {
    settle();
  }
  // Both threads are joined before the final settle, so no job is still being posted when the
  // checks start.
  chatThread.join();
  logThread.join();
  settle();

  ASSERT_EQ(chat().control()->GetLineCount(), kLines);
  for (int i = 0; i < kLines; ++i) {
    // GetLine() includes the line break, so every line but the last ends with "\n".
    ASSERT_EQ(chat().control()->GetLine(i).utf8_string(), "chat " + std::to_string(i) + (i + 1 < kLines ? "\n" : ""));
    const auto [back, fore] = colours(i);
    ASSERT_TRUE(lineHasMarker(chat(), i, back, fore)) << "line " << i;
  }
  ASSERT_EQ(w.logView->GetNumberOfLines(), kLines);
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(w.logView->GetLineText(i).utf8_string(), "log " + std::to_string(i));
}

TEST_F(ChatLinesTest, EveryChannelShowsItsExactMarkerColour) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  w.lowerTabs->selectTab(1);
  showPage(kLowerTabBar, 1);
  w.frame->SetClientSize(1024, 700);
  settleResize(*w.frame);
  // The window size and sash position fix where the chat's lines fall in the screenshot.
  w.splitter->SetSashPosition(250);
  settle();
  const session::ChatChannelTable channels = session::initChatChannels();
  std::vector<std::pair<std::string, Rgb>> shown;
  for (const std::string &line : {std::string("(Global) Peter: hello everyone"), std::string("(Side) Anna Maria: moving to the ridge"),
                                  std::string("(Command) HQ: hold the line"), std::string("(Group) Peter: regroup at the truck"),
                                  std::string("(Vehicle) Anna Maria: get in"), std::string("(Direct) Newcomer: can anyone hear me?"),
                                  std::string("(Player) Peter: sent you a message"),
                                  std::string("(System) Mission restarts in 10 minutes"),
                                  std::string("RCon admin #0: (Global) Server restart at 20:00")}) {
    const session::MessageClass cls = session::classifyServerMessage(line, channels);
    // Every sample line must be classified as chat; otherwise it would have no chat colours to
    // check.
    ASSERT_TRUE(cls.chat) << line;
    const Rgb back = session::chatBackColour(cls, channels);
    m_session.appendChatLine(line, back, session::chatForeColour(cls, channels));
    shown.push_back({line, back});
  }
  settle();
  const std::string path = screenshot(*w.frame, "main_chat");

  wxImage image(path, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  wxStyledTextCtrl *control = chat().control();
  const wxPoint origin = control->GetScreenPosition() - w.frame->GetScreenPosition();
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].first);
    const wxPoint at = control->PointFromPosition(control->PositionFromLine(static_cast<int>(i)));
    // The point is 40 pixels left of the control's right client edge and at the middle of line i,
    // in frame coordinates to match the frame screenshot, so it falls on the line's background,
    // not on glyphs.
    const int x = origin.x + control->GetClientSize().x - 40; // right of the text, inside the line
    const int y = origin.y + at.y + control->TextHeight(static_cast<int>(i)) / 2;
    // A line below the picture's bottom edge would make the pixel read invalid.
    ASSERT_LT(y, image.GetHeight());
    const Rgb pixel{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    // The marker must paint exactly the channel's background colour.
    EXPECT_EQ(pixel, shown[i].second);
  }
}

} // namespace
} // namespace korvane::ui::testing
