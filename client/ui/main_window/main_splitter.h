// The splitter between the main window's panels: a position is taken as given (0 stays 0, within
// wx's own limits) and the panels can never be unsplit.
#pragma once

#include <wx/splitter.h>

namespace korvane::ui {

class MainSplitter : public wxSplitterWindow {
public:
  MainSplitter(wxWindow *parent, int number);
  // Sets the sash without wx's meanings of 0 (centre) and negative values (from the far end).
  void setPositionExactly(int position);
};

} // namespace korvane::ui
