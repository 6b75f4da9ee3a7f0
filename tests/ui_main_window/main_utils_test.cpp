// The main window's routines: line appends and scrolling, the connection-dependent controls, the
// ban list's "Find Next", the tray balloon.
#include "gui_test_support.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/main_window_utils.h"
#include "main_window/report_list.h"
#include "tab_bar/tab_bar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <gtk/gtk.h>

namespace korvane::ui::testing {
namespace {

// Returns the vertical adjustment of the log view's outer widget, which the code treats as a
// GtkScrolledWindow; the scroll helpers below read and set positions through it.
GtkAdjustment *verticalOf(LogView &view) {
  return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.GetHandle()));
}

// Counts the view as at the bottom when the page's lower edge is within one unit of the upper
// bound, allowing for fractional scroll values: with upper 1000 and page size 300, a value of
// 699.5 gives 999.5 >= 999, so it passes.
bool atBottom(LogView &view) {
  GtkAdjustment *adj = verticalOf(view);
  return gtk_adjustment_get_value(adj) + gtk_adjustment_get_page_size(adj) >= gtk_adjustment_get_upper(adj) - 1;
}

double scrollValue(LogView &view) { return gtk_adjustment_get_value(verticalOf(view)); }

// The line at the top of the view: what the reader sees (GTK may renumber the scroll value when it
// measures lines above the view again).
int topLine(LogView &view) {
  GtkTextIter iter;
  // Uses the scroll value as a buffer y coordinate on the inner text view and asks which line lies
  // there.
  gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view.GetConnectWidget()), &iter, static_cast<int>(scrollValue(view)), nullptr);
  return gtk_text_iter_get_line(&iter);
}

void scrollToTop(LogView &view) {
  // Scrolls to the very top, then settles so GTK has handled the change before the test goes on.
  gtk_adjustment_set_value(verticalOf(view), 0);
  settle();
}

// Fixture whose helper opens the log page on a window of known size.
class AppendTest : public MainWindowTest {
protected:
  // Builds window 0 from the test settings, selects and shows lower tab 0, and gives the frame a
  // 900 by 650 client area. A finite height lets 200 appended lines overflow the page, which the
  // scroll checks depend on.
  MainWindow &showLog() {
    MainWindow &w = build(Build{testSettings(), 0, false, {}});
    w.lowerTabs->selectTab(0);
    showPage(kLowerTabBar, 0);
    w.frame->SetClientSize(900, 650);
    settleResize(*w.frame);
    return w;
  }
};

TEST_F(AppendTest, AutoscrollFollowsTheNewLines) {
  MainWindow &w = showLog();
  w.autoscroll->SetValue(true);
  for (int i = 0; i < 200; ++i) appendLogLine("line " + std::to_string(i));
  settle();
  EXPECT_TRUE(atBottom(*w.logView));
  // A positive scroll value shows the view really moved; an empty or short log would pass the
  // bottom check at value 0.
  EXPECT_GT(scrollValue(*w.logView), 0);
}

TEST_F(AppendTest, WithoutAutoscrollTheViewAndTheSelectionStay) {
  MainWindow &w = showLog();
  w.autoscroll->SetValue(false);
  for (int i = 0; i < 200; ++i) appendLogLine("line " + std::to_string(i));
  settle();
  // Scrolls to the top before selecting, so the later check shows that appending without
  // autoscroll neither moves the view nor changes the selection.
  scrollToTop(*w.logView);
  w.logView->SetSelection(7, 12);
  for (int i = 0; i < 100; ++i) appendLogLine("more " + std::to_string(i));
  settle();
  // Checks the top line rather than the scroll value, because GTK may renumber the value after
  // measuring lines again.
  EXPECT_EQ(topLine(*w.logView), 0);
  long from = 0, to = 0;
  w.logView->GetSelection(&from, &to);
  EXPECT_EQ(from, 7);
  EXPECT_EQ(to, 12);
}

TEST_F(AppendTest, SelectionReachingTheEndDoesNotGrowWithNewLines) {
  MainWindow &w = showLog();
  w.autoscroll->SetValue(true);
  appendLogLine("first");
  appendLogLine("second");
  // Position 6 is the start of "second", just after "first" and its line break; the selection runs
  // from there to the current end.
  const long end = w.logView->GetLastPosition();
  w.logView->SetSelection(6, end);
  appendLogLine("third");
  settle();
  long from = 0, to = 0;
  w.logView->GetSelection(&from, &to);
  EXPECT_EQ(from, 6);
  // After "third" is appended, the selection still ends at the old end and does not take in the
  // new text.
  EXPECT_EQ(to, end);
}

