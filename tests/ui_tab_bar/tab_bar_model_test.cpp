// Tab bar model: widths, layout and scrolling, hit-test, mouse events, wheel, arrows, tooltip.
// Text is measured as 7 pixels per byte, so every width below is exact.
#include "tab_bar/tab_bar_model.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

constexpr int kHeight = 25;
constexpr int kArrowY = 14;  // (25 + margin 4) / 2

struct TabDef {
  std::string text;
  bool image;
};

// Upper bar of the main window: widths 80, 59, 87, 87 (sum of width - 1: 309).
const std::vector<TabDef> kUpper = {{"Players", true}, {"Bans", true}, {"Missions", true}, {"Database", true}};
// Lower bar: widths 52, 59, 73, 73, 117 (sum of width - 1: 369).
const std::vector<TabDef> kLower = {
    {"Log", true}, {"Chat", true}, {"Admins", true}, {"Script", true}, {"PREMIUM Hosting", false}};

TabBarModel makeBar(const std::vector<TabDef>& tabs) {
  // Default style, with every text measured at 7 pixels per byte.
  TabBarModel bar(TabBarStyle{}, [](std::string_view text) { return 7.0 * text.size(); });
  for (const TabDef& tab : tabs) bar.addTab(tab.text, tab.image);
  return bar;
}

// Builds an input of one mouse kind at x, y. The default y of 10 lies inside the rows a tab
// covers, 4 to 28 in the hit-test cases.
TabBarInput at(TabBarMouse kind, int x, int y = 10) {
  TabBarInput input;
  input.kind = kind;
  input.x = x;
  input.y = y;
  return input;
}

// A tab's width is 12 padding plus 7 per text byte plus 16 for an icon, and 3 more only when it
// has both icon and text. So "Bans" with an icon is 28 + 12 + 16 + 3 = 59, and an icon alone is
// 28.
TEST(TabBarModel, TabWidthIsTextPlusPaddingPlusIconAndGap) {
  TabBarModel bar = makeBar({});
  const struct {
    TabDef tab;
    int width;
  } cases[] = {
      {{"", true}, 12 + 16},
      {{"Bans", true}, 28 + 12 + 16 + 3},
      {{"PREMIUM Hosting", false}, 105 + 12},
      {{"", false}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab.text);
    TabBarTab tab;
    tab.text = c.tab.text;
    tab.hasImage = c.tab.image;
    EXPECT_EQ(bar.tabWidth(tab), c.width);
  }
}

