// Tab bar layout and mouse handling.
#include "tab_bar/tab_bar_model.h"

#include <algorithm>
#include <cmath>

namespace korvane::ui {

namespace {

// The layout repeats until the arrow bits come out as they went in; two bits have four states, so
// a layout that has not settled after this many passes never will and keeps its last result.
constexpr int kMaxLayoutPasses = 4;

} // namespace

TabBarModel::TabBarModel(TabBarStyle style, TabBarTextMeasure measure)
    : m_style(style), m_measure(std::move(measure)) {
  m_spare.textColour = m_style.textColour;
  m_spare.backColour = m_style.background;
}

int TabBarModel::addTab(std::string text, bool hasImage) {
  TabBarTab tab;
  tab.text = std::move(text);
  tab.textColour = m_style.textColour;
  tab.backColour = m_style.background;
  tab.hasImage = hasImage;
  tab.x = kTabHiddenRight;
  m_tabs.push_back(std::move(tab));
  return tabCount() - 1;
}

void TabBarModel::setTabColours(int index, TabBarColour back, TabBarColour text) {
  if (index < 0 || index >= tabCount()) return;
  m_tabs[index].backColour = back;
  m_tabs[index].textColour = text;
}

void TabBarModel::select(int index, bool keepVisible) {
  m_selected = index >= 0 && index < tabCount() ? index : -1;
  m_keepVisible = keepVisible && m_selected >= 0;
}

int TabBarModel::tabWidth(const TabBarTab& tab) const {
  const double textWidth = tab.text.empty() || !m_measure ? 0.0 : m_measure(tab.text);
  int width = static_cast<int>(std::lround(textWidth + 2.0 * m_style.textPadding));
  if (tab.hasImage) {
    width += m_style.imageSize;
    if (!tab.text.empty()) width += m_style.imageGap;
  }
  return width;
}

const TabBarTab* TabBarModel::findTab(int index) const {
  if (index >= 0 && index < tabCount()) return &m_tabs[index];
  if (index == -3) return m_selected >= 0 ? &m_tabs[m_selected] : nullptr;
  if (index == -2) return &m_spare;
  return nullptr;
}

bool TabBarModel::overLeftArrow(int x, int y, int canvasHeight) const {
  const int centre = arrowCentreY(canvasHeight);
  return x >= 0 && x < m_style.arrowWidth && y >= centre - m_style.arrowHeight / 2 &&
         y < centre + m_style.arrowHeight / 2;
}

bool TabBarModel::overRightArrow(int x, int y, int canvasWidth, int canvasHeight) const {
  const int centre = arrowCentreY(canvasHeight);
  return x >= canvasWidth - m_style.arrowWidth && x < canvasWidth && y >= centre - m_style.arrowHeight / 2 &&
         y < centre + m_style.arrowHeight / 2;
}

void TabBarModel::resetClickState() {
  m_lastEvent = TabBarEvent::None;
  m_left.hot = m_left.pressed = false;
  m_right.hot = m_right.pressed = false;
}

// Sum of (width - 1) of the tabs from scroll on.
int TabBarModel::sumShown() const {
  int sum = 0;
  for (int i = m_scroll; i < tabCount(); ++i) sum += m_tabs[i].width - 1;
  return sum;
}

void TabBarModel::layout(int canvasWidth) {
  const int count = tabCount();
  m_scroll = std::clamp(m_scroll, 0, std::max(0, count - 1));
  for (TabBarTab& tab : m_tabs) tab.width = tabWidth(tab);
  m_totalWidth = 0;
  for (const TabBarTab& tab : m_tabs) m_totalWidth += tab.width - 1;

  // The keep-visible flag holds for every pass, so the selected tab ends up in view with the
  // arrows of the final pass; it is cleared once the layout has settled.
  const bool keep = m_keepVisible && m_selected >= 0;
  m_leftShown = m_rightShown = false;
  for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
    const bool leftIn = m_leftShown;
    const bool rightIn = m_rightShown;
    m_availableWidth = canvasWidth - 2 * m_style.margin;
    if (leftIn) m_availableWidth -= m_style.arrowWidth + m_style.fadeWidth;
    if (rightIn) m_availableWidth -= m_style.arrowWidth;

    if (keep) {
      if (m_selected < m_scroll) m_scroll = m_selected;
      // Scroll right until the selected tab ends before the right fade; a tab wider than the bar
      // (or a bar without width) ends as the first shown tab.
      const int room = m_availableWidth - (rightIn ? m_style.fadeWidth : 0);
      while (m_scroll < m_selected) {
        int sum = 0;
        for (int i = m_scroll; i <= m_selected; ++i) sum += m_tabs[i].width - 1;
        if (sum < room) break;
        ++m_scroll;
      }
    }
    m_shownWidth = sumShown();

    // Pull tabs back in while there is room.
    while (m_scroll > 0) {
      const int width = m_tabs[m_scroll - 1].width;
      const int limit =
          m_scroll > 1 ? m_availableWidth - (m_style.arrowWidth + m_style.fadeWidth) : m_availableWidth;
      if (m_shownWidth + width >= limit) break;
      --m_scroll;
      m_shownWidth += width - 1;
    }

    m_leftShown = m_rightShown = false;
    if (m_totalWidth >= m_availableWidth) {
      m_leftShown = m_scroll > 0;
      m_rightShown = m_shownWidth >= m_availableWidth;
    } else {
      // Everything fits: no arrow may hide the first tabs.
      m_scroll = 0;
      m_shownWidth = m_totalWidth;
    }
    if (m_leftShown == leftIn && m_rightShown == rightIn) break;
  }
  if (keep) m_keepVisible = false;
}

