// ChatView: set-up, line append with colour-pair markers, container styling and margin fit.
#include "main_window/chat_view.h"

#include "main_window/view_lines.h"
#include "session/server_text.h"

#include <algorithm>
#include <cstring>

#include <wx/thread.h>

namespace korvane::ui {

namespace {

// Style of every token: no keyword ever exists, so numbers and words share the default style.
constexpr int kDefaultStyle = wxSTC_STYLE_DEFAULT;
constexpr int kNumberStyle = wxSTC_STYLE_DEFAULT;
// Pixels added to the line-number digits' width.
constexpr int kMarginPadding = 10;
// Markers shown in margin 1: 0 (short arrow) and 1 (red line background).
constexpr int kMargin1Mask = 0x3;

const wxColour kViewBackground(30, 30, 30);
// Line numbers on the dark view; the cleared line-number style would be dark on dark.
const wxColour kLineNumberText(150, 150, 150);
const wxColour kLineNumberBackground(38, 37, 37);

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSeparator(char c) { return c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a number at the start of `text` (digits with at most one decimal point, ended by a
// blank, a separator or the end), or 0.
std::size_t scanNumber(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) return 0;
  std::size_t i = 0;
  bool point = false;
  for (; i < text.size() && !isBlank(text[i]) && !isSeparator(text[i]); ++i) {
    if (text[i] == '.' && !point) point = true;
    else if (!isDigit(text[i])) return 0;
  }
  return i;
}

// One token at the start of a line fragment: its length and style.
std::size_t styleToken(std::string_view text, int currentStyle, int& style) {
  if (isSeparator(text.front())) {
    style = kDefaultStyle;
    return 1;
  }
  std::size_t length = 0;
  if (isBlank(text.front())) {
    while (length < text.size() && isBlank(text[length])) ++length;
    style = currentStyle;
    return length;
  }
  if (const std::size_t number = scanNumber(text)) {
    style = kNumberStyle;
    return number;
  }
  while (length < text.size() && !isBlank(text[length]) && !isSeparator(text[length])) ++length;
  style = currentStyle;
  return length;
}

int decimalDigits(int value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

wxColour toWx(session::Rgb c) { return wxColour(c.r, c.g, c.b); }

} // namespace

std::unique_ptr<ChatView> ChatView::create(wxWindow* parent, wxWindowID id) {
  auto* control = new wxStyledTextCtrl();
  if (!control->Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)) {
    delete control;
    return nullptr;
  }
  std::unique_ptr<ChatView> view(new ChatView(control));
  view->configure();
  return view;
}

ChatView::ChatView(wxStyledTextCtrl* control) : m_control(control) {
  control->Bind(wxEVT_STC_STYLENEEDED, &ChatView::onStyleNeeded, this);
  control->Bind(wxEVT_STC_MODIFIED, &ChatView::onModified, this);
}

ChatView::~ChatView() {
  if (wxStyledTextCtrl* control = m_control.get()) {
    control->Unbind(wxEVT_STC_STYLENEEDED, &ChatView::onStyleNeeded, this);
    control->Unbind(wxEVT_STC_MODIFIED, &ChatView::onModified, this);
  }
}

void ChatView::configure() {
  wxStyledTextCtrl* c = m_control.get();
  c->SetCodePage(wxSTC_CP_UTF8);
  c->SetLexer(wxSTC_LEX_CONTAINER);
  c->SetMarginWidth(1, 0);
  c->SetMarginSensitive(2, true);
  c->SetMarginMask(2, wxSTC_MASK_FOLDERS);
  const struct {
    int marker;
    int symbol;
  } folds[] = {
      {wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS},
      {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS},
      {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE},
      {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNER},
      {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUSCONNECTED},
      {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUSCONNECTED},
      {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNER},
  };
  for (const auto& fold : folds) c->MarkerDefine(fold.marker, fold.symbol, *wxWHITE, *wxBLACK);
  c->StyleClearAll();
  c->AutoCompSetIgnoreCase(true);
  c->CallTipUseStyle(0);
  c->SetMarginMask(1, kMargin1Mask);
  c->MarkerDefine(0, wxSTC_MARK_SHORTARROW);
  c->MarkerDefine(1, wxSTC_MARK_BACKGROUND, wxNullColour, wxColour(255, 0, 0));

  c->SetReadOnly(true);
  // Nobody undoes a chat line; the history would hold every line ever shown.
  c->SetUndoCollection(false);
  c->StyleSetBackground(wxSTC_STYLE_DEFAULT, kViewBackground);
  c->StyleClearAll();
  c->StyleSetForeground(wxSTC_STYLE_LINENUMBER, kLineNumberText);
  c->StyleSetBackground(wxSTC_STYLE_LINENUMBER, kLineNumberBackground);
  c->SetWrapMode(wxSTC_WRAP_WORD);
  // The window's own context menu serves the view.
  c->UsePopUp(wxSTC_POPUP_NEVER);
}

void ChatView::appendLine(std::string_view utf8Line, session::Rgb back, session::Rgb fore) {
  wxASSERT(wxIsMainThread());
  wxStyledTextCtrl* c = m_control.get();
  if (!c) return;
  std::string line;
  line.reserve(utf8Line.size());
  for (const char ch : utf8Line) {
    // Line breaks would split the line.
    if (ch != '\r' && ch != '\n') line.push_back(ch);
  }
  std::string text = session::shownText(line);
  c->SetReadOnly(false);
  const int lineCount = c->GetLineCount();
  if (c->GetLength() != 0 || m_textPresent) {
    text.insert(text.begin(), '\n');
  } else if (text.empty()) {
    m_textPresent = true;
  }
  // A selection the user holds stays (appending leaves it where it is), and so does the scroll
  // position; else the view follows the end.
  int anchor = c->GetAnchor();
  int caret = c->GetCurrentPos();
  bool keepPlace = anchor != caret;
  const int topLine = c->DocLineFromVisible(c->GetFirstVisibleLine());
  c->AppendTextRaw(text.c_str(), static_cast<int>(text.size()));
  restyle(lineCount, lineCount, -1);
  c->MarkerAdd(c->GetLineCount() - 1, markerFor(back, fore));
  const int linesBefore = c->GetLineCount();
  const int droppedBytes = dropOldLines();
  if (keepPlace) {
    anchor -= droppedBytes;
    caret -= droppedBytes;
    // A selection inside the removed lines is dropped; one that began there keeps its kept part.
    keepPlace = anchor > 0 || caret > 0;
  }
  if (keepPlace) {
    // The control moves the selection back over removed lines itself; setting it anyway would claim
    // the display's selection again, a round trip to the X server for every line.
    anchor = std::max(anchor, 0);
    caret = std::max(caret, 0);
    if (c->GetAnchor() != anchor || c->GetCurrentPos() != caret) c->SetSelection(anchor, caret);
    const int dropped = linesBefore - c->GetLineCount();
    const int top = c->VisibleFromDocLine(std::max(0, topLine - dropped));
    if (c->GetFirstVisibleLine() != top) c->SetFirstVisibleLine(top);
  } else {
    c->GotoLine(c->GetLineCount() - 1);
    c->EnsureCaretVisible();
  }
  c->SetReadOnly(true);
}

int ChatView::dropOldLines() {
  wxStyledTextCtrl* c = m_control.get();
  const int drop = linesToDrop(c->GetLineCount());
  if (drop == 0) return 0;
  // The control would merge the removed lines' markers into the first kept line.
  for (int line = 0; line < drop; ++line) c->MarkerDelete(line, -1);
  const int bytes = c->PositionFromLine(drop);
  c->DeleteRange(0, bytes);
  return bytes;
}

void ChatView::clear() {
  wxStyledTextCtrl* c = m_control.get();
  if (!c) return;
  c->SetReadOnly(false);
  c->ClearAll();
  c->MarkerDeleteAll(-1);
  c->SetReadOnly(true);
  m_textPresent = false;
  m_markerColours.clear();
}

std::string ChatView::selectedText() const {
  wxStyledTextCtrl* c = m_control.get();
  if (!c) return {};
  // The buffer may count a terminating NUL; chat text holds none.
  const wxCharBuffer text = c->GetSelectedTextRaw();
  return std::string(text.data(), strnlen(text.data(), text.length()));
}

int ChatView::markerOf(session::Rgb back, session::Rgb fore) const {
  const auto found = std::find(m_markerColours.begin(), m_markerColours.end(), std::pair(back, fore));
  return found == m_markerColours.end() ? -1 : kFirstChatMarker + static_cast<int>(found - m_markerColours.begin());
}

int ChatView::markerFor(session::Rgb back, session::Rgb fore) {
  const int known = markerOf(back, fore);
  if (known >= 0) return known;
  constexpr std::size_t kPairs = kLastChatMarker - kFirstChatMarker + 1;
  if (m_markerColours.size() < kPairs) m_markerColours.emplace_back(back, fore);
  else m_markerColours.back() = {back, fore};
  const int marker = kFirstChatMarker + static_cast<int>(m_markerColours.size()) - 1;
  // In no margin's mask, so Scintilla paints the whole line in the back colour.
  m_control->MarkerDefine(marker, wxSTC_MARK_SHORTARROW, toWx(fore), toWx(back));
  return marker;
}

void ChatView::restyle(int first, int last, int position) {
  wxStyledTextCtrl* c = m_control.get();
  if (!c) return;
  const int lines = c->GetLineCount();
  if (last >= lines || last == -1) last = lines - 1;
  int level = wxSTC_FOLDLEVELBASE;
  if (first <= 0) {
    first = 0;
  } else {
    first -= 1;
    level = c->GetFoldLevel(first) & wxSTC_FOLDLEVELNUMBERMASK;
  }
  for (int line = first; line <= last; ++line) {
    const int foldDelta = 0;
    const int currentStyle = kDefaultStyle;
    const int start = c->PositionFromLine(line);
    int length = c->LineLength(line);  // with its line end
    if (line == first && position >= 0) length = std::clamp(position - start, 0, length);
    if (length > 0) {
      const wxCharBuffer bytes = c->GetTextRangeRaw(start, start + length);
      std::string_view rest(bytes.data(), bytes.length());
      c->StartStyling(start);
      while (!rest.empty()) {
        int style = kDefaultStyle;
        const std::size_t token = styleToken(rest, currentStyle, style);
        c->SetStyling(static_cast<int>(token), style);
        rest.remove_prefix(token);
      }
    }
    // A line the control has no level for reads as the base level: setting that would make the
    // control keep a level for every line.
    const int lineLevel = level | (foldDelta > 0 ? wxSTC_FOLDLEVELHEADERFLAG : 0);
    if (c->GetFoldLevel(line) != lineLevel) c->SetFoldLevel(line, lineLevel);
    level = std::max(level + foldDelta, int{wxSTC_FOLDLEVELBASE});
  }
}

void ChatView::fitMargin() {
  wxStyledTextCtrl* c = m_control.get();
  if (!c) return;
  const wxString nines(wxUniChar('9'), decimalDigits(c->GetLineCount()));
  c->SetMarginWidth(0, c->TextWidth(wxSTC_STYLE_LINENUMBER, nines) + kMarginPadding);
}

void ChatView::onStyleNeeded(wxStyledTextEvent& event) {
  wxStyledTextCtrl* c = m_control.get();
  const int firstLine = c->LineFromPosition(c->GetEndStyled());
  const int lastLine = c->VisibleFromDocLine(c->LineFromPosition(event.GetPosition()));
  restyle(std::min(firstLine, lastLine), std::max(firstLine, lastLine), event.GetPosition());
}

void ChatView::onModified(wxStyledTextEvent& event) {
  if (event.GetLinesAdded() != 0) fitMargin();
  event.Skip();
}

} // namespace korvane::ui
