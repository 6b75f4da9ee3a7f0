// The player list's dark column header.
#include "player_header.h"

#include "ui_ids.h"

#include <wx/control.h>
#include <wx/dc.h>

namespace korvane::ui {
namespace {

const wxColour kHeaderBack(38, 37, 37); // the program's dark brush
const wxColour kHeaderText(204, 204, 204);

bool isPlayerListHeader(const wxWindow *win) {
  return win && win->GetParent() && win->GetParent()->GetId() == wxIdOf(kPlayerList);
}

class PlayerHeaderRenderer : public wxDelegateRendererNative {
public:
  explicit PlayerHeaderRenderer(wxRendererNative &platform) : wxDelegateRendererNative(platform) {}

  int DrawHeaderButton(wxWindow *win, wxDC &dc, const wxRect &rect, int flags, wxHeaderSortIconType sortArrow,
                       wxHeaderButtonParams *params) override {
    // Every header except the player list's is drawn by the platform renderer.
    if (!isPlayerListHeader(win)) return wxDelegateRendererNative::DrawHeaderButton(win, dc, rect, flags, sortArrow, params);
    const wxRect box = playerHeaderTitleRect(rect, (flags & wxCONTROL_PRESSED) != 0);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kHeaderBack));
    // The whole button rectangle is filled, not only the title box, so the inset edges stay dark
    // as well.
    dc.DrawRectangle(rect);
    // The label is skipped when the inset box has no width left or there is no text.
    if (box.width > 0 && params && !params->m_labelText.empty()) {
      dc.SetTextForeground(kHeaderText);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      if (params->m_labelFont.IsOk()) dc.SetFont(params->m_labelFont);
      const wxString text = wxControl::Ellipsize(params->m_labelText, dc, wxELLIPSIZE_END, box.width);
      dc.DrawLabel(text, box, wxALIGN_CENTER);
    }
    // The full button width is reported as the width drawn.
    return rect.width;
  }
};

} // namespace

// Example: rect (0,0,100,20) unpressed gives right 98 and bottom 18, so the box is (0,0,99,19).
// Pressed, it becomes (2,1,97,18), which shifts the title by the press offset.
wxRect playerHeaderTitleRect(const wxRect &rect, bool pressed) {
  int left = rect.x, top = rect.y;
  int right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1; // inclusive edges
  if (pressed) {
    left += 2;
    top += 1;
  }
  right -= 1;
  bottom -= 1;
  return wxRect(left, top, right - left + 1, bottom - top + 1);
}

void installPlayerHeaderRenderer() {
  // The static flag makes any call after the first one do nothing, so the renderer is wrapped once
  // per process.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The renderer replaced here stays alive: wx keeps using the platform one through the delegate.
  wxRendererNative *previous = wxRendererNative::Set(new PlayerHeaderRenderer(wxRendererNative::GetDefault()));
  (void)previous;
}

} // namespace korvane::ui
