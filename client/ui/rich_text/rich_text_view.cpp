// RichTextView: construction, events, text, selection, clipboard, undo, files and search.
#include "rich_text/rich_text_view.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtk/gtk.h>

#include <wx/clipbrd.h>
#include <wx/richtext/richtextctrl.h>

#include "platform/link_opener.h"
#include "platform/text_encoding.h"
#include "rich_text/rich_text_view_internal.h"
#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"

namespace korvane::ui {
namespace {

// Pixels between the text and the control's left and right edges until SetLeftMargin/SetRightMargin.
constexpr int kTextMargin = 4;
// The rich-edit default text limit when 0 is given.
constexpr long kDefaultMaxLength = 64000;

// detectLinks uses this set for where a URL may begin and where it ends.
bool isBreakChar(wxUniChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == wxRichTextLineBreakChar;
}

// Whole-word search treats letters, digits and underscore as word characters, so "a_b" is one
// word.
bool isWordChar(wxUniChar c) { return wxIsalnum(c) || c == '_'; }

// The length check comes first so Left cannot return a shorter string for the comparison.
bool startsWithNoCase(const wxString& text, const wxString& prefix) {
  return text.Length() >= prefix.Length() && text.Left(prefix.Length()).IsSameAs(prefix, false);
}

// An empty file gives an empty string, not nullopt; nullopt means the file could not be opened or
// a hard read error occurred.
std::optional<std::string> readFileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// trunc replaces any existing content; success requires the stream to be good after the flush.
bool writeFileBytes(const std::string& fileName, std::string_view bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// UTF-16LE bytes to control text: CR LF, CR and LF end paragraphs, VT is a line break.
wxString textFromUtf16Le(std::string_view bytes) {
  // A leading FF FE byte order mark is skipped if present, so files with and without it read
  // alike.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    bytes.remove_prefix(2);
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Each pair is low byte first: bytes 41 00 give u'A'. An odd trailing byte is dropped because i
  // + 1 < size fails for it.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return wxString::FromUTF8(platform::utf16ToUtf8(units));
}

// Writes each unit low byte first and adds no byte order mark.
std::string utf16LeBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

} // namespace

wxString fromUtf8(std::string_view utf8) {
  wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
  // A non-empty input never converts to an empty string when it is valid, so an empty result marks
  // the UTF-8 as invalid.
  if (text.empty() && !utf8.empty())  // invalid UTF-8: take it with U+FFFD
    text = wxString::FromUTF8(platform::utf16ToUtf8(platform::utf8ToUtf16(utf8)));
  return text;
}

// Typed or pasted text to control text: line ends become paragraph breaks, VT a line break.
wxString plainInput(std::string_view utf8) {
  wxString text = fromUtf8(utf8);
  // CR LF must be collapsed before lone CRs are replaced, or "a\r\nb" would become "a\n\nb" with
  // an extra empty paragraph.
  text.Replace("\r\n", "\n");
  text.Replace("\r", "\n");
  text.Replace(wxString('\v'), wxString(wxRichTextLineBreakChar));
  return text;
}

// The low byte is red: 0x0000FF00 gives green 255, and 0x00FF0000 gives blue 255.
wxColour colourFromBgr(std::uint32_t bgr) { return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

std::uint32_t colourToBgr(const wxColour& c) {
  return static_cast<std::uint32_t>(c.Red()) | (static_cast<std::uint32_t>(c.Green()) << 8) |
         (static_cast<std::uint32_t>(c.Blue()) << 16);
}

// Trims separators from both ends, then closes a run at each separator; consecutive separators
// give zero-length runs that never count. For "a bc d", the run "a" is too short, "bc" counts and
// the last run "d" counts, giving 2.
int countWords(std::u16string_view text) {
  auto isSeparator = [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; };
  std::size_t first = 0, last = text.size();
  while (first < last && isSeparator(text[first])) ++first;
  while (last > first && isSeparator(text[last - 1])) --last;
  if (first == last) return 0;
  int words = 0;
  std::size_t runStart = first;
  // i runs to last inclusive so the final run is closed at i == last, where a single character is
  // enough.
  for (std::size_t i = first; i <= last; ++i) {
    if (i < last && !isSeparator(text[i])) continue;
    std::size_t length = i - runStart;
    if (length >= 2 || (i == last && length >= 1)) ++words;
    runStart = i + 1;
  }
  return words;
}

RichTextView::RichTextView(wxWindow* parent, const wxRect& place, const Options& options) : m_options(options) {
  // The parent owns the control; m_control is a wxWeakRef, so it turns null once wx destroys the
  // control, and every method checks it.
  auto* control = new wxRichTextCtrl(parent, wxID_ANY, wxEmptyString, place.GetPosition(), place.GetSize(),
                                     wxRE_MULTILINE | wxVSCROLL | wxBORDER_SUNKEN);
  m_control = control;
  control->SetBackgroundColour(options.background);
  control->SetFont(options.font);
  // The basic style gives text without its own attributes the option font in black.
  wxRichTextAttr basic;
  basic.SetFont(options.font);
  basic.SetTextColour(*wxBLACK);
  control->SetBasicStyle(basic);
  // Keep text off the control's edges, as a rich-edit control does.
  auto& margins = control->GetBuffer().GetAttributes().GetTextBoxAttr().GetMargins();
  margins.GetLeft().SetValue(kTextMargin, wxTEXT_ATTR_UNITS_PIXELS);
  margins.GetRight().SetValue(kTextMargin, wxTEXT_ATTR_UNITS_PIXELS);
  control->SetEditable(!options.readOnly);
  // GTK's overlay scroll bars show only under the mouse; a reader should see that there is more text.
  if (GtkWidget* widget = control->GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
  bindEvents();
  // The control starts with an empty undo history.
  control->GetCommandProcessor()->ClearCommands();
  if (options.focus) control->SetFocus();
}

// free does nothing more if the control is already gone.
RichTextView::~RichTextView() { free(); }

wxRichTextCtrl* RichTextView::control() const { return m_control.get(); }

void RichTextView::bindEvents() {
  wxRichTextCtrl* control = m_control.get();
  control->Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent& event) {
    wxString url = event.GetString();
    // Schemes other than http and https, including mailto or file targets, are dropped here and
    // never reach the handler or openLink.
    if (startsWithNoCase(url, "www.")) url = "http://" + url;
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) return;
    if (m_linkHandler)
      m_linkHandler(url.utf8_string());
    else
      platform::openLink(url.utf8_string());
  });
  // Typed characters beyond the text limit are refused before they reach the buffer.
  control->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
    wxRichTextCtrl* c = m_control.get();
    // Without a limit, on a read-only control or with Ctrl or Alt held, the key goes on unchecked.
    if (m_maxLength < 0 || !c || !c->IsEditable() || event.ControlDown() || event.AltDown()) {
      event.Skip();
      return;
    }
    int key = event.GetKeyCode();
    wxChar typed = event.GetUnicodeKey();
    // Printable characters (code 32 and up, Delete excluded), Enter and Tab add text; Backspace,
    // arrows and Delete never do.
    bool inserts = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_TAB || (typed >= 32 && key != WXK_DELETE);
    if (inserts) {
      Range sel = selection();
      // The selection is replaced, so its units are freed. With limit 10, length 10 and one
      // character selected, 10 - 1 + 1 = 10 is allowed; a character above U+FFFF adds 2 units.
      // Returning without Skip swallows the key.
      long selected = toUtf16(sel.end) - toUtf16(sel.start);
      long added = typed > 0xFFFF ? 2 : 1;
      if (textLength() - selected + added > m_maxLength) return;
    }
    event.Skip();
  });
  control->Bind(wxEVT_RICHTEXT_CONTENT_INSERTED, [this](wxRichTextEvent& event) {
    event.Skip();
    // trimToMaxLength and detectLinks change the buffer themselves and would raise this event
    // again; the flag stops that recursion and skips changes made by the view's own methods.
    if (m_programmatic) return;
    m_programmatic = true;
    // wx ranges include their end position, hence the +1 for an exclusive end.
    trimToMaxLength(event.GetRange().GetStart(), event.GetRange().GetEnd() + 1);
    if (m_options.detectLinks) detectLinks();
    m_programmatic = false;
    enforceUndoLimit();
  });
  control->Bind(wxEVT_RICHTEXT_CONTENT_DELETED, [this](wxRichTextEvent& event) {
    event.Skip();
    // Programmatic deletes get the limit from afterProgrammaticChange or endEdit instead.
    if (!m_programmatic) enforceUndoLimit();
  });
  control->Bind(wxEVT_RICHTEXT_STYLE_CHANGED, [this](wxRichTextEvent& event) {
    event.Skip();
    if (!m_programmatic) enforceUndoLimit();
  });
}