TEST(TabBarModel, LayoutScrollsAndShowsArrows) {
  const std::string wide(100, 'W');  // 712 pixels
  struct Case {
    std::string name;
    std::vector<TabDef> tabs;
    int width;
    int select;  // with keep-visible; -1 none
    int scroll;
    bool left;
    bool right;
  };
  // Neighbouring tabs share a pixel, so the upper bar needs 309 + 1 plus 4 margin on each side,
  // 318 in all. At 317 the right arrow appears.
  const Case cases[] = {
      {"all fit", kUpper, 400, -1, 0, false, false},
      {"exactly too narrow by one pixel", kUpper, 309 + 8, -1, 0, false, true},
      {"one pixel to spare", kUpper, 310 + 8, -1, 0, false, false},
      {"narrow: right arrow only", kUpper, 200, -1, 0, false, true},
      {"last tab selected into view", kLower, 200, 4, 4, true, false},
      {"middle tab selected into view", kLower, 150, 2, 2, true, true},
      {"selected tab already in view", kLower, 200, 1, 0, false, true},
      {"selected tab under the right fade", kLower, 200, 2, 2, true, true},
      {"tab wider than the bar ends first", {{"Log", true}, {wide, false}, {"Chat", true}}, 300, 1, 1, true, true},
      {"bar without width, selection first", kLower, 0, 2, 2, true, true},
      {"bar without width, nothing selected", kLower, 0, -1, 0, false, true},
      {"negative width", kLower, -50, 4, 4, true, true},
      {"no tabs", {}, 100, -1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TabBarModel bar = makeBar(c.tabs);
    bar.select(c.select, true);
    bar.update(c.width, kHeight, {});
    EXPECT_EQ(bar.scroll(), c.scroll);
    EXPECT_EQ(bar.leftArrow().shown, c.left);
    EXPECT_EQ(bar.rightArrow().shown, c.right);
    EXPECT_FALSE(bar.keepSelectedVisible());
    // The tab wider than the bar is skipped, since it cannot fit between the fades.
    if (c.select >= 0 && c.width > 0 && c.name.find("wider") == std::string::npos) {
      // Fully in view, clear of both fades.
      const TabBarTab& tab = bar.tabs()[c.select];
      const TabBarStyle& s = bar.style();
      EXPECT_GE(tab.x, s.margin + (c.left ? s.arrowWidth + s.fadeWidth : 0));
      const int rightEdge = c.width - s.margin - (c.right ? s.arrowWidth + s.fadeWidth : 0);
      // Only a tab wider than the room between the fades may end as the first tab, under the fade.
      if (bar.scroll() != c.select || tab.x + tab.width - 1 < rightEdge) EXPECT_LE(tab.x + tab.width, rightEdge);
    }
  }
}

TEST(TabBarModel, TabsArePlacedSharingAPixelAndHiddenOutsideTheShownRange) {
  TabBarModel upper = makeBar(kUpper);
  // At 200 wide, each tab starts at the previous x plus its width minus 1: 4, 4 + 79 and 4 + 79 +
  // 58.
  upper.update(200, kHeight, {});
  // Right arrow only: the first tab that does not fit is still drawn, the next is hidden.
  EXPECT_EQ(upper.tabs()[0].x, 4);
  EXPECT_EQ(upper.tabs()[1].x, 4 + 79);
  EXPECT_EQ(upper.tabs()[2].x, 4 + 79 + 58);
  EXPECT_EQ(upper.tabs()[3].x, kTabHiddenRight);
  EXPECT_EQ(upper.drawOrder(), (std::vector<int>{0, 1, 2}));

  TabBarModel lower = makeBar(kLower);
  lower.select(4, true);
  lower.update(200, kHeight, {});
  // Left arrow: the tab before scroll ends just inside the fade, earlier ones are hidden.
  EXPECT_EQ(lower.tabs()[0].x, kTabHiddenLeft);
  EXPECT_EQ(lower.tabs()[2].x, kTabHiddenLeft);
  // With scroll 4, tab 4 starts after the margin, arrow and fade: 4 + 10 + 32 = 46. Tab 3 shares
  // its last pixel with tab 4, so it starts at 46 - 73 + 1 = -26.
  EXPECT_EQ(lower.tabs()[3].x, 4 + 10 + 32 - 73 + 1);
  EXPECT_EQ(lower.tabs()[4].x, 4 + 10 + 32);
  // The selected tab is drawn last, over its neighbours.
  lower.select(3, false);
  lower.update(200, kHeight, {});
  EXPECT_EQ(lower.drawOrder().back(), 3);
}

TEST(TabBarModel, ScrollReturnsToZeroWhenTheWindowGrows) {
  // A narrow first tab: pulling back stops one arrow-and-fade short of the bar, yet everything fits.
  TabBarModel bar = makeBar({{"", true}, {"Log", true}, {"Chat", true}, {"PREMIUM Hosting", false}});
  bar.select(3, true);
  bar.update(120, kHeight, {});
  ASSERT_EQ(bar.scroll(), 3);
  // The four widths 28, 52, 59 and 117 need 252 + 1 + 8 = 261 pixels, so at 268 and wider
  // everything fits and the scroll drops back to 0.
  for (const int width : {268, 400, 1000}) {
    SCOPED_TRACE(width);
    bar.update(width, kHeight, {});
    EXPECT_EQ(bar.scroll(), 0);
    EXPECT_FALSE(bar.leftArrow().shown);
    EXPECT_FALSE(bar.rightArrow().shown);
    EXPECT_EQ(bar.tabs()[0].x, 4);
  }
}

TEST(TabBarModel, HitTestCoversTabXUpToWidthMinusOne) {
  // Tab n keeps x up to x + width - 2. Its last column is shared with the next tab and goes to it,
  // and the last tab's final column, 313, hits nothing. Vertically a tab covers y 4 to 28.
  TabBarModel bar = makeBar(kUpper);  // x: 4, 83, 141, 227; widths 80, 59, 87, 87
  const struct {
    int x;
    int y;
    int tab;
  } cases[] = {
      {3, 10, -1},  {4, 10, 0},  {82, 10, 0},  {83, 10, 1},   {140, 10, 1}, {141, 10, 2},
      {312, 10, 3}, {313, 10, -1}, {50, 3, -1}, {50, 4, 0},  {50, 28, 0},  {50, 29, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    // Hit-testing happens inside update, from the input it is given.
    bar.update(400, kHeight, at(TabBarMouse::Move, c.x, c.y));
    EXPECT_EQ(bar.eventTab(), c.tab);
  }
}

TEST(TabBarModel, LeftPressSelectsMiddleReleaseReportsAndDoubleClickInTheFreeArea) {
  TabBarModel bar = makeBar(kUpper);
  bar.select(0, false);
  struct Step {
    std::string name;
    TabBarInput input;
    TabBarEvent event;
    int selected;
  };
  // The steps run on one bar in order, so each step starts from the selection the previous one
  // left.
  const Step steps[] = {
      {"press on the selected tab", at(TabBarMouse::LeftDown, 10), TabBarEvent::None, 0},
      {"press on another tab", at(TabBarMouse::LeftDown, 150), TabBarEvent::SelectionChanged, 2},
      {"release", at(TabBarMouse::LeftUp, 150), TabBarEvent::None, 2},
      {"middle release on a tab", at(TabBarMouse::MiddleUp, 90), TabBarEvent::MiddleClick, 2},
      {"press left of the tabs", at(TabBarMouse::LeftDown, 2), TabBarEvent::None, 2},
      {"double-click right of the tabs", at(TabBarMouse::LeftDoubleClick, 350), TabBarEvent::FreeAreaDoubleClick, 2},
      {"double-click on the last tab", at(TabBarMouse::LeftDoubleClick, 312), TabBarEvent::None, 2},
      {"double-click on the last tab's shared column", at(TabBarMouse::LeftDoubleClick, 313),
       TabBarEvent::FreeAreaDoubleClick, 2},
      {"double-click on a tab", at(TabBarMouse::LeftDoubleClick, 90), TabBarEvent::None, 2},
      {"double-click below the bar", at(TabBarMouse::LeftDoubleClick, 350, 25), TabBarEvent::None, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // update returns the event it raised and also keeps it as lastEvent. At 400 wide everything
    // fits, so the scroll stays 0.
    EXPECT_EQ(bar.update(400, kHeight, step.input), step.event);
    EXPECT_EQ(bar.lastEvent(), step.event);
    EXPECT_EQ(bar.selected(), step.selected);
    EXPECT_EQ(bar.scroll(), 0);
  }

  // With the right arrow shown there is no free area.
  TabBarModel narrow = makeBar(kUpper);
  // At 200 wide, x 185 is under the right arrow's area, so a double-click there is not in a free
  // area.
  EXPECT_EQ(narrow.update(200, kHeight, at(TabBarMouse::LeftDoubleClick, 185)), TabBarEvent::None);
}

// At 400 the upper bar shows no arrow, so the wheel does nothing. In the lower bar at 150 wide,
// positive rotation scrolls forward and negative scrolls back, held between 0 and tabCount - 1.
TEST(TabBarModel, WheelScrollsOnlyWithAnArrowAndStaysInRange) {
  TabBarModel fitting = makeBar(kUpper);
  fitting.update(400, kHeight, {});
  TabBarInput wheel = at(TabBarMouse::Wheel, 50);
  wheel.wheelRotation = 120;
  fitting.update(400, kHeight, wheel);
  EXPECT_EQ(fitting.scroll(), 0);

  TabBarModel bar = makeBar(kLower);
  bar.update(150, kHeight, {});
  wheel.wheelRotation = -120;
  bar.update(150, kHeight, wheel);
  EXPECT_EQ(bar.scroll(), 0);
  wheel.wheelRotation = 120;
  int highest = 0;
  for (int i = 0; i < 10; ++i) {
    bar.update(150, kHeight, wheel);
    EXPECT_LE(bar.scroll(), bar.tabCount() - 1);
    highest = std::max(highest, bar.scroll());
  }
  EXPECT_GT(highest, 0);
  EXPECT_TRUE(bar.leftArrow().shown);
  wheel.wheelRotation = -120;
  for (int i = 0; i < 10; ++i) bar.update(150, kHeight, wheel);
  EXPECT_EQ(bar.scroll(), 0);
  EXPECT_FALSE(bar.leftArrow().shown);
}

TEST(TabBarModel, ArrowsScrollOnReleaseAndShieldTheTabsBeneathThem) {
  TabBarModel bar = makeBar(kLower);
  bar.select(0, false);
  bar.update(250, kHeight, {});
  ASSERT_TRUE(bar.rightArrow().shown);
  ASSERT_FALSE(bar.leftArrow().shown);

  // Over the right arrow a partly shown tab lies beneath: pressing neither selects it nor scrolls.
  TabBarInput press = at(TabBarMouse::LeftDown, 245, kArrowY);
  press.leftDown = true;
  EXPECT_EQ(bar.update(250, kHeight, press), TabBarEvent::None);
  EXPECT_EQ(bar.selected(), 0);
  EXPECT_EQ(bar.eventTab(), -1);
  EXPECT_TRUE(bar.rightArrow().hot);
  EXPECT_TRUE(bar.rightArrow().pressed);
  EXPECT_EQ(bar.scroll(), 0);

  // Releasing scrolls one tab; repeated releases never pass the last tab.
  for (int i = 0; i < 10; ++i) {
    const int before = bar.scroll();
    bar.update(250, kHeight, at(TabBarMouse::LeftUp, 245, kArrowY));
    // The move after each release refreshes the arrow states. The loop stops once the right arrow
    // is gone, the end of scrolling.
    bar.update(250, kHeight, at(TabBarMouse::Move, 245, kArrowY));
    EXPECT_LE(bar.scroll(), bar.tabCount() - 1);
    if (i == 0) {
      EXPECT_EQ(bar.scroll(), before + 1);
    }
    if (!bar.rightArrow().shown) break;
  }
  EXPECT_FALSE(bar.rightArrow().shown);
  ASSERT_TRUE(bar.leftArrow().shown);

  // Hot but not pressed while the button is up; outside the 16-pixel hit area nothing is hot.
  bar.update(250, kHeight, at(TabBarMouse::Move, 5, kArrowY));
  EXPECT_TRUE(bar.leftArrow().hot);
  EXPECT_FALSE(bar.leftArrow().pressed);
  bar.update(250, kHeight, at(TabBarMouse::Move, 5, kArrowY + 8));
  EXPECT_FALSE(bar.leftArrow().hot);

  const int scrolled = bar.scroll();
  bar.update(250, kHeight, at(TabBarMouse::LeftUp, 5, kArrowY));
  EXPECT_EQ(bar.scroll(), scrolled - 1);

  // resetClickState forgets the pressed arrow.
  press.x = 5;
  bar.update(250, kHeight, press);
  ASSERT_TRUE(bar.leftArrow().pressed);
  bar.resetClickState();
  EXPECT_FALSE(bar.leftArrow().pressed);
  EXPECT_EQ(bar.lastEvent(), TabBarEvent::None);
}

// tooltipChanged is true only when the tooltip text differs from the last update. The free area at
// 350 and leaving the bar both give an empty tooltip.
TEST(TabBarModel, TooltipFollowsTheTabUnderTheMouse) {
  TabBarModel bar = makeBar(kUpper);
  const struct {
    TabBarInput input;
    std::string tooltip;
    bool changed;
  } steps[] = {
      {at(TabBarMouse::Move, 90), "Bans", true},
      {at(TabBarMouse::Move, 100), "Bans", false},
      {at(TabBarMouse::Move, 150), "Missions", true},
      {at(TabBarMouse::Move, 350), "", true},
      {at(TabBarMouse::Move, 360), "", false},
      {at(TabBarMouse::Move, 10), "Players", true},
      {at(TabBarMouse::Leave, 10), "", true},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    bar.update(400, kHeight, steps[i].input);
    EXPECT_EQ(bar.tooltip(), steps[i].tooltip);
    EXPECT_EQ(bar.tooltipChanged(), steps[i].changed);
  }
}

TEST(TabBarModel, FindTab) {
  TabBarModel bar = makeBar(kUpper);
  // In these cases a non-negative index returns that tab and -3 returns the selected tab, or null
  // while nothing is selected. -2 returns one stable pointer that is none of the bar's tabs. -1,
  // -4 and indices past the end return null.
  EXPECT_EQ(bar.findTab(-3), nullptr);
  bar.select(2, false);
  EXPECT_EQ(bar.findTab(0), &bar.tabs()[0]);
  EXPECT_EQ(bar.findTab(3), &bar.tabs()[3]);
  EXPECT_EQ(bar.findTab(-3), &bar.tabs()[2]);
  ASSERT_NE(bar.findTab(-2), nullptr);
  EXPECT_EQ(bar.findTab(-2), bar.findTab(-2));
  for (int i = 0; i < bar.tabCount(); ++i) EXPECT_NE(bar.findTab(-2), &bar.tabs()[i]);
  EXPECT_EQ(bar.findTab(-1), nullptr);
  EXPECT_EQ(bar.findTab(4), nullptr);
  EXPECT_EQ(bar.findTab(-4), nullptr);
}

TEST(TabBarModel, NewTabsTakeTheStyleColoursUntilTheCallerSetsThem) {
  TabBarModel bar = makeBar(kUpper);
  EXPECT_EQ(bar.tabs()[1].textColour, bar.style().textColour);
  // The first colour becomes the tab's background and the second its text colour.
  bar.setTabColours(1, {30, 30, 30, 255}, {255, 255, 255, 255});
  EXPECT_EQ(bar.tabs()[1].textColour, (TabBarColour{255, 255, 255, 255}));
  EXPECT_EQ(bar.tabs()[1].backColour, (TabBarColour{30, 30, 30, 255}));
  bar.setTabColours(9, {1, 2, 3, 255}, {1, 2, 3, 255});  // ignored
  // Selecting a tab that does not exist leaves nothing selected and also drops the keep-visible
  // request.
  bar.select(7, true);                                    // no such tab: none selected
  EXPECT_EQ(bar.selected(), -1);
  EXPECT_FALSE(bar.keepSelectedVisible());
}

} // namespace
} // namespace korvane::ui
