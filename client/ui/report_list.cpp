// Virtual report lists.
#include "report_list.h"

#include "ui_ids.h"

#include <algorithm>

namespace korvane::ui {
namespace {

// The colours of every row and cell that carry no colour of their own.
const wxColour kListText(204, 204, 204);
const wxColour kListBack(30, 30, 30);

wxColour toColour(const session::Rgb &c) { return wxColour(c.r, c.g, c.b); }

} // namespace

// wxLC_VIRTUAL: the control holds no text and asks the OnGet methods for rows 0 to item count - 1,
// so m_rows and SetItemCount must change together. gridLines adds both horizontal and vertical
// rules.
ReportList::ReportList(wxWindow *parent, int number, bool gridLines, const wxPoint &pos, const wxSize &size)
    : wxListCtrl(parent, wxIdOf(number), pos, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE | (gridLines ? wxLC_HRULES | wxLC_VRULES : 0)) {
  SetBackgroundColour(kListBack);
  SetTextColour(kListText);
}

// after = -1 searches from the top; -1 comes back when no later row is selected.
long ReportList::nextSelected(long after) const { return GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void ReportList::addColumn(const wxString &title, int width) { AppendColumn(title, wxLIST_FORMAT_LEFT, width); }

std::vector<int> ReportList::columnWidths() const {
  std::vector<int> widths;
  for (int c = 0; c < GetColumnCount(); ++c) widths.push_back(GetColumnWidth(c));
  return widths;
}

void ReportList::setRows(std::vector<lists::ListRow> rows) {
  m_rows = std::move(rows);
  // A virtual list keeps its selection by index, so old indices are cleared before the count
  // changes; otherwise they would mark unrelated rows of the new contents.
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  SetItemCount(static_cast<long>(m_rows.size()));
  Refresh();
}

void ReportList::appendRow(lists::ListRow row) {
  m_rows.push_back(std::move(row));
  SetItemCount(static_cast<long>(m_rows.size()));
  // Only the new last row is redrawn.
  RefreshItem(static_cast<long>(m_rows.size()) - 1);
}

void ReportList::removeRow(int index) {
  // An out-of-range index changes nothing.
  if (index < 0 || index >= rowCount()) return;
  std::vector<long> selected;
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    selected.push_back(item);
    SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  m_rows.erase(m_rows.begin() + index);
  SetItemCount(static_cast<long>(m_rows.size()));
  // Rows after the removed one move up by one. Example: rows 1 and 4 selected, row 2 removed, so
  // rows 1 and 3 end up selected. The removed row's selection is dropped.
  for (long item : selected) {
    if (item == index) continue;
    SetItemState(item > index ? item - 1 : item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  Refresh();
}

std::string ReportList::cellText(int rowIndex, int column) const {
  // Gives the empty text for a row out of range or a column beyond that row's cells, since a row
  // may have fewer cells than the list has columns.
  if (rowIndex < 0 || rowIndex >= rowCount() || column < 0) return {};
  const auto &columns = m_rows[rowIndex].columns;
  return static_cast<size_t>(column) < columns.size() ? columns[column] : std::string();
}

int ReportList::selectedRow() const { return static_cast<int>(nextSelected(-1)); }

void ReportList::selectRow(int index) {
  // Every other row is cleared first, so an index out of range leaves nothing selected.
  for (long item = nextSelected(-1); item != -1; item = nextSelected(item)) {
    if (item != index) SetItemState(item, 0, wxLIST_STATE_SELECTED);
  }
  if (index < 0 || index >= rowCount()) return;
  // Also focuses the row and scrolls it into view.
  SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(index);
}

wxWindow *ReportList::itemWindow() const {
  // The generic list draws its rows in a child window of class wxListMainWindow.
  for (wxWindow *child : GetChildren()) {
    if (child->GetClassInfo() && wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow") return child;
  }
  // When no child has that class, the tallest child is taken as the row area.
  wxWindow *tallest = nullptr;
  for (wxWindow *child : GetChildren()) {
    if (!tallest || child->GetSize().y > tallest->GetSize().y) tallest = child;
  }
  return tallest;
}

wxString ReportList::OnGetItemText(long item, long column) const {
  return wxString::FromUTF8(cellText(static_cast<int>(item), static_cast<int>(column)));
}

// Every row shows the same image, m_rowImage.
int ReportList::OnGetItemImage(long) const { return m_rowImage; }

wxItemAttr *ReportList::OnGetItemAttr(long item) const {
  if (item < 0 || item >= rowCount()) return nullptr;
  const lists::ListRow &r = m_rows[item];
  // rowColour wins over firstCellColour. m_attr is one shared member, so the pointer returned is
  // overwritten by the next call of this method or of OnGetItemColumnAttr.
  const std::optional<session::Rgb> &colour = r.rowColour ? r.rowColour : r.firstCellColour;
  if (!colour) return nullptr;
  m_attr.SetTextColour(toColour(*colour));
  return &m_attr;
}

wxItemAttr *ReportList::OnGetItemColumnAttr(long item, long column) const {
  if (item < 0 || item >= rowCount()) return nullptr;
  const lists::ListRow &r = m_rows[item];
  // rowColour colours every cell, while firstCellColour colours only column 0; null leaves the
  // cell in the list's own colours.
  if (r.rowColour) {
    m_attr.SetTextColour(toColour(*r.rowColour));
  } else if (column == 0 && r.firstCellColour) {
    m_attr.SetTextColour(toColour(*r.firstCellColour));
  } else {
    return nullptr;
  }
  return &m_attr;
}

} // namespace korvane::ui