wxString RichTextView::value() const { return m_control ? m_control->GetValue() : wxString(); }

// One control position per character, but a character above U+FFFF takes two UTF-16 units: with
// such a character at index 1, position 2 gives 3 units. Out-of-range positions are clamped to the
// text.
long RichTextView::toUtf16(long position) const {
  wxString text = value();
  position = std::clamp<long>(position, 0, static_cast<long>(text.length()));
  long units = position;
  for (long i = 0; i < position; ++i)
    if (text[static_cast<size_t>(i)].GetValue() > 0xFFFF) ++units;
  return units;
}

// Stops before a character whose units would pass `unit`, so a unit inside a surrogate pair maps
// to that character: with the wide character at index 1, unit 2 gives position 1.
long RichTextView::fromUtf16(long unit) const {
  wxString text = value();
  if (unit <= 0) return 0;
  long units = 0;
  long i = 0;
  for (; i < static_cast<long>(text.length()); ++i) {
    long width = text[static_cast<size_t>(i)].GetValue() > 0xFFFF ? 2 : 1;
    if (units + width > unit) break;
    units += width;
  }
  return i;
}

RichTextView::Range RichTextView::selection() const {
  if (!m_control) return {};
  // While the selection is hidden, the stored range is the selection, whatever the control shows.
  if (m_hiddenSelection) return *m_hiddenSelection;
  long from = 0, to = 0;
  m_control->GetSelection(&from, &to);
  // No selection, or an empty one, becomes the caret; otherwise the range is ordered so start <=
  // end.
  if (from < 0 || to < 0 || from == to) {
    long caret = m_control->GetInsertionPoint();
    return {caret, caret};
  }
  return {std::min(from, to), std::max(from, to)};
}

