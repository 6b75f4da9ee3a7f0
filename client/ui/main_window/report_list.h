// The report lists of the main window: virtual wxListCtrls over rows of texts, with a colour for a
// row's text or its first cell, and one image for every row. Colours are drawn lighter where they
// would be hard to read on the dark list. GTK's list draws one text colour per row, so a first
// cell of its own colour is drawn by the list itself after GTK's list has drawn the row.
#pragma once

#include "lists/lists_window.h"

#include <wx/listctrl.h>

class wxGCDC;

#include <string>
#include <vector>

namespace korvane::ui {

class ReportList : public wxListCtrl {
public:
  // `number` is the gadget number; `gridLines` draws rules between rows and columns.
  ReportList(wxWindow *parent, int number, bool gridLines, const wxPoint &pos = wxDefaultPosition,
             const wxSize &size = wxDefaultSize);
  ~ReportList() override;

  void addColumn(const wxString &title, int width);
  std::vector<int> columnWidths() const;

  // Replaces every row; the selection is cleared.
  void setRows(std::vector<lists::ListRow> rows);
  void appendRow(lists::ListRow row);
  // Removes a row; the selection stays with the rows it was on.
  void removeRow(int row);
  void clearRows() { setRows({}); }
  int rowCount() const { return static_cast<int>(m_rows.size()); }
  const lists::ListRow &row(int index) const { return m_rows[index]; }
  // The cell's text as given; the list shows it as session::shownText does.
  std::string cellText(int row, int column) const;

  int selectedRow() const; // the first selected row, -1 when none
  void selectRow(int row); // selects only this row and shows it

  // Image list index shown on every row (-1 for none).
  void setRowImage(int imageIndex) { m_rowImage = imageIndex; }

  // The window that shows the rows (under the column header).
  wxWindow *itemWindow() const;
  // The colour a row's text or first cell is drawn in, none for the list's own text colour.
  static wxColour shownColour(const session::Rgb &colour);

protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  wxItemAttr *OnGetItemAttr(long item) const override;

private:
  long nextSelected(long after) const;
  bool ownsFirstCell(long item) const;
  void drawFirstCells(wxGCDC &dc, const wxRect &dirty);
  static int onItemsDrawn(void *widget, void *cairo, void *list);
  unsigned long m_drawHandler = 0;
  void *m_drawWidget = nullptr;
  std::vector<lists::ListRow> m_rows;
  int m_rowImage = -1;
  mutable wxItemAttr m_attr;
};

} // namespace korvane::ui
