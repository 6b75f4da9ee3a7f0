// Virtual report lists.
#include "main_window/report_list.h"

#include "layer/dark_theme.h"
#include "layer/ui_ids.h"
#include "session/server_text.h"

#include <wx/control.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace korvane::ui {
namespace {

const wxColour kListText(204, 204, 204);
const wxColour kListBack(30, 30, 30);
// Where GTK's list draws a cell's text: this far right of the cell's edge (and of the row image, when
// there is one), leaving this much free at its right edge.
constexpr int kCellTextX = 4;
constexpr int kImageGap = 2;
constexpr int kCellTextInset = 8;

} // namespace

ReportList::ReportList(wxWindow *parent, int number, bool gridLines, const wxPoint &pos, const wxSize &size)
    : wxListCtrl(parent, wxIdOf(number), pos, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE | (gridLines ? wxLC_HRULES | wxLC_VRULES : 0)) {
  SetBackgroundColour(kListBack);
  SetTextColour(kListText);
  // Runs after the list's own painting of the rows, on the same surface.
  if (wxWindow *items = itemWindow()) {
    m_drawWidget = items->GetConnectWidget();
    m_drawHandler = g_signal_connect_after(m_drawWidget, "draw", G_CALLBACK(onItemsDrawn), this);
  }
}

ReportList::~ReportList() {
  if (m_drawHandler) g_signal_handler_disconnect(m_drawWidget, m_drawHandler);
}

wxColour ReportList::shownColour(const session::Rgb &colour) {
  // Asked for every coloured row at every paint, of a handful of colours: each is worked out once.
  static std::vector<std::pair<session::Rgb, wxColour>> shown;
  const auto known = std::find_if(shown.begin(), shown.end(), [&](const auto &entry) { return entry.first == colour; });
  if (known != shown.end()) return known->second;
  return shown.emplace_back(colour, readableOn(wxColour(colour.r, colour.g, colour.b), kListBack)).second;
}