void RichTextView::select(Range range) {
  if (!m_control) return;
  long last = m_control->GetLastPosition();
  // Clamped to [0, last] with end >= start, so a reversed range collapses to its start.
  range.start = std::clamp<long>(range.start, 0, last);
  range.end = std::clamp<long>(range.end, range.start, last);
  // A hidden selection is only stored; the control shows none and puts its caret at the end.
  if (m_hiddenSelection) {
    m_hiddenSelection = range;
    m_control->SelectNone();
    m_control->SetInsertionPoint(range.end);
    return;
  }
  if (range.start == range.end) {
    m_control->SelectNone();
    m_control->SetInsertionPoint(range.start);
  } else {
    m_control->SetSelection(range.start, range.end);
  }
}

// Code-made changes skip the content-inserted handler, so link detection, word wrap off and the
// undo limit are applied here instead.
void RichTextView::afterProgrammaticChange() {
  if (!m_control) return;
  if (m_options.detectLinks) detectLinks();
  if (!m_wordWrap) setWordWrap(0);
  enforceUndoLimit();
}

void RichTextView::setText(std::string_view text) {
  if (!m_control) return;
  m_programmatic = true;
  m_hiddenSelection.reset();
  // Text that readRtf rejects is taken as plain text with line ends normalised.
  if (auto doc = rtf::readRtf(text)) {
    documentToControl(*doc, *m_control, false);
  } else {
    m_control->Clear();
    m_control->WriteText(plainInput(text));
  }
  afterProgrammaticChange();
  // The undo history is cleared after afterProgrammaticChange, so link styling steps are dropped
  // as well; DiscardEdits then marks the content unmodified.
  m_control->GetCommandProcessor()->ClearCommands();
  m_control->SetInsertionPoint(0);
  m_control->DiscardEdits();
  m_programmatic = false;
}

