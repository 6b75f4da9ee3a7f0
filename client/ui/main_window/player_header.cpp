// The player list's dark column header.
#include "main_window/player_header.h"

#include "layer/ui_ids.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/listctrl.h>

#include <memory>

namespace korvane::ui {
namespace {

const wxColour kHeaderBack(38, 37, 37); // the program's dark brush
const wxColour kHeaderText(204, 204, 204);

// The header is a child window of the list, so it is recognised by its parent's id being the
// player list's.
bool isPlayerListHeader(const wxWindow *win) {
  return win && win->GetParent() && win->GetParent()->GetId() == wxIdOf(kPlayerList);
}

// Every drawing call but DrawHeaderButton goes to the platform renderer, and header buttons of
// other windows do too.
class PlayerHeaderRenderer : public wxDelegateRendererNative {
public:
  explicit PlayerHeaderRenderer(wxRendererNative &platform) : wxDelegateRendererNative(platform) {}

  int DrawHeaderButton(wxWindow *win, wxDC &dc, const wxRect &rect, int flags, wxHeaderSortIconType sortArrow,
                       wxHeaderButtonParams *params) override {
    if (!isPlayerListHeader(win)) return wxDelegateRendererNative::DrawHeaderButton(win, dc, rect, flags, sortArrow, params);
    // The whole button is filled dark; the label is drawn centred in the inset box, ellipsized at
    // its end to the box width, and skipped when the box is empty or there is no label.
    const wxRect box = playerHeaderTitleRect(rect, (flags & wxCONTROL_PRESSED) != 0);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kHeaderBack));
    dc.DrawRectangle(rect);
    if (box.width > 0 && params && !params->m_labelText.empty()) {
      dc.SetTextForeground(kHeaderText);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      if (params->m_labelFont.IsOk()) dc.SetFont(params->m_labelFont);
      const wxString text = wxControl::Ellipsize(params->m_labelText, dc, wxELLIPSIZE_END, box.width);
      dc.DrawLabel(text, box, wxALIGN_CENTER);
    }
    return rect.width;
  }
};

} // namespace

wxRect playerHeaderTitleRect(const wxRect &rect, bool pressed) {
  int left = rect.x, top = rect.y;
  // Example: rect (0,0,100,20) gives (0,0,99,19) unpressed and (2,1,97,18) pressed, so the label
  // shifts right and down while held.
  int right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1; // inclusive edges
  if (pressed) {
    left += 2;
    top += 1;
  }
  right -= 1;
  bottom -= 1;
  return wxRect(left, top, right - left + 1, bottom - top + 1);
}

// Replaces the header's own painting with one call per column through the installed renderer, so
// PlayerHeaderRenderer draws it; windows that are not a wxListCtrl are left alone.
void paintHeaderThroughRenderer(wxWindow &window) {
  auto *list = dynamic_cast<wxListCtrl *>(&window);
  if (!list) return;
  // GTK's list makes its rows' window first and its header after it, as its last child.
  if (list->GetChildren().size() < 2) return;
  wxWindow *header = list->GetChildren().back();
  // The column under x in the header's coordinates, -1 past the last one or on a border (where a
  // press resizes the column).
  const auto columnAt = [list](int x) {
    // Columns start at the scrolled x of column 0 and keep 4 pixels at each edge as border.
    // Example, widths 100 and 80, no scroll: x 50 gives 0, x 98 gives -1, x 110 gives 1.
    int left = 0;
    list->CalcScrolledPosition(0, 0, &left, nullptr);
    constexpr int kBorder = 4;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      const int right = left + list->GetColumnWidth(c);
      if (x >= left + kBorder && x < right - kBorder) return c;
      left = right;
    }
    return -1;
  };
  // The pressed column, shared by the paint and mouse handlers; -1 when none.
  auto pressed = std::make_shared<int>(-1);
  // The paint-only background style lets wxAutoBufferedPaintDC work; the handler clears with the
  // dark brush itself.
  header->SetBackgroundStyle(wxBG_STYLE_PAINT);
  header->Bind(wxEVT_PAINT, [list, header, pressed](wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(header);
    const wxSize size = header->GetClientSize();
    dc.SetBackground(wxBrush(kHeaderBack));
    dc.Clear();
    int x = 0;
    list->CalcScrolledPosition(0, 0, &x, nullptr);
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, column);
      wxHeaderButtonParams params;
      params.m_labelText = column.GetText();
      params.m_labelFont = header->GetFont();
      const int width = list->GetColumnWidth(c);
      // Only the pressed column gets wxCONTROL_PRESSED, which shifts its label.
      wxRendererNative::Get().DrawHeaderButton(header, dc, wxRect(x, 0, width, size.y),
                                               c == *pressed ? wxCONTROL_PRESSED : 0, wxHDR_SORT_ICON_NONE, &params);
      x += width;
    }
  });
  const auto press = [header, pressed](int column) {
    // Repaints only when the pressed column changes.
    if (*pressed == column) return;
    *pressed = column;
    header->Refresh();
  };
  header->Bind(wxEVT_LEFT_DOWN, [press, columnAt](wxMouseEvent &event) {
    press(columnAt(event.GetX()));
    // Skip passes the press on, so the header's own handling, such as a border drag, still runs.
    event.Skip();
  });
  // Releasing the button or leaving the header clears the pressed look.
  for (const auto type : {wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW}) {
    header->Bind(type, [press](wxMouseEvent &event) {
      press(-1);
      event.Skip();
    });
  }
}

void installPlayerHeaderRenderer() {
  // Guarded so later calls wrap no second renderer around the first.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The renderer replaced here stays alive: wx keeps using the platform one through the delegate.
  wxRendererNative *previous = wxRendererNative::Set(new PlayerHeaderRenderer(wxRendererNative::GetDefault()));
  (void)previous;
}

} // namespace korvane::ui
