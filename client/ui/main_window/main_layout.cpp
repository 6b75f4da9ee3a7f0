// The main window's layout rules.
#include "main_window/main_layout.h"

#include <algorithm>

namespace korvane::ui {
namespace {

// The table's fixed parts, in pixels.
constexpr int kTabHeight = 25;        // tab bars above the pages and views
constexpr int kFieldHeight = 20;      // search fields, check box, command box
constexpr int kFindNextHeight = 22;   // one pixel above and below the search row
constexpr int kBanRowGap = 5;         // ban list to its search row
constexpr int kBanRowToLoad = 7;      // search row to the "Load" button
constexpr int kDatabaseRowGap = 8;    // database list to its search row
constexpr int kDatabaseRowBottom = 2; // search row to the page's bottom
constexpr int kSearchFieldX = 5;
constexpr int kSearchFieldWidth = 150;
constexpr int kSearchTextX = 160;
constexpr int kSearchTextInset = 265; // search text width = panel width - this
constexpr int kFindNextGap = 5;
constexpr int kExactMatchInset = 95;
constexpr int kExactMatchWidth = 90;
constexpr int kBusyWidth = 30; // the busy animation right of the upper tab bar
constexpr int kAutoscrollWidth = 100;
// Side by side, the upper panel still holds a search row: 160 + a usable text field + "Find Next".
constexpr int kMinimumPanelWidth = 420;

} // namespace

MainLayout computeMainLayout(const MainSizes &s, const MainMetrics &m) {
  MainLayout l;
  l.splitter = {0, s.rebarHeight, s.inner.width, s.inner.height - s.rebarHeight - s.statusBarHeight};
  if (s.updateBarWidth) l.updateBarX = s.inner.width - *s.updateBarWidth;

  const int w10 = s.upperPanel.width;
  const int h10 = s.upperPanel.height;
  l.page = {0, kTabHeight, w10, h10 - kTabHeight};
  const int pageW = l.page.width;
  const int pageH = l.page.height;

  // The ban row also holds "Find Next", one pixel taller than the row at each edge.
  const int findExtra = kFindNextHeight - kFieldHeight;
  const int rowH = std::max({kFieldHeight, m.minFieldHeight, m.minButtonHeight - findExtra});
  const int findH = rowH + findExtra;
  const int databaseRowH = std::max(kFieldHeight, m.minFieldHeight);
  const int loadH = std::max(s.loadButton.height, m.minButtonHeight);

  l.playerList = {0, 0, pageW, pageH};

  const int banListH = pageH - (kBanRowGap + rowH + kBanRowToLoad + loadH);
  l.banList = {0, 0, pageW, banListH};
  const int banRowY = banListH + kBanRowGap;
  l.banSearchField = {kSearchFieldX, banRowY, kSearchFieldWidth, rowH};
  l.banSearchText = {kSearchTextX, banRowY, l.banList.width - kSearchTextInset, rowH};
  const int findX = l.banSearchText.x + l.banSearchText.width + kFindNextGap;
  l.findNext = {findX, banRowY - (findH - rowH) / 2, l.banList.width - findX, findH};
  l.loadButton = {0, pageH - loadH, pageW, loadH};

  l.missionList = {0, 0, pageW, pageH};

  const int databaseRowY = pageH - kDatabaseRowBottom - databaseRowH;
  l.databaseList = {0, 0, pageW, pageH - (kDatabaseRowGap + databaseRowH + kDatabaseRowBottom)};
  l.databaseSearchField = {kSearchFieldX, databaseRowY, kSearchFieldWidth, databaseRowH};
  // A check box wider than the table's 90 pixels takes its extra room from the search text.
  const int exactW = std::max(kExactMatchWidth, m.exactMatchWidth);
  const int exactExtra = exactW - kExactMatchWidth;
  l.databaseSearchText = {kSearchTextX, databaseRowY, w10 - kSearchTextInset - exactExtra, databaseRowH};
  l.exactMatch = {pageW - kExactMatchInset - exactExtra, databaseRowY, exactW, databaseRowH};

  l.upperTabBar = {s.upperTabBar.x, s.upperTabBar.y, w10 - kBusyWidth, s.upperTabBar.height};
  l.busyAnimation = {w10 - kBusyWidth, s.busyAnimation.y, s.busyAnimation.width, s.busyAnimation.height};

  const int w13 = s.lowerPanel.width;
  const int h13 = s.lowerPanel.height;
  const int commandH = std::max(kFieldHeight, m.minCommandBoxHeight);
  l.lowerView = {0, kTabHeight, w13, h13 - kTabHeight - commandH};
  l.commandBox = {0, h13 - commandH, w13, commandH};
  l.lowerTabBar = {s.lowerTabBar.x, s.lowerTabBar.y, w13, s.lowerTabBar.height};

  l.autoscrollWidth = std::max(kAutoscrollWidth, m.autoscrollWidth);
  l.autoscrollX = s.inner.width - l.autoscrollWidth;
  return l;
}

WindowGeometry trackNormalGeometry(const WindowGeometry &kept, bool minimised, bool maximised,
                                   const WindowGeometry &current) {
  return minimised || maximised ? kept : current;
}

int minimumPanelSize(const MainMetrics &m, bool stacked) {
  if (!stacked) return kMinimumPanelWidth;
  const int findExtra = kFindNextHeight - kFieldHeight;
  const int rowH = std::max({kFieldHeight, m.minFieldHeight, m.minButtonHeight - findExtra});
  const int loadH = std::max(kFieldHeight, m.minButtonHeight);
  const int upper = kTabHeight + m.minViewHeight + kBanRowGap + rowH + kBanRowToLoad + loadH;
  const int lower = kTabHeight + m.minViewHeight + std::max(kFieldHeight, m.minCommandBoxHeight);
  return std::max(upper, lower);
}

std::vector<int> playerColumnWidths(int availableWidth, int columnCount, int lastExtra) {
  if (columnCount <= 0) return {};
  const int share = availableWidth / columnCount;
  std::vector<int> widths(static_cast<size_t>(columnCount), share);
  widths.back() = share + lastExtra;
  return widths;
}

} // namespace korvane::ui