void RichTextView::insertPlain(long at, const wxString& text) {
  // WriteText writes at the insertion point, so the caret is moved first.
  m_control->SetInsertionPoint(at);
  m_control->WriteText(text);
}

void RichTextView::replaceContent(const rtf::Document& doc, bool intoSelection) {
  m_programmatic = true;
  // Inserting into the selection keeps a hidden selection; replacing everything drops it.
  if (!intoSelection) m_hiddenSelection.reset();
  documentToControl(doc, *m_control, intoSelection);
  afterProgrammaticChange();
  m_programmatic = false;
}

void RichTextView::trimToMaxLength(long insertedStart, long insertedEnd) {
  if (m_maxLength < 0 || !m_control) return;
  // Excess is counted in UTF-16 units, as the limit is.
  long excess = textLength() - m_maxLength;
  if (excess <= 0) return;
  // Remove from the end of what was inserted, counting UTF-16 units.
  long cut = insertedEnd;
  while (cut > insertedStart && toUtf16(insertedEnd) - toUtf16(cut) < excess) --cut;
  if (cut < insertedEnd) {
    m_control->Delete(wxRichTextRange(cut, insertedEnd));
    m_control->SetInsertionPoint(cut);
  }
}

// URLs starting with http://, https:// or www. get the link attribute, drawn blue and underlined.
void RichTextView::detectLinks() {
  wxRichTextCtrl* c = m_control.get();
  if (!c) return;
  wxString text = value();
  const long length = static_cast<long>(text.length());
  auto endsUrl = [](wxUniChar ch) { return isBreakChar(ch) || ch == '<' || ch == '>' || ch == '"'; };
  long i = 0;
  bool changed = false;
  while (i < length) {
    bool atWordStart = i == 0 || isBreakChar(text[static_cast<size_t>(i - 1)]) || text[static_cast<size_t>(i - 1)] == '(' ||
                       text[static_cast<size_t>(i - 1)] == '<' || text[static_cast<size_t>(i - 1)] == '"';
    wxString rest = text.Mid(static_cast<size_t>(i), 8);
    if (!atWordStart || !(startsWithNoCase(rest, "http://") || startsWithNoCase(rest, "https://") || startsWithNoCase(rest, "www."))) {
      ++i;
      continue;
    }
    long end = i;
    while (end < length && !endsUrl(text[static_cast<size_t>(end)])) ++end;
    while (end > i && wxString(".,;:!?)]}'").Find(text[static_cast<size_t>(end - 1)]) != wxNOT_FOUND) --end;
    wxString url = text.Mid(static_cast<size_t>(i), static_cast<size_t>(end - i));
    bool longEnough = url.length() > (startsWithNoCase(url, "www.") ? 4u : url.Find("//") + 2u);
    wxRichTextAttr current;
    // Only text whose link differs is restyled, so running this again over existing links changes
    // nothing and triggers no refresh.
    if (longEnough && c->GetStyle(i, current) && current.GetURL() != url) {
      wxRichTextAttr link;
      link.SetURL(url);
      link.SetTextColour(wxColour(0, 0, 255));
      link.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SOLID);
      c->SetStyleEx(wxRichTextRange(i, end), link, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
      changed = true;
    }
    // Scanning goes on after the URL; the max ensures progress when end == i.
    i = std::max(end, i + 1);
  }
  if (changed) c->Refresh(false);
}

