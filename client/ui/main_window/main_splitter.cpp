// The main window's splitter.
#include "main_window/main_splitter.h"

#include "layer/ui_ids.h"

#include <algorithm>
#include <climits>

namespace korvane::ui {

MainSplitter::MainSplitter(wxWindow *parent, int number)
    : wxSplitterWindow(parent, wxIdOf(number), wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_NOBORDER) {
  SetMinimumPaneSize(0);
  // Neither a double click nor a drag to an edge removes a panel.
  Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent &event) { event.Veto(); });
  Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent &event) {
    const int size = GetSplitMode() == wxSPLIT_VERTICAL ? GetClientSize().x : GetClientSize().y;
    const int last = std::max(1, size - GetSashSize() - 1);
    event.SetSashPosition(std::clamp(event.GetSashPosition(), 1, last));
    event.Skip();
  });
}

void MainSplitter::setPositionExactly(int position) {
  m_requestedSashPosition = INT_MAX;
  DoSetSashPosition(position);
  SizeWindows();
}

} // namespace korvane::ui
