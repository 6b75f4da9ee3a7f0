// RichTextView: display lines, cursor placement, visible text, scrolling and words.
#include <algorithm>

#include <wx/richtext/richtextctrl.h>

#include "rich_text/rich_text_view.h"
#include "rich_text/rich_text_view_internal.h"

namespace korvane::ui {
namespace {

// Separators for every word function below: space, tab, CR, LF and the control's line-break
// character. Adding a character here changes word ranges, word breaks and cleaned words together.
bool isSpaceChar(wxUniChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == wxRichTextLineBreakChar;
}

} // namespace

// Lays out only when the buffer is dirty or has no lines yet, so each line query can call it first
// at little cost. Without it, line numbers and positions would come from a stale layout.
void RichTextView::layout() const {
  if (wxRichTextCtrl* c = m_control.get(); c && (c->GetBuffer().IsDirty() || c->GetBuffer().GetLineCount() == 0))
    c->LayoutContent();
}

int RichTextView::lineCount() const {
  if (!m_control) return 0;
  layout();
  // Never less than 1, even for an empty buffer, so callers can use lineCount() - 1 as the last
  // line index.
  return std::max(1, m_control->GetBuffer().GetLineCount());
}

// Control positions of a display line from 0, its end without the paragraph break.
RichTextView::Range RichTextView::lineRange(long lineIndex) const {
  if (!m_control) return {};
  layout();
  const wxRichTextBuffer& buffer = m_control->GetBuffer();
  int count = buffer.GetLineCount();
  if (count <= 0) return {};
  lineIndex = std::clamp<long>(lineIndex, 0, count - 1);
  wxRichTextLine* line = buffer.GetLineForVisibleLineNumber(lineIndex);
  if (!line) return {};
  wxRichTextRange r = line->GetAbsoluteRange();
  const long last = m_control->GetLastPosition();
  long start = std::clamp<long>(r.GetStart(), 0, last);
  // The line's absolute range is inclusive, so +1 makes the end exclusive. For example, 10..14
  // becomes {10, 15}, kept within start..last position.
  long end = std::clamp<long>(r.GetEnd() + 1, start, last);
  // If the character at 14 is the paragraph's "\n", the end drops back to 14, so the range holds
  // only the visible text.
  if (end > start && m_control->GetRange(end - 1, end) == "\n") --end;
  return {start, end};
}

// Binary search over the display lines' first positions.
long RichTextView::lineIndexOf(long position) const {
  // Expects a control. This finds the last line whose first position is at or before `position`.
  // The middle rounds up so that `low = middle` always moves and the loop ends. With starts 0, 10,
  // 20 and position 15: middle 1 (10 <= 15) gives low 1; middle 2 (20 > 15) gives high 1; the
  // result is 1. A null line counts as lying after the position.
  long high = lineCount() - 1;
  long low = 0;
  const wxRichTextBuffer& buffer = m_control->GetBuffer();
  while (low < high) {
    long middle = (low + high + 1) / 2;
    wxRichTextLine* line = buffer.GetLineForVisibleLineNumber(middle);
    if (line && line->GetAbsoluteRange().GetStart() <= position)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

// 1-based line of the selection's start.
int RichTextView::cursorLine() const { return m_control ? static_cast<int>(lineIndexOf(selection().start)) + 1 : 0; }

int RichTextView::cursorColumn() const {
  if (!m_control) return 0;
  Range sel = selection();
  Range line = lineRange(lineIndexOf(sel.start));
  // The column runs from the line's start to the selection's end in UTF-16 units, 1-based. With a
  // selection, the line follows the start while the column follows the end. A line starting at
  // unit 40 with the end at 43 gives column 4.
  return static_cast<int>(toUtf16(sel.end) - toUtf16(line.start)) + 1;
}

int RichTextView::lineStart(int line) const {
  if (!m_control) return 0;
  return static_cast<int>(toUtf16(lineRange(std::max(line, 1) - 1).start));
}

int RichTextView::lineLength(int line) const {
  if (!m_control) return 0;
  Range r = lineRange(std::max(line, 1) - 1);
  // Length in UTF-16 units, without the paragraph break.
  return static_cast<int>(toUtf16(r.end) - toUtf16(r.start));
}

int RichTextView::setCursor(int column, int line) {
  if (!m_control) return 0;
  Range r = lineRange(std::max(line, 1) - 1);
  long length = toUtf16(r.end) - toUtf16(r.start);
  long at = r.start;
  // Columns 1..length+1 are honoured, where length+1 is just past the last character. With length
  // 5, column 6 lands at the end of the line, while column 7 or 0 falls back to the line's start.
  if (column >= 1 && column - 1 <= length) at = fromUtf16(toUtf16(r.start) + column - 1);
  select({at, at});
  m_control->ShowPosition(at);
  return 1;
}

// Unlike setCursor, lines here are 0-based and clamped to 0..last. Column -1 means the line's end,
// and line2 == -1 means the last line. Columns are 1-based and capped at the line's end, and
// reversed ends are swapped.
int RichTextView::selectRange(int line1, int column1, int line2, int column2) {
  if (!m_control) return 0;
  int last = lineCount() - 1;
  auto point = [&](int line, int column) {
    Range r = lineRange(std::clamp(line, 0, last));
    if (column == -1) return r.end;
    // A column below 1 counts as 1.
    long unit = toUtf16(r.start) + std::max(column, 1) - 1;
    return std::min(fromUtf16(unit), r.end);
  };
  long start = point(line1, column1);
  long end = point(line2 == -1 ? last : line2, column2);
  select({std::min(start, end), std::max(start, end)});
  return 1;
}

int RichTextView::firstVisibleLine() const {
  if (!m_control) return 0;
  layout();
  long pos = m_control->GetFirstVisiblePosition();
  // Returns a 0-based line index; a negative first visible position is read as position 0.
  return static_cast<int>(lineIndexOf(std::max(0L, pos)));
}

int RichTextView::firstVisibleChar() const {
  // UTF-16 offset of the first visible line's start.
  return m_control ? static_cast<int>(toUtf16(lineRange(firstVisibleLine()).start)) : 0;
}

std::string RichTextView::firstVisibleLineText() const {
  if (!m_control) return {};
  Range r = lineRange(firstVisibleLine());
  return m_control->GetRange(r.start, r.end).utf8_string();
}

// Expects a control. A point that hits nothing known maps to the last line; any other hit position
// is clamped into the text first.
int RichTextView::visibleLineAtPoint(const wxPoint& point) const {
  layout();
  long pos = 0;
  wxTextCtrlHitTestResult hit = m_control->HitTest(point, &pos);
  if (hit == wxTE_HT_UNKNOWN) return lineCount() - 1;
  return static_cast<int>(lineIndexOf(std::clamp<long>(pos, 0, m_control->GetLastPosition())));
}

int RichTextView::lastVisibleLine() const {
  if (!m_control) return 0;
  wxSize client = m_control->GetClientSize();
  // Probes the client area's bottom-right pixel; the max keeps the point at 0 or more for an empty
  // client area.
  return visibleLineAtPoint(wxPoint(std::max(0, client.x - 1), std::max(0, client.y - 1)));
}

// UTF-16 offset where the text after the last visible line begins, or the whole text length when
// the last visible line is the final one.
int RichTextView::visibleTextEnd() const {
  if (!m_control) return 0;
  int next = lastVisibleLine() + 1;
  if (next >= lineCount()) return textLength();
  return static_cast<int>(toUtf16(lineRange(next).start));
}

std::string RichTextView::lastVisibleLineText() const {
  if (!m_control) return {};
  Range r = lineRange(lastVisibleLine());
  return m_control->GetRange(r.start, r.end).utf8_string();
}

int RichTextView::scrollX() const {
  if (!m_control) return 0;
  int x = 0, y = 0, unitX = 0, unitY = 0;
  m_control->GetViewStart(&x, &y);
  m_control->GetScrollPixelsPerUnit(&unitX, &unitY);
  // View start is in scroll units; multiplying by pixels per unit gives pixels.
  return x * unitX;
}

int RichTextView::scrollY() const {
  if (!m_control) return 0;
  int x = 0, y = 0, unitX = 0, unitY = 0;
  m_control->GetViewStart(&x, &y);
  m_control->GetScrollPixelsPerUnit(&unitX, &unitY);
  return y * unitY;
}

int RichTextView::setScrollPosition(int x, int y) {
  if (!m_control) return 0;
  layout();
  int unitX = 0, unitY = 0;
  m_control->GetScrollPixelsPerUnit(&unitX, &unitY);
  // Negative pixels become 0, and pixels become units by integer division: y 35 at 10 pixels per
  // unit scrolls to unit 3, that is 30 pixels. An axis without a unit gets -1, which leaves that
  // axis where it is.
  m_control->Scroll(unitX > 0 ? std::max(0, x) / unitX : -1, unitY > 0 ? std::max(0, y) / unitY : -1);
  return 1;
}

int RichTextView::scrollLines(int lines) {
  if (!m_control) return 0;
  // The target is a 0-based line clamped into the document; the horizontal scroll is kept.
  int target = std::clamp(firstVisibleLine() + lines, 0, lineCount() - 1);
  wxRichTextLine* line = m_control->GetBuffer().GetLineForVisibleLineNumber(target);
  if (!line) return 0;
  // The line's buffer y is multiplied by the control's scale to get the scrolled pixel offset.
  int top = static_cast<int>(line->GetAbsolutePosition().y * m_control->GetScale());
  // The first line sits below the buffer's top margin: scrolling to it is scrolling to the top.
  if (target == 0) top = 0;
  return setScrollPosition(scrollX(), top);
}

// The word at a position: from the start of its word to the start of the next (trailing blanks
// included, as a word-break move right gives).
RichTextView::Range RichTextView::wordRange(long position) const {
  wxString text = value();
  long length = static_cast<long>(text.length());
  // Positions here are control positions, not UTF-16 units. A position outside the text or on a
  // separator gives an empty range at that position.
  if (position < 0 || position >= length || isSpaceChar(text[static_cast<size_t>(position)]))
    return {position, position};
  long start = position;
  while (start > 0 && !isSpaceChar(text[static_cast<size_t>(start - 1)])) --start;
  long end = position;
  while (end < length && !isSpaceChar(text[static_cast<size_t>(end)])) ++end;
  while (end < length && (text[static_cast<size_t>(end)] == ' ' || text[static_cast<size_t>(end)] == '\t')) ++end;
  return {start, end};
}

// An empty or reversed range gives "". Separators inside become spaces and both ends are stripped,
// so the trailing blanks that wordRange includes are not returned.
std::string RichTextView::cleanedWord(Range range) const {
  if (!m_control || range.end <= range.start) return {};
  wxString word = value().Mid(static_cast<size_t>(range.start), static_cast<size_t>(range.end - range.start));
  for (auto it = word.begin(); it != word.end(); ++it)
    if (isSpaceChar(*it)) *it = ' ';
  return word.Strip(wxString::both).utf8_string();
}

std::string RichTextView::wordAtPoint(int x, int y) {
  if (!m_control) return {};
  layout();
  long pos = -1;
  wxTextCtrlHitTestResult hit = m_control->HitTest(wxPoint(x, y), &pos);
  // A miss (unknown, below the text, or at or past the last position) returns "" and leaves the
  // remembered word range unchanged.
  if (hit == wxTE_HT_UNKNOWN || hit == wxTE_HT_BELOW || pos < 0 || pos >= m_control->GetLastPosition()) return {};
  Range r = wordRange(pos);
  // The word's range is remembered in UTF-16 units.
  m_lastWordStart = static_cast<int>(toUtf16(r.start));
  m_lastWordEnd = static_cast<int>(toUtf16(r.end));
  return cleanedWord(r);
}

// Takes the word at the selection's start.
std::string RichTextView::wordAtCursor() const { return m_control ? cleanedWord(wordRange(selection().start)) : std::string(); }

std::string RichTextView::wordAt(int position) const {
  // `position` is a UTF-16 offset, converted to a control position first.
  return m_control ? cleanedWord(wordRange(fromUtf16(position))) : std::string();
}

int RichTextView::previousWordBreak(int position) const {
  if (!m_control) return 0;
  wxString text = value();
  // Offsets past the end count as the end. Separators are skipped backwards, then word characters,
  // landing at the start of the previous word: in "ab cd", 5 gives 3 and 3 gives 0.
  long pos = std::min<long>(fromUtf16(position), static_cast<long>(text.length()));
  while (pos > 0 && isSpaceChar(text[static_cast<size_t>(pos - 1)])) --pos;
  while (pos > 0 && !isSpaceChar(text[static_cast<size_t>(pos - 1)])) --pos;
  return static_cast<int>(toUtf16(pos));
}

int RichTextView::nextWordBreak(int position) const {
  if (!m_control) return 0;
  wxString text = value();
  long length = static_cast<long>(text.length());
  // Skips the rest of the current word, then the separators after it: in "ab cd", 0 gives 3 and 3
  // gives 5.
  long pos = std::min<long>(fromUtf16(position), length);
  while (pos < length && !isSpaceChar(text[static_cast<size_t>(pos)])) ++pos;
  while (pos < length && isSpaceChar(text[static_cast<size_t>(pos)])) ++pos;
  return static_cast<int>(toUtf16(pos));
}

} // namespace korvane::ui