int RichTextView::free() {
  if (wxRichTextCtrl* c = m_control.get()) {
    // A frozen control is thawed first, balancing the view's single Freeze.
    if (m_frozen) c->Thaw();
    c->Destroy();
  }
  m_control = nullptr;
  m_frozen = false;
  return 0;
}

int RichTextView::gadget() const { return m_control ? m_control->GetId() : 0; }
wxWindow* RichTextView::windowHandle() const { return m_control.get(); }
int RichTextView::x() const { return m_control ? m_control->GetPosition().x : 0; }
int RichTextView::y() const { return m_control ? m_control->GetPosition().y : 0; }
int RichTextView::width() const { return m_control ? m_control->GetSize().x : 0; }
int RichTextView::height() const { return m_control ? m_control->GetSize().y : 0; }
int RichTextView::isReadOnly() const { return m_control && !m_control->IsEditable() ? 1 : 0; }

int RichTextView::resize(int x, int y, int width, int height) {
  if (!m_control) return 0;
  // Negative sizes are clamped to 0.
  m_control->SetSize(x, y, std::max(0, width), std::max(0, height));
  return 0;
}

// A flag, where wx's Freeze nests: wx is called only when the flag changes.
int RichTextView::freeze(int flag) {
  if (!m_control) return 0;
  bool on = flag != 0;
  if (on == m_frozen) return 0;
  m_frozen = on;
  if (on) {
    m_control->Freeze();
  } else {
    m_control->Thaw();
    // Refresh redraws what changed while frozen.
    m_control->Refresh();
  }
  return 0;
}

int RichTextView::clear() {
  if (!m_control) return 0;
  // The flag keeps the content handlers from trimming, detecting links or touching undo; the undo
  // history is emptied too.
  m_programmatic = true;
  m_hiddenSelection.reset();
  m_control->Clear();
  m_control->GetCommandProcessor()->ClearCommands();
  m_programmatic = false;
  return 0;
}

std::string RichTextView::getText() const {
  wxString text = value();
  // The control's line-break character becomes '\v', as the header's units describe.
  text.Replace(wxString(wxRichTextLineBreakChar), "\v");
  return text.utf8_string();
}

rtf::Document RichTextView::document() const { return m_control ? controlToDocument(*m_control) : rtf::Document{}; }

std::string RichTextView::getRtf() const { return m_control ? rtf::writeRtf(document()) : std::string(); }

std::string RichTextView::getSelectedText() const {
  Range sel = selection();
  // Also covers a missing control, where selection() returns an empty range.
  if (sel.start == sel.end) return {};
  wxString text = m_control->GetRange(sel.start, sel.end);
  text.Replace(wxString(wxRichTextLineBreakChar), "\v");
  return text.utf8_string();
}

int RichTextView::wordCount() const {
  wxString text = value();
  // '\v' is not a separator in countWords, so words joined only by a line break count as one run.
  text.Replace(wxString(wxRichTextLineBreakChar), "\v");
  return countWords(platform::utf8ToUtf16(text.utf8_string()));
}

int RichTextView::cut() {
  if (m_control && m_control->CanCut()) m_control->Cut();
  return 0;
}

int RichTextView::copy() {
  if (m_control && m_control->CanCopy()) m_control->Copy();
  return 0;
}

int RichTextView::paste() {
  // Pasted text beyond the max length is trimmed afterwards by the content-inserted handler.
  if (m_control && m_control->IsEditable()) m_control->Paste();
  return 0;
}

int RichTextView::canPaste() const {
  // Returns 0 when the clipboard cannot be opened; it is closed again after the format checks.
  if (!m_control || !wxTheClipboard->Open()) return 0;
  bool can = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT) ||
             wxTheClipboard->IsSupported(wxDataFormat(wxRichTextBufferDataObject::GetRichTextBufferFormatId()));
  wxTheClipboard->Close();
  return can ? 1 : 0;
}

