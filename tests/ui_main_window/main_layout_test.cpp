// The main window's layout rules and the player list's columns.
#include "main_window/main_layout.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

// Fixed chrome sizes: a 54-high rebar and 23-high status bar, a 500-wide update bar, 25-high tab
// bars, a 30-wide busy animation and a 23-high load button.
MainSizes sizesFor(LayoutSize inner, LayoutSize upper, LayoutSize lower) {
  MainSizes s;
  s.inner = inner;
  s.rebarHeight = 54;
  s.statusBarHeight = 23;
  s.upperPanel = upper;
  s.lowerPanel = lower;
  s.updateBarWidth = 500;
  s.upperTabBar = {0, 0, 400, 25};
  s.lowerTabBar = {0, 0, 400, 25};
  s.busyAnimation = {0, 0, 30, 25};
  s.loadButton = {0, 0, 100, 23};
  return s;
}

TEST(MainLayout, DefaultWindowWithTheTablesNumbers) {
  const MainLayout l = computeMainLayout(sizesFor({1024, 640}, {1024, 490}, {1024, 69}), MainMetrics{});
  // The splitter sits below the rebar, 640 - 54 - 23 = 563 high. The update bar starts at 1024 -
  // 500 = 524. The page starts under the 25-high tab bar and is 490 - 25 = 465 high.
  EXPECT_EQ(l.splitter, (LayoutRect{0, 54, 1024, 563}));
  EXPECT_EQ(l.updateBarX, 524);
  EXPECT_EQ(l.page, (LayoutRect{0, 25, 1024, 465}));
  EXPECT_EQ(l.playerList, (LayoutRect{0, 0, 1024, 465}));
  EXPECT_EQ(l.missionList, (LayoutRect{0, 0, 1024, 465}));
  // The ban list leaves 55 pixels below it: the search row at 415, Find Next at 1024 - 100 = 924,
  // and the load button at 465 - 23 = 442.
  EXPECT_EQ(l.banList, (LayoutRect{0, 0, 1024, 410}));
  EXPECT_EQ(l.banSearchField, (LayoutRect{5, 415, 150, 20}));
  EXPECT_EQ(l.banSearchText, (LayoutRect{160, 415, 759, 20}));
  EXPECT_EQ(l.findNext, (LayoutRect{924, 414, 100, 22}));
  EXPECT_EQ(l.loadButton, (LayoutRect{0, 442, 1024, 23}));
  EXPECT_EQ(l.databaseList, (LayoutRect{0, 0, 1024, 435}));
  EXPECT_EQ(l.databaseSearchField, (LayoutRect{5, 443, 150, 20}));
  EXPECT_EQ(l.databaseSearchText, (LayoutRect{160, 443, 759, 20}));
  EXPECT_EQ(l.exactMatch, (LayoutRect{929, 443, 90, 20}));
  // The busy animation takes the upper tab bar's last 30 pixels, and the lower view gets 69 - 25 -
  // 20 = 24.
  EXPECT_EQ(l.upperTabBar, (LayoutRect{0, 0, 994, 25}));
  EXPECT_EQ(l.busyAnimation, (LayoutRect{994, 0, 30, 25}));
  EXPECT_EQ(l.lowerView, (LayoutRect{0, 25, 1024, 24}));
  EXPECT_EQ(l.commandBox, (LayoutRect{0, 49, 1024, 20}));
  EXPECT_EQ(l.lowerTabBar, (LayoutRect{0, 0, 1024, 25}));
  EXPECT_EQ(l.autoscrollX, 924);
}

TEST(MainLayout, MinimumWindowKeepsTheSearchFieldRule) {
  const MainLayout l = computeMainLayout(sizesFor({700, 500}, {700, 300}, {700, 123}), MainMetrics{});
  // The splitter is 500 - 54 - 23 = 423 high, and the update bar begins at 700 - 500 = 200.
  EXPECT_EQ(l.splitter, (LayoutRect{0, 54, 700, 423}));
  EXPECT_EQ(l.banSearchText.width, 700 - 265);
  EXPECT_EQ(l.databaseSearchText.width, 700 - 265);
  EXPECT_EQ(l.findNext.width, 100); // "Find Next" fills the rest of the row
  EXPECT_EQ(l.findNext.x + l.findNext.width, 700);
  EXPECT_EQ(l.exactMatch.x, 700 - 95);
  EXPECT_EQ(l.updateBarX, 200);
  // The lower view loses the 25-high tab bar and the 20-high command box.
  EXPECT_EQ(l.lowerView.height, 123 - 45);
}

TEST(MainLayout, RemovedUpdateBarIsLeftOut) {
  MainSizes s = sizesFor({1024, 640}, {1024, 490}, {1024, 69});
  // Without an update bar width, the layout gives no x for it.
  s.updateBarWidth.reset();
  EXPECT_FALSE(computeMainLayout(s, MainMetrics{}).updateBarX.has_value());
}

