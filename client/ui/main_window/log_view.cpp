// Log and script views over GtkTextView: lines are inserted at the buffer's end without moving the
// cursor, the selection or the scroll position.
#include "main_window/log_view.h"

#include "layer/ui_ids.h"
#include "main_window/ban_search.h"
#include "main_window/view_lines.h"
#include "session/server_text.h"

#include <gtk/gtk.h>

namespace korvane::ui {
namespace {

const wxColour kViewText(255, 255, 255);
const wxColour kViewBack(30, 30, 30);
constexpr int kTextMargin = 4; // pixels between the text and the view's edges

// The wx control's connect widget is the GtkTextView. Its scrolled window is GetHandle, used for
// the vertical adjustment.
GtkTextView *textViewOf(wxTextCtrl &control) { return GTK_TEXT_VIEW(control.GetConnectWidget()); }

} // namespace

LogView::LogView(wxWindow *parent, int number, bool detectLinks)
    : wxTextCtrl(parent, wxIdOf(number), wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxBORDER_NONE | (detectLinks ? wxTE_AUTO_URL : 0)) {
  SetBackgroundColour(kViewBack);
  SetForegroundColour(kViewText);
  gtk_text_view_set_left_margin(textViewOf(*this), kTextMargin);
  gtk_text_view_set_right_margin(textViewOf(*this), kTextMargin);
  m_vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(GetHandle()));
  // The handler ids are kept so the destructor can disconnect them. Each callback gets this view
  // as its data.
  m_rangeHandler = g_signal_connect(m_vertical, "changed", G_CALLBACK(onRangeChanged), this);
  m_valueHandler = g_signal_connect(m_vertical, "value-changed", G_CALLBACK(onValueChanged), this);
  if (detectLinks) {
    Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent &event) {
      // URL events also come for other mouse actions; only a left press opens a link.
      if (!event.GetMouseEvent().LeftDown()) return;
      const std::string link = GetRange(event.GetURLStart(), event.GetURLEnd()).utf8_string();
      if (onLinkClicked) onLinkClicked(cutCodePoints(link, kMaxLinkCodePoints));
    });
  }
}

void LogView::appendLine(std::string_view utf8, bool scroll) {
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(textViewOf(*this));
  GtkTextIter insertIter, boundIter, end;
  gtk_text_buffer_get_iter_at_mark(buffer, &insertIter, gtk_text_buffer_get_insert(buffer));
  gtk_text_buffer_get_iter_at_mark(buffer, &boundIter, gtk_text_buffer_get_selection_bound(buffer));
  // Character offsets are taken before the insert. Text is only added at the end, so these offsets
  // still name the same places afterwards.
  const int insertOffset = gtk_text_iter_get_offset(&insertIter);
  const int boundOffset = gtk_text_iter_get_offset(&boundIter);

  std::string text;
  text.reserve(utf8.size() + 1);
  // m_hasLine decides the separator rather than the buffer's length, so a line that follows an
  // empty first line still starts on a line of its own.
  if (m_hasLine) text += '\n';
  text.append(session::shownText(utf8));
  m_hasLine = true;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert(buffer, &end, text.data(), static_cast<gint>(text.size()));

  // A cursor or selection edge at the old end moved along with the text: put it back.
  gtk_text_buffer_get_iter_at_mark(buffer, &insertIter, gtk_text_buffer_get_insert(buffer));
  gtk_text_buffer_get_iter_at_mark(buffer, &boundIter, gtk_text_buffer_get_selection_bound(buffer));
  if (gtk_text_iter_get_offset(&insertIter) != insertOffset || gtk_text_iter_get_offset(&boundIter) != boundOffset) {
    gtk_text_buffer_get_iter_at_offset(buffer, &insertIter, insertOffset);
    gtk_text_buffer_get_iter_at_offset(buffer, &boundIter, boundOffset);
    gtk_text_buffer_select_range(buffer, &insertIter, &boundIter);
  }
  // Old lines are dropped after the restore, so the restored selection moves back with its text.
  dropOldLines(buffer);
  if (scroll) {
    scrollToEnd();
  } else {
    // A line appended without scrolling stops the following. Later range changes then leave the
    // position as it is.
    m_followEnd = false;
  }
}

void LogView::dropOldLines(GtkTextBuffer *buffer) {
  const int drop = linesToDrop(gtk_text_buffer_get_line_count(buffer));
  if (drop == 0) return;
  // Marks (the selection among them) and link tags move with their text; a selection inside the
  // removed lines is dropped with them.
  GtkTextIter start, end;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_get_iter_at_line(buffer, &end, drop);
  gtk_text_buffer_delete(buffer, &start, &end);
}

LogView::~LogView() {
  // Disconnecting here stops the adjustment's signals from reaching a destroyed view.
  g_signal_handler_disconnect(m_vertical, m_rangeHandler);
  g_signal_handler_disconnect(m_vertical, m_valueHandler);
}

void LogView::scrollToEnd() {
  // Following stays on, so onRangeChanged snaps again when the upper bound grows after layout.
  m_followEnd = true;
  snapToEnd();
}

void LogView::snapToEnd() {
  // While this flag is set, onValueChanged ignores the change as the view's own move and not the
  // user's.
  m_snapping = true;
  // The bottom is upper minus page size. For example, upper 1000 and page 300 give the value 700.
  gtk_adjustment_set_value(m_vertical, gtk_adjustment_get_upper(m_vertical) - gtk_adjustment_get_page_size(m_vertical));
  m_snapping = false;
}

void LogView::onRangeChanged(GtkAdjustment *, void *data) {
  auto *view = static_cast<LogView *>(data);
  // The range changes when text is added or removed or the view is resized. While following, the
  // view is kept at the bottom.
  if (view->m_followEnd) view->snapToEnd();
}

void LogView::onValueChanged(GtkAdjustment *adjustment, void *data) {
  auto *view = static_cast<LogView *>(data);
  if (view->m_snapping) return;
  const double bottom = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  // One pixel of tolerance applies. With a bottom of 700, a value of 698.5 stops the following and
  // 699.5 keeps it.
  if (gtk_adjustment_get_value(adjustment) < bottom - 1) view->m_followEnd = false;
}

void LogView::clearLines() {
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(textViewOf(*this));
  gtk_text_buffer_set_text(buffer, "", 0);
  // Clearing the lines resets the separator rule, so the next line starts without a line feed.
  // Following stays off until the next scrollToEnd.
  m_hasLine = false;
  m_followEnd = false;
}

std::string LogView::allText() const { return GetValue().utf8_string(); }

} // namespace korvane::ui