int RichTextView::suspendUndo() {
  // The flag keeps Begin and EndSuppressUndo balanced; repeated calls change nothing.
  if (!m_control || m_undoSuspended) return 0;
  m_undoSuspended = true;
  m_control->BeginSuppressUndo();
  return 0;
}

int RichTextView::resumeUndo() {
  if (!m_control || !m_undoSuspended) return 0;
  m_undoSuspended = false;
  m_control->EndSuppressUndo();
  return 0;
}

int RichTextView::canUndo() const { return m_control && m_control->CanUndo() ? 1 : 0; }

int RichTextView::undo() {
  if (m_control && m_control->CanUndo()) m_control->Undo();
  return 0;
}

int RichTextView::redo() {
  if (m_control && m_control->CanRedo()) m_control->Redo();
  return 0;
}

int RichTextView::clearUndo() {
  if (m_control) m_control->GetCommandProcessor()->ClearCommands();
  return 0;
}

namespace {
// wxCommandProcessor keeps its limit protected and offers no setter.
struct CommandLimit : wxCommandProcessor {
  // A derived class may take a pointer to the protected member through its own name; its type is
  // int wxCommandProcessor::*, so it applies to any processor.
  static int& of(wxCommandProcessor& processor) { return processor.*(&CommandLimit::m_maxNoCommands); }
};
} // namespace

int RichTextView::setUndoLimit(int steps) {
  if (!m_control) return 0;
  m_undoLimit = std::max(0, steps);
  // wx's limit must stay at least 1; a limit of 0 is handled by enforceUndoLimit clearing
  // everything.
  CommandLimit::of(*m_control->GetCommandProcessor()) = m_undoLimit > 0 ? m_undoLimit : 1;
  enforceUndoLimit();
  return 1;
}

void RichTextView::beginEdit(const char* name) {
  // No batch is opened while undo is suppressed; endEdit checks BatchingUndo, so the pair stays
  // balanced either way.
  if (!m_control->SuppressingUndo()) m_control->BeginBatchUndo(name);
}

void RichTextView::endEdit() {
  if (m_control->BatchingUndo()) m_control->EndBatchUndo();
  enforceUndoLimit();
}

// Drops the oldest undo steps beyond the limit; a limit of 0 keeps none.
void RichTextView::enforceUndoLimit() {
  // -1 leaves wx's own limit in force.
  if (!m_control || m_undoLimit < 0) return;
  wxCommandProcessor& processor = *m_control->GetCommandProcessor();
  if (m_undoLimit == 0) {
    processor.ClearCommands();
    return;
  }
  wxList& commands = processor.GetCommands();
  while (static_cast<int>(commands.GetCount()) > m_undoLimit) {
    auto first = commands.GetFirst();
    // Deleting the command that is the processor's current one would leave it pointing at freed
    // memory, so the whole history is cleared instead.
    if (first->GetData() == processor.GetCurrentCommand()) {
      processor.ClearCommands();
      return;
    }
    // The processor owns its commands: the object is deleted, then its list node is erased.
    delete static_cast<wxCommand*>(first->GetData());
    commands.Erase(first);
  }
}

int RichTextView::loadRtf(const std::string& fileName, bool intoSelection) {
  if (!m_control) return 0;
  auto bytes = readFileBytes(fileName);
  // On a read failure or non-RTF content, 0 is returned and the content stays as it was.
  if (!bytes) return 0;
  auto doc = rtf::readRtf(*bytes);
  if (!doc) return 0;
  replaceContent(*doc, intoSelection);
  m_control->GetCommandProcessor()->ClearCommands();
  return 1;
}

