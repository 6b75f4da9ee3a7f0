// The main window's layout as a pure function of its current sizes: the splitter, the update bar,
// the pages and everything inside the two panels, and the player list's column widths.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace korvane::ui {

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const LayoutRect &, const LayoutRect &) = default;
};

struct LayoutSize {
  int width = 0, height = 0;
  friend bool operator==(const LayoutSize &, const LayoutSize &) = default;
};

// Current sizes, in pixels. `inner` is window 0's inner size: the client area including the
// status bar (wx leaves the status bar out of its client height).
struct MainSizes {
  LayoutSize inner;
  int rebarHeight = 0;
  int statusBarHeight = 0;
  LayoutSize upperPanel; // W(10), H(10) as the splitter left them
  LayoutSize lowerPanel; // W(13), H(13)
  std::optional<int> updateBarWidth; // none once the bar was removed
  // Positions the layout leaves unchanged.
  LayoutRect upperTabBar, lowerTabBar, busyAnimation;
  LayoutRect loadButton; // only its height is kept
};

// Heights the platform will not go below (a GTK entry or combo box is taller than 20 pixels).
// With every value at or below the numbers of the table, the table's numbers come out unchanged.
struct MainMetrics {
  int minFieldHeight = 0;  // text fields, combo boxes, check boxes of the search rows
  int minButtonHeight = 0; // "Find Next"
  int minCommandBoxHeight = 0;
  int minViewHeight = 0; // lists and text views: room for their scroll bars
  int exactMatchWidth = 0; // the "Exact match" check box's label and indicator
  int autoscrollWidth = 0; // the "Autoscroll" check box's
};

struct MainLayout {
  LayoutRect splitter;
  std::optional<int> updateBarX;
  LayoutRect page; // pages 88 to 91 (they share one rectangle)
  LayoutRect playerList, banList, missionList, databaseList;
  LayoutRect databaseSearchField, databaseSearchText, exactMatch;
  LayoutRect banSearchField, banSearchText, findNext, loadButton;
  LayoutRect upperTabBar, busyAnimation;
  LayoutRect lowerView; // 15, 101, 95, 150, 100
  LayoutRect commandBox, lowerTabBar;
  int autoscrollX = 0; // check box 99 on the status bar
  int autoscrollWidth = 0;
};

MainLayout computeMainLayout(const MainSizes &sizes, const MainMetrics &metrics);

// The smallest panel size at which every control inside keeps its platform minimum: a height when
// the panels lie one above the other (`stacked`), else a width. The splitter keeps both panels at
// least this size.
int minimumPanelSize(const MainMetrics &metrics, bool stacked);

// The main window's normal-state geometry as the event loop keeps it: the current geometry while
// the window is neither minimised nor maximised, else the last one kept.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};
WindowGeometry trackNormalGeometry(const WindowGeometry &kept, bool minimised, bool maximised,
                                   const WindowGeometry &current);

// Player list columns: `availableWidth` is the list's width minus its outer height minus its
// client height (frame and horizontal scroll bar). Every column gets width / count, the last one
// `lastExtra` more.
std::vector<int> playerColumnWidths(int availableWidth, int columnCount, int lastExtra);

} // namespace korvane::ui