TEST_F(AppendTest, LogOutputAndDebugLinesNeverScroll) {
  MainWindow &w = showLog();
  w.autoscroll->SetValue(true);
  const int logBefore = topLine(*w.logView);
  // These appends leave the view in place even though autoscroll is on.
  for (int i = 0; i < 200; ++i) appendLogLineNoScroll("output " + std::to_string(i));
  settle();
  EXPECT_EQ(topLine(*w.logView), logBefore);

  // Switches the lower tab bar to tab 3 so that the script view measured below is shown.
  w.lowerTabs->selectTab(3);
  showPage(kLowerTabBar, 3);
  settle();
  const int scriptBefore = topLine(*w.scriptView);
  for (int i = 0; i < 200; ++i) appendScriptLine("debug " + std::to_string(i), false);
  settle();
  EXPECT_EQ(topLine(*w.scriptView), scriptBefore);
  // Passing true scrolls the script view; the 200 debug lines passed false and left it where it
  // was.
  appendScriptLine("a script line", true);
  settle();
  EXPECT_TRUE(atBottom(*w.scriptView));
}

TEST_F(AppendTest, FirstLineHasNoLineBreakBeforeItAndAnEmptyLineCounts) {
  MainWindow &w = showLog();
  w.logView->clearLines();
  appendLogLine("");
  appendLogLine("x");
  // The empty first line adds no text and the second line adds a break before it, giving "\nx".
  // After clearLines the next line again starts with no break.
  EXPECT_EQ(w.logView->allText(), "\nx");
  w.logView->clearLines();
  appendLogLine("y");
  EXPECT_EQ(w.logView->allText(), "y");
}

TEST_F(MainWindowTest, ConnectionControlsFollowTheSearchRow) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // Each row gives the connection state, the search column, the search text and the expected
  // enabled states of the search text and Find Next. Column 0 is the "Search in" entry, which
  // disables both controls.
  struct Case {
    const char *name;
    bool disabled;
    int column;
    const char *text;
    bool searchText, findNext;
  } cases[] = {
      {"disconnected", true, 1, "abc", false, false},
      {"connected, column, empty text", false, 1, "", true, false},
      {"connected, column and text", false, 2, "abc", true, true},
      {"connected, Search in", false, 0, "abc", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w.banSearchField->SetSelection(c.column);
    // ChangeValue sends no text event, so the enabled states checked below come only from
    // setConnectionControls reading the current column and text.
    w.banSearchText->ChangeValue(c.text);
    setConnectionControls(c.disabled);
    EXPECT_EQ(w.banSearchText->IsEnabled(), c.searchText);
    EXPECT_EQ(w.findNext->IsEnabled(), c.findNext);
    for (int n : {kLoadBansButton, kBanList, kMissionList, kAdminList, kCommandBox, kBanSearchField}) {
      EXPECT_EQ(gadget(kMainWindow, n)->IsEnabled(), !c.disabled) << n;
    }
    EXPECT_EQ(menuItemEnabled(kMenuRefresh), !c.disabled);
    EXPECT_EQ(menuItemEnabled(kMenuLoadEvents), !c.disabled);
    // Quick Connect stays enabled whether or not the controls are disabled.
    EXPECT_TRUE(menuItemEnabled(kMenuQuickConnect));
  }
}

TEST_F(MainWindowTest, FindNextSelectsTheNextMatchOrTurnsTheFieldRed) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  setConnectionControls(false);
  // Three ban rows of three cells each; only rows 0 and 2 have "cheat" in the reason.
  w.banList->setRows({{{"0123456789abcdef", "perm", "Cheating"}, {}, {}},
                      {{"fedcba9876543210", "60", "Spawn killing"}, {}, {}},
                      {{"203.0.113.5", "perm", "Cheating again"}, {}, {}}});
  w.banSearchField->SetSelection(3); // Reason
  // The search ignores case: "CHEAT" matches "Cheating" and "Cheating again".
  w.banSearchText->ChangeValue("CHEAT");
  // Stores the background colour from before any failed search so the reset can be checked against
  // it.
  const wxColour normalBack = w.banSearchText->GetBackgroundColour();

  findInBanList();
  EXPECT_EQ(w.banList->selectedRow(), 0);
  findInBanList();
  EXPECT_EQ(w.banList->selectedRow(), 2);
  findInBanList();
  // From row 2, the next search finds no later match and starts again at row 0.
  EXPECT_EQ(w.banList->selectedRow(), 0); // wrapped round

  w.banSearchText->ChangeValue("teamkill");
  findInBanList();
  // A search with no match keeps the previous selection and turns the field white on red.
  EXPECT_EQ(w.banList->selectedRow(), 0);
  EXPECT_EQ(w.banSearchText->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(w.banSearchText->GetForegroundColour(), wxColour(255, 255, 255));
  // Shows the bans page so that the screenshot includes the red field.
  w.upperTabs->selectTab(1);
  showPage(kUpperTabBar, 1);
  settle();
  screenshot(*w.frame, "main_bans_not_found");
  resetBanSearchColours();
  EXPECT_EQ(w.banSearchText->GetBackgroundColour(), normalBack);
}

TEST_F(MainWindowTest, BalloonNeedsATrayIcon) {
  MainWindow &w = build(Build{testSettings(), 0, false, {}});
  // The test display has no notification area.
  EXPECT_EQ(w.trayIcon, nullptr);
  // Without a tray icon showTrayBalloon returns false, even with a 70-character title, and creates
  // no balloon.
  EXPECT_FALSE(showTrayBalloon(std::string(70, 't'), "text"));
  settle();
  EXPECT_EQ(w.balloon, nullptr);
}

} // namespace
} // namespace korvane::ui::testing