int RichTextView::loadText(const std::string& fileName, bool intoSelection) {
  if (!m_control) return 0;
  auto bytes = readFileBytes(fileName);
  if (!bytes) return 0;
  // The file is always read as UTF-16LE, with or without a byte order mark, then line ends are
  // normalised.
  wxString text = plainInput(textFromUtf16Le(*bytes).utf8_string());
  m_programmatic = true;
  if (!intoSelection) {
    m_hiddenSelection.reset();
    m_control->Clear();
    m_control->WriteText(text);
  } else {
    Range sel = selection();
    // The selection is replaced by the file's text.
    if (sel.end > sel.start) m_control->Delete(wxRichTextRange(sel.start, sel.end));
    insertPlain(sel.start, text);
  }
  afterProgrammaticChange();
  m_programmatic = false;
  m_control->GetCommandProcessor()->ClearCommands();
  return 1;
}

int RichTextView::saveRtf(const std::string& fileName) {
  // The undo history is cleared only after a successful write.
  if (!m_control || !writeFileBytes(fileName, getRtf())) return 0;
  m_control->GetCommandProcessor()->ClearCommands();
  return 1;
}

int RichTextView::saveText(const std::string& fileName) {
  if (!m_control) return 0;
  std::string text = getText();
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // Each LF becomes CR LF; '\v' line breaks stay as they are. The file is UTF-16LE without a
    // byte order mark.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (!writeFileBytes(fileName, utf16LeBytes(platform::utf8ToUtf16(crlf)))) return 0;
  m_control->GetCommandProcessor()->ClearCommands();
  return 1;
}

int RichTextView::hasSelection() const {
  Range sel = selection();
  return sel.start != sel.end ? 1 : 0;
}

int RichTextView::insertText(std::string_view text) {
  if (!m_control) return 0;
  Range sel = selection();
  // The delete and insert form one undo step.
  beginEdit("Insert");
  m_programmatic = true;
  if (sel.end > sel.start) m_control->Delete(wxRichTextRange(sel.start, sel.end));
  insertPlain(sel.start, plainInput(text));
  afterProgrammaticChange();
  m_programmatic = false;
  endEdit();
  // A hidden selection becomes the caret after the inserted text.
  if (m_hiddenSelection) m_hiddenSelection = Range{m_control->GetInsertionPoint(), m_control->GetInsertionPoint()};
  return 1;
}

int RichTextView::appendText(std::string_view text) {
  if (!m_control) return 0;
  // Unhiding restores the old selection, which the next line replaces with the end.
  hideSelection(0);
  long end = m_control->GetLastPosition();
  select({end, end});
  if (auto doc = rtf::readRtf(text)) {
    // RTF goes in as a document at the end; anything else is inserted as plain text. Neither path
    // is batched into one undo step.
    replaceContent(*doc, true);
    return 1;
  }
  m_programmatic = true;
  insertPlain(end, plainInput(text));
  afterProgrammaticChange();
  m_programmatic = false;
  return 1;
}

int RichTextView::setReadOnly(int flag) {
  if (!m_control) return 0;
  m_control->SetEditable(flag == 0);
  return 1;
}

int RichTextView::selectAll() {
  if (!m_control) return 0;
  select({0, m_control->GetLastPosition()});
  return 1;
}

int RichTextView::selectNone() {
  if (!m_control) return 0;
  Range sel = selection();
  // The selection collapses to its end.
  select({sel.end, sel.end});
  return 1;
}

int RichTextView::selectionStart() const { return static_cast<int>(toUtf16(selection().start)); }

int RichTextView::textLength() const { return static_cast<int>(toUtf16(static_cast<long>(value().length()))); }

int RichTextView::setMaxLength(int characters) {
  // 0 means 64000 and a negative value means no limit; existing text is not trimmed, only later
  // input.
  m_maxLength = characters == 0 ? kDefaultMaxLength : characters < 0 ? -1 : characters;
  return 1;
}