void TabBarModel::place() {
  m_drawOrder.clear();
  int start = m_style.margin;
  for (int i = 0; i < m_scroll; ++i) m_tabs[i].x = kTabHiddenLeft;
  if (m_leftShown && m_scroll > 0) {
    start = m_style.margin + m_style.arrowWidth + m_style.fadeWidth;
    TabBarTab& partly = m_tabs[m_scroll - 1];
    partly.x = start - partly.width + 1;
    m_drawOrder.push_back(m_scroll - 1);
  }
  int x = start;
  int sum = 0;
  bool overflowPlaced = false;
  for (int i = m_scroll; i < tabCount(); ++i) {
    TabBarTab& tab = m_tabs[i];
    if (overflowPlaced) {
      tab.x = kTabHiddenRight;
      continue;
    }
    sum += tab.width - 1;
    tab.x = x;
    m_drawOrder.push_back(i);
    // The first tab that does not fit is still drawn; it runs under the right fade and arrow.
    if (sum >= m_availableWidth) overflowPlaced = true;
    x += tab.width - 1;
  }
  const auto selected = std::find(m_drawOrder.begin(), m_drawOrder.end(), m_selected);
  if (selected != m_drawOrder.end()) {
    m_drawOrder.erase(selected);
    m_drawOrder.push_back(m_selected);
  }
}

void TabBarModel::hitTest(int canvasWidth, int canvasHeight, const TabBarInput& input) {
  if (input.kind == TabBarMouse::Leave) return;
  const bool overArrow = (m_leftShown && overLeftArrow(input.x, input.y, canvasHeight)) ||
                         (m_rightShown && overRightArrow(input.x, input.y, canvasWidth, canvasHeight));
  if (overArrow) return;
  if (input.y < m_style.margin || input.y >= m_style.margin + canvasHeight) return;
  for (const int i : m_drawOrder) {
    const TabBarTab& tab = m_tabs[i];
    // Neighbours share a pixel: the last column belongs to the next tab.
    if (input.x < tab.x || input.x >= tab.x + tab.width - 1) continue;
    m_eventTab = i;
    m_tooltip = tab.text;
    if (input.kind == TabBarMouse::LeftDown) {
      if (i != m_selected) m_lastEvent = TabBarEvent::SelectionChanged;
      m_selected = i;
    } else if (input.kind == TabBarMouse::MiddleUp) {
      m_lastEvent = TabBarEvent::MiddleClick;
    }
    break;
  }
}

void TabBarModel::handleArrows(int canvasWidth, int canvasHeight, const TabBarInput& input) {
  const bool inside = input.kind != TabBarMouse::Leave;
  m_left = {m_leftShown, false, false};
  m_right = {m_rightShown, false, false};
  if (m_leftShown && inside && overLeftArrow(input.x, input.y, canvasHeight)) {
    m_left.hot = true;
    m_left.pressed = input.leftDown;
    if (input.kind == TabBarMouse::LeftUp && m_scroll > 0) --m_scroll;
  }
  if (m_rightShown && inside && overRightArrow(input.x, input.y, canvasWidth, canvasHeight)) {
    m_right.hot = true;
    m_right.pressed = input.leftDown;
    if (input.kind == TabBarMouse::LeftUp && m_scroll < tabCount() - 1) ++m_scroll;
  }
}

TabBarEvent TabBarModel::update(int canvasWidth, int canvasHeight, const TabBarInput& input) {
  m_lastEvent = TabBarEvent::None;
  m_tooltip.clear();
  m_eventTab = -1;

  if (input.kind == TabBarMouse::Wheel && (m_leftShown || m_rightShown)) {
    if (input.wheelRotation < 0 && m_scroll > 0) --m_scroll;
    else if (input.wheelRotation > 0 && m_scroll < tabCount() - 1) ++m_scroll;
  }

  layout(canvasWidth);
  place();
  hitTest(canvasWidth, canvasHeight, input);
  handleArrows(canvasWidth, canvasHeight, input);

  if (!m_rightShown && input.kind == TabBarMouse::LeftDoubleClick && input.y >= 0 && input.y < canvasHeight &&
      input.x < canvasWidth) {
    const int freeStart = m_tabs.empty() ? 0 : m_tabs.back().x + m_tabs.back().width - 1;
    if (input.x >= freeStart) m_lastEvent = TabBarEvent::FreeAreaDoubleClick;
  }

  m_tooltipChanged = m_eventTab != m_tooltipTab;
  if (m_tooltipChanged) m_tooltipTab = m_eventTab;
  return m_lastEvent;
}

} // namespace korvane::ui
