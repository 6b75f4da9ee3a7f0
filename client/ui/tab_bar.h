// STAND-IN until branch ui-widgets lands: a plain tab strip with the TabBar interface.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <vector>

namespace korvane::ui {

wxDECLARE_EVENT(EVT_TAB_BAR_CHANGED, wxCommandEvent);

class TabBar : public wxWindow {
public:
  TabBar(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size);

  int addTab(const wxString &text, const wxBitmap &image);
  void setTabColours(int index, const wxColour &back, const wxColour &text);
  // Selects a tab from the program and scrolls it into view; sends no event.
  void selectTab(int index);
  int selectedIndex() const { return m_selected; }
  int tabCount() const { return static_cast<int>(m_tabs.size()); }
  void resetClickState() {}
  void relayout() { Refresh(); }

private:
  struct Tab {
    wxString text;
    wxBitmap image;
    wxColour back, fore;
    int x = 0, width = 0;
  };
  void onPaint(wxPaintEvent &);
  void onLeftDown(wxMouseEvent &);
  std::vector<Tab> m_tabs;
  int m_selected = -1;
};

} // namespace korvane::ui
