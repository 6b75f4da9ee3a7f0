// Tab bar without a window: style values, layout, hit-test, mouse events, wheel and scroll arrows.
// TabBar (tab_bar.h) paints what the last update() laid out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ui {

struct TabBarColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const TabBarColour&, const TabBarColour&) = default;
};

// Drawing values shared by all tab bars (pixels).
struct TabBarStyle {
  TabBarColour background{38, 37, 37, 255};
  // The system's button text colour, made opaque.
  TabBarColour textColour{204, 204, 204, 255};
  int textPadding = 6;  // each side of a tab's content
  int margin = 4;       // each end of the bar; also the top offset of the tab area
  int imageGap = 3;     // between icon and text
  int arrowWidth = 10;
  int arrowHeight = 16;
  int boxOverhang = 7;  // tab boxes reach this far (plus 1) below the bar, so their foot is never seen
  int fadeWidth = 32;   // background fade beside a scroll arrow
  int imageSize = 16;
};

// Face colours: tabs in turn and the selected tab (each draw overwrites the tab's back colour).
inline constexpr TabBarColour kTabFace{45, 45, 45, 255};
inline constexpr TabBarColour kSelectedTabFace{30, 30, 30, 255};

// x of a tab left of the shown range and right of it.
inline constexpr int kTabHiddenLeft = -65535;
inline constexpr int kTabHiddenRight = 65535;

struct TabBarTab {
  std::string text;  // UTF-8; also the shown text
  TabBarColour textColour;
  TabBarColour backColour;
  bool hasImage = false;
  int width = 0;  // from the last layout
  int x = 0;      // from the last layout; kTabHiddenLeft / kTabHiddenRight when not shown
};

enum class TabBarMouse {
  None,         // a repaint or re-layout without a mouse event
  Move,
  LeftDown,
  LeftUp,
  LeftDoubleClick,
  MiddleUp,
  Wheel,
  Leave,
};

struct TabBarInput {
  TabBarMouse kind = TabBarMouse::None;
  int x = 0;
  int y = 0;
  int wheelRotation = 0;  // > 0 away from the user
  bool leftDown = false;  // left button held
};

// Last event of an update.
enum class TabBarEvent {
  None = 0,
  FreeAreaDoubleClick = 1,  // left double-click right of the last tab, no right arrow shown
  MiddleClick = 2,          // middle button released over a tab
  SelectionChanged = 3,     // left button pressed on a tab that was not selected
};

// A scroll arrow as the last update left it.
struct TabBarArrow {
  bool shown = false;
  bool hot = false;      // mouse over its hit area
  bool pressed = false;  // hot with the left button held
};

// Pixels the UTF-8 text takes in the bar's font.
using TabBarTextMeasure = std::function<double(std::string_view utf8)>;

class TabBarModel {
public:
  TabBarModel(TabBarStyle style, TabBarTextMeasure measure);

  const TabBarStyle& style() const { return m_style; }

  // Appends a tab in the style's colours; returns its index.
  int addTab(std::string text, bool hasImage);
  void setTabColours(int index, TabBarColour back, TabBarColour text);
  int tabCount() const { return static_cast<int>(m_tabs.size()); }
  const std::vector<TabBarTab>& tabs() const { return m_tabs; }

  // Selects a tab from the program (-1: none); keepVisible scrolls it into view at the next update.
  void select(int index, bool keepVisible);
  int selected() const { return m_selected; }
  bool keepSelectedVisible() const { return m_keepVisible; }
  int scroll() const { return m_scroll; }

  // Width of a tab: text + 2 x padding, rounded; plus the icon and, with text, the image gap.
  int tabWidth(const TabBarTab& tab) const;

  // Lays the tabs out for a canvas of the given size, then handles `input` (wheel before the
  // layout, arrows after it). Clears last event first; returns it.
  TabBarEvent update(int canvasWidth, int canvasHeight, const TabBarInput& input);

  // Results of the last update.
  TabBarEvent lastEvent() const { return m_lastEvent; }
  int eventTab() const { return m_eventTab; }  // tab under the mouse, -1 none
  int availableWidth() const { return m_availableWidth; }
  int totalWidth() const { return m_totalWidth; }
  const TabBarArrow& leftArrow() const { return m_left; }
  const TabBarArrow& rightArrow() const { return m_right; }
  // Tabs in drawing order (the selected one last, so that it lies on top).
  const std::vector<int>& drawOrder() const { return m_drawOrder; }
  // Tooltip text for the tab under the mouse; `changed` when the tab under the mouse differs from
  // the one the tooltip was last set for (the caller then sets it).
  const std::string& tooltip() const { return m_tooltip; }
  bool tooltipChanged() const { return m_tooltipChanged; }

  // Forgets the last event and the pressed state of the arrows.
  void resetClickState();

  // Hit areas of the scroll arrows for a canvas of the given size.
  bool overLeftArrow(int x, int y, int canvasHeight) const;
  bool overRightArrow(int x, int y, int canvasWidth, int canvasHeight) const;
  // Vertical centre of the scroll arrows.
  int arrowCentreY(int canvasHeight) const { return (canvasHeight + m_style.margin) / 2; }

  // TabBarFindTab: 0 .. count - 1 that tab; -3 the selected tab; -2 the bar's spare record;
  // anything else none (indexes are never tab references here).
  const TabBarTab* findTab(int index) const;

private:
  void layout(int canvasWidth);
  int sumShown() const;
  void place();
  void hitTest(int canvasWidth, int canvasHeight, const TabBarInput& input);
  void handleArrows(int canvasWidth, int canvasHeight, const TabBarInput& input);

  TabBarStyle m_style;
  TabBarTextMeasure m_measure;
  std::vector<TabBarTab> m_tabs;
  TabBarTab m_spare;
  int m_selected = -1;
  int m_scroll = 0;
  bool m_keepVisible = false;
  bool m_leftShown = false;
  bool m_rightShown = false;
  int m_availableWidth = 0;
  int m_totalWidth = 0;
  int m_shownWidth = 0;
  TabBarEvent m_lastEvent = TabBarEvent::None;
  int m_eventTab = -1;
  TabBarArrow m_left;
  TabBarArrow m_right;
  std::vector<int> m_drawOrder;
  std::string m_tooltip;
  int m_tooltipTab = -1;
  bool m_tooltipChanged = false;
};

} // namespace korvane::ui