// The selection stays but is not drawn: the view keeps it while the control shows none.
int RichTextView::hideSelection(int flag) {
  if (!m_control) return 0;
  // Hiding stores the current range and shows only the caret at its end; unhiding shows the stored
  // range again.
  if (flag && !m_hiddenSelection) {
    Range sel = selection();
    m_hiddenSelection = sel;
    m_control->SelectNone();
    m_control->SetInsertionPoint(sel.end);
  } else if (!flag && m_hiddenSelection) {
    Range sel = *m_hiddenSelection;
    m_hiddenSelection.reset();
    select(sel);
  }
  m_control->Refresh(false);
  return 1;
}

int RichTextView::isModified() const { return m_control && m_control->IsModified() ? 1 : 0; }

int RichTextView::setModified(int flag) {
  if (!m_control) return 0;
  if (flag)
    m_control->MarkDirty();
  else
    m_control->DiscardEdits();
  return 1;
}

int RichTextView::redraw() {
  if (!m_control) return 0;
  m_control->Refresh();
  // Update paints at once instead of waiting for the next idle paint.
  m_control->Update();
  return 1;
}

// Search in control positions from `from` to the end; -1 when not found.
long RichTextView::searchFrom(const wxString& needle, long from, int flags) const {
  if (needle.empty()) return -1;
  wxString text = value();
  wxString pattern = needle;
  // '\v' in the needle matches the control's line-break character.
  pattern.Replace(wxString('\v'), wxString(wxRichTextLineBreakChar));
  // Without match case, both strings are lowercased and compared.
  if (!(flags & kFindMatchCase)) {
    text.MakeLower();
    pattern.MakeLower();
  }
  size_t at = static_cast<size_t>(std::max<long>(0, from));
  while (at <= text.length()) {
    size_t found = text.find(pattern, at);
    if (found == wxString::npos) return -1;
    size_t after = found + pattern.length();
    // A match is whole when neither neighbour is a word character; otherwise the search retries
    // one past it. Searching whole-word "cat" in "concat cat" rejects index 3 (after 'n') and
    // returns 7.
    bool whole = (found == 0 || !isWordChar(text[found - 1])) && (after >= text.length() || !isWordChar(text[after]));
    if (!(flags & kFindWholeWord) || whole) return static_cast<long>(found);
    at = found + 1;
  }
  return -1;
}

int RichTextView::find(std::string_view text, int flags) {
  if (!m_control) return 0;
  wxString needle = plainInput(text);
  // The search starts at the selection start, so calling find again on a found match selects that
  // same match.
  long found = searchFrom(needle, selection().start, flags);
  if (found < 0) return 0;
  select({found, found + static_cast<long>(needle.length())});
  m_control->ShowPosition(found);
  return 1;
}

int RichTextView::replaceFirst(std::string_view text, std::string_view replacement, int flags) {
  if (!m_control) return 0;
  wxString needle = plainInput(text);
  // Always searches from the start of the text, whatever the selection.
  long found = searchFrom(needle, 0, flags);
  if (found < 0) return 0;
  m_programmatic = true;
  m_control->Replace(found, found + static_cast<long>(needle.length()), plainInput(replacement));
  afterProgrammaticChange();
  m_programmatic = false;
  return 1;
}

int RichTextView::replaceAll(std::string_view text, std::string_view replacement, int flags) {
  if (!m_control) return 0;
  wxString needle = plainInput(text);
  wxString with = plainInput(replacement);
  if (needle.empty()) return 0;
  int count = 0;
  long from = 0;
  m_programmatic = true;
  beginEdit("Replace all");
  for (long found; (found = searchFrom(needle, from, flags)) >= 0; ++count) {
    m_control->Replace(found, found + static_cast<long>(needle.length()), with);
    // Moving past the replacement keeps a replacement that contains the needle from looping: "a"
    // to "aa" in "a" replaces at 0, then searches from 2 and stops with a count of 1.
    from = found + static_cast<long>(with.length());  // continue after the inserted replacement
  }
  endEdit();
  afterProgrammaticChange();
  m_programmatic = false;
  return count;
}

} // namespace korvane::ui
