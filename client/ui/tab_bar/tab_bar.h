// TabBar: the program's own flat dark tab strip (icon and text per tab, scroll arrows, wheel).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include "layer/window_registry.h"
#include "tab_bar/tab_bar_model.h"

namespace korvane::ui {

// Sent when the user selects a tab: GetId() the bar's id, GetInt() the new index. The windows'
// layer forwards it to dispatch as a left click on the bar.
inline const wxEventTypeTag<wxCommandEvent> &EVT_TAB_BAR_CHANGED = EVT_GADGET_PICKED;

} // namespace korvane::ui

using korvane::ui::EVT_TAB_BAR_CHANGED;

namespace korvane::ui {

// Height the bar is made with when the given height is -1.
inline constexpr int kTabBarHeight = 25;

// GUI thread only. Tabs are only added; the order never changes.
class TabBar : public wxWindow {
public:
  // `flags` are kept for the caller (the bar itself has no options).
  TabBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int flags = 0);

  // Appends a tab (image scaled to 16 x 16; a null bitmap for none); returns its index.
  int addTab(const wxString& text, const wxBitmap& image);
  // Face and text colour of a tab (faces are redrawn in the bar's own two colours; the face is kept).
  void setTabColours(int index, wxColour back, wxColour text);
  // Selects from the program: no event is sent. -1 selects none.
  void selectTab(int index);
  int selectedTab() const { return m_model.selected(); }
  // Scrolls the selected tab into view at the next layout.
  void scrollSelectedIntoView();
  // Forgets the last click (last event, pressed arrows).
  void resetClickState();
  // Lays the tabs out and redraws.
  void relayout();
  int tabCount() const { return m_model.tabCount(); }

  const TabBarModel& model() const { return m_model; }
  int flags() const { return m_flags; }

  wxSize DoGetBestClientSize() const override;
  bool AcceptsFocus() const override { return true; }

private:
  void onPaint(wxPaintEvent& event);
  void onMouse(wxMouseEvent& event);
  void onSize(wxSizeEvent& event);
  void handle(const TabBarInput& input);
  double measureText(std::string_view text);

  TabBarModel m_model;
  std::vector<std::optional<wxBitmap>> m_images;
  wxFont m_font;
  std::unique_ptr<wxGraphicsContext> m_measure;
  std::map<std::string, double, std::less<>> m_textWidths;
  int m_flags = 0;
  bool m_mouseInside = false;
};

} // namespace korvane::ui