TEST(MainLayout, TallerPlatformControlsDoNotOverlap) {
  struct Case {
    const char *name;
    MainMetrics metrics;
  } cases[] = {{"table sizes", {0, 0, 0, 0, 0, 0}},
               {"GTK-sized", {34, 34, 34, 50, 104, 96}},
               {"tall buttons only", {20, 40, 20, 0, 0, 0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must keep rows from overlapping, keep the load button and command box on the
    // bottom edge, and give each control at least its metric.
    const MainLayout l = computeMainLayout(sizesFor({1024, 640}, {1024, 490}, {1024, 200}), c.metrics);
    const auto bottom = [](const LayoutRect &r) { return r.y + r.height; };
    EXPECT_LE(bottom(l.banList), l.banSearchField.y);
    EXPECT_LE(bottom(l.banList), l.findNext.y);
    EXPECT_LE(bottom(l.banSearchField), l.loadButton.y);
    EXPECT_LE(bottom(l.findNext), l.loadButton.y);
    EXPECT_EQ(bottom(l.loadButton), l.page.height);
    EXPECT_GE(l.banSearchField.height, c.metrics.minFieldHeight);
    EXPECT_GE(l.findNext.height, c.metrics.minButtonHeight);
    EXPECT_LE(bottom(l.databaseList), l.databaseSearchField.y);
    EXPECT_LE(bottom(l.databaseSearchField), l.page.height);
    EXPECT_EQ(l.exactMatch.y, l.databaseSearchField.y);
    EXPECT_EQ(bottom(l.lowerView), l.commandBox.y);
    EXPECT_EQ(bottom(l.commandBox), 200);
    EXPECT_GE(l.commandBox.height, c.metrics.minCommandBoxHeight);
    EXPECT_LE(l.databaseSearchText.x + l.databaseSearchText.width, l.exactMatch.x);
    EXPECT_GE(l.exactMatch.width, c.metrics.exactMatchWidth);
    EXPECT_EQ(l.exactMatch.x + l.exactMatch.width, l.page.width - 5);
    EXPECT_GE(l.autoscrollWidth, c.metrics.autoscrollWidth);
    EXPECT_EQ(l.autoscrollX + l.autoscrollWidth, 1024);
  }
}

TEST(MainLayout, PanelsAtTheirMinimumSizeKeepRoomForTheViews) {
  const MainMetrics m{34, 34, 34, 50, 104, 96};
  // Panels sized to the minimum that the metrics ask for must still leave each list and the lower
  // view their minimum height.
  const int minimum = minimumPanelSize(m, true);
  const MainLayout l = computeMainLayout(sizesFor({1024, 640}, {1024, minimum}, {1024, minimum}), m);
  EXPECT_GE(l.banList.height, m.minViewHeight);
  EXPECT_GE(l.databaseList.height, m.minViewHeight);
  EXPECT_GE(l.lowerView.height, m.minViewHeight);
  EXPECT_GE(minimumPanelSize(m, false), 160 + 100 + 100);
}

TEST(GeometryTracker, KeepsTheLastNormalStateGeometry) {
  const WindowGeometry kept{10, 20, 1024, 640};
  const WindowGeometry now{0, 0, 1920, 1080};
  struct Case {
    const char *name;
    bool minimised, maximised;
    WindowGeometry expected;
  } cases[] = {
      {"normal: the current geometry", false, false, now},
      {"maximised: the one kept", false, true, kept},
      {"minimised: the one kept", true, false, kept},
  };
  for (const Case &c : cases) {
    // Only a normal window reports its geometry; while minimised or maximised, the kept geometry
    // stays.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trackNormalGeometry(kept, c.minimised, c.maximised, now), c.expected);
  }
}

// Each column gets available / columns, the remainder is dropped, and the last column adds the 20
// extra. 707 / 7 = 101, last 121; 707 / 8 = 88, last 108; 100 / 7 = 14 with 2 dropped.
TEST(PlayerColumns, ShareAndLastColumnExtra) {
  struct Case {
    const char *name;
    int available, columns;
    std::vector<int> widths;
  } cases[] = {
      {"seven columns", 707, 7, {101, 101, 101, 101, 101, 101, 121}},
      {"eight columns with the player number", 707, 8, {88, 88, 88, 88, 88, 88, 88, 108}},
      // A 14-pixel horizontal scroll bar takes 14 / 7 from every column.
      {"horizontal scroll bar shown", 707 - 14, 7, {99, 99, 99, 99, 99, 99, 119}},
      {"remainder dropped", 100, 7, {14, 14, 14, 14, 14, 14, 34}},
      {"no room", 0, 7, {0, 0, 0, 0, 0, 0, 20}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(playerColumnWidths(c.available, c.columns, 20), c.widths);
  }
}

} // namespace
} // namespace korvane::ui