long ReportList::nextSelected(long after) const { return GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void ReportList::addColumn(const wxString &title, int width) { AppendColumn(title, wxLIST_FORMAT_LEFT, width); }

std::vector<int> ReportList::columnWidths() const {
  std::vector<int> widths;
  for (int c = 0; c < GetColumnCount(); ++c) widths.push_back(GetColumnWidth(c));
  return widths;
}

void ReportList::setRows(std::vector<lists::ListRow> rows) {
  m_rows = std::move(rows);
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  SetItemCount(static_cast<long>(m_rows.size()));
  Refresh();
}

void ReportList::appendRow(lists::ListRow row) {
  m_rows.push_back(std::move(row));
  SetItemCount(static_cast<long>(m_rows.size()));
  RefreshItem(static_cast<long>(m_rows.size()) - 1);
}

void ReportList::removeRow(int index) {
  if (index < 0 || index >= rowCount()) return;
  std::vector<long> selected;
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    selected.push_back(item);
    SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  m_rows.erase(m_rows.begin() + index);
  SetItemCount(static_cast<long>(m_rows.size()));
  for (long item : selected) {
    if (item == index) continue;
    SetItemState(item > index ? item - 1 : item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  Refresh();
}

std::string ReportList::cellText(int rowIndex, int column) const {
  if (rowIndex < 0 || rowIndex >= rowCount() || column < 0) return {};
  const auto &columns = m_rows[rowIndex].columns;
  return static_cast<size_t>(column) < columns.size() ? columns[column] : std::string();
}

int ReportList::selectedRow() const { return static_cast<int>(nextSelected(-1)); }

void ReportList::selectRow(int index) {
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    if (item != index) SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  if (index < 0 || index >= rowCount()) return;
  SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(index);
}

wxWindow *ReportList::itemWindow() const {
  // The generic list draws its rows in a child window of class wxListMainWindow.
  for (wxWindow *child : GetChildren()) {
    if (child->GetClassInfo() && wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow") return child;
  }
  wxWindow *tallest = nullptr;
  for (wxWindow *child : GetChildren()) {
    if (!tallest || child->GetSize().y > tallest->GetSize().y) tallest = child;
  }
  return tallest;
}

bool ReportList::ownsFirstCell(long item) const {
  if (item < 0 || item >= rowCount()) return false;
  const lists::ListRow &r = m_rows[item];
  return !r.rowColour && r.firstCellColour;
}

wxString ReportList::OnGetItemText(long item, long column) const {
  // A first cell of its own colour is left empty here and drawn by drawFirstCells.
  if (column == 0 && ownsFirstCell(item)) return {};
  return wxString::FromUTF8(session::shownText(cellText(static_cast<int>(item), static_cast<int>(column))));
}

int ReportList::onItemsDrawn(void *, void *cairo, void *data) {
  auto *list = static_cast<ReportList *>(data);
  auto *cr = static_cast<cairo_t *>(cairo);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  wxGraphicsContext *context = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
  if (!context) return FALSE;
  wxGCDC dc(context);
  list->drawFirstCells(dc, wxRect(wxPoint(int(x1), int(y1)), wxPoint(int(x2), int(y2))));
  return FALSE;
}

// Draws the text of the visible first cells that have a colour of their own where GTK's list would
// have drawn it: from the cell's left edge after the row image, centred vertically, cut with an
// ellipsis to the cell.
void ReportList::drawFirstCells(wxGCDC &dc, const wxRect &dirty) {
  if (GetColumnCount() == 0 || rowCount() == 0) return;
  const wxWindow *items = itemWindow();
  dc.SetFont(items->GetFont());
  const long first = std::max(0L, GetTopItem());
  const long last = std::min<long>(rowCount() - 1, first + GetCountPerPage() + 1);
  wxImageList *images = GetImageList(wxIMAGE_LIST_SMALL);
  int imageWidth = 0, imageHeight = 0;
  if (m_rowImage >= 0 && images) images->GetSize(m_rowImage, imageWidth, imageHeight);
  for (long item = first; item <= last; ++item) {
    if (!ownsFirstCell(item)) continue;
    wxRect cell;
    // Cell rectangles count from the list's top, above its header. GTK's list centres the text on
    // the whole line, whose rule the cell leaves out.
    wxRect line;
    if (!GetSubItemRect(item, 0, cell, wxLIST_RECT_BOUNDS) || !GetItemRect(item, line, wxLIST_RECT_BOUNDS)) continue;
    cell.Offset(-items->GetPosition());
    line.Offset(-items->GetPosition());
    if (!cell.Intersects(dirty)) continue;
    const int textX = cell.x + kCellTextX + (imageWidth > 0 ? imageWidth + kImageGap : 0);
    const int room = cell.x + cell.width - kCellTextInset - textX;
    if (room <= 0) continue;
    const bool selected = GetItemState(item, wxLIST_STATE_SELECTED) != 0;
    dc.SetTextForeground(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                  : shownColour(*m_rows[item].firstCellColour));
    const wxString text =
        wxControl::Ellipsize(wxString::FromUTF8(session::shownText(cellText(static_cast<int>(item), 0))), dc,
                             wxELLIPSIZE_END, room);
    const wxSize extent = dc.GetTextExtent(text);
    // Clipped on the context itself: a wxGCDC over a native context has no size to clip against.
    wxGraphicsContext *context = dc.GetGraphicsContext();
    context->PushState();
    context->Clip(textX, cell.y, room, cell.height);
    // As the list centres its own texts: on the line's middle, rounding half a pixel up; its item
    // rectangles lie one pixel below the lines it draws.
    dc.DrawText(text, textX, line.y - 1 + line.height / 2 - (extent.y + 1) / 2);
    context->PopState();
  }
}

int ReportList::OnGetItemImage(long) const { return m_rowImage; }

wxItemAttr *ReportList::OnGetItemAttr(long item) const {
  if (item < 0 || item >= rowCount() || !m_rows[item].rowColour) return nullptr;
  m_attr.SetTextColour(shownColour(*m_rows[item].rowColour));
  return &m_attr;
}

} // namespace korvane::ui
