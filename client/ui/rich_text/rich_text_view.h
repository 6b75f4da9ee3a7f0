// RichTextView: the rich text editor gadget (text, selection, formats, files, undo, search, scrolling,
// printing) over wxRichTextCtrl, with RTF through the project's own reader and writer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include "rtf/rtf_document.h"

class wxRichTextAttr;
class wxRichTextCtrl;
class wxWindow;

namespace korvane::ui {

// Units, as the operations use them:
// - positions are UTF-16 units from 0; a paragraph break counts 1; GetText joins paragraphs with "\n"
//   and shows a line break inside a paragraph as '\v';
// - lines are display lines (a wrapped paragraph counts each line);
// - colours are 0x00BBGGRR; font sizes points; indents millimetres;
// - font style bits: kStyleBold, kStyleItalic, kStyleUnderline, kStyleStrikeout.
// Every operation runs on the main thread. Once the control is gone (Free, or its parent destroyed)
// every operation does nothing and returns 0 or empty.
class RichTextView {
public:
  static constexpr int kStyleUnderline = 4;
  static constexpr int kStyleStrikeout = 8;
  static constexpr int kStyleBold = 0x100;
  static constexpr int kStyleItalic = 0x200;
  static constexpr int kFindWholeWord = 2;
  static constexpr int kFindMatchCase = 4;

  // Called for a click on a link; the view hands over only http and https targets ("www." gets
  // "http://"). Without a handler, links go to platform::openLink.
  using LinkHandler = std::function<void(const std::string& url)>;
  // Whether a printer other than print-to-file exists.
  using PrinterProbe = std::function<bool()>;

  struct Options {
    wxColour background = *wxWHITE;
    wxFont font = wxFont(wxFontInfo(10).FaceName("Arial"));
    bool detectLinks = true;
    bool readOnly = false;
    bool focus = true;
  };

  // Creates the control as a child of `parent` at `place` with an automatic id.
  RichTextView(wxWindow* parent, const wxRect& place, const Options& options);
  RichTextView(wxWindow* parent, const wxRect& place) : RichTextView(parent, place, Options{}) {}
  ~RichTextView();
  RichTextView(const RichTextView&) = delete;
  RichTextView& operator=(const RichTextView&) = delete;

  // Replaces the whole content; RTF (text starting with "{\rtf") is read as RTF. Empties undo.
  void setText(std::string_view text);
  void setLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }
  void setPrinterProbe(PrinterProbe probe) { m_printerProbe = std::move(probe); }
  wxRichTextCtrl* control() const;

  // 0-15
  // Destroys the control unless its parent already has; the object stays, empty, for its owner to
  // delete (the destructor frees as well).
  int free();
  int gadget() const;
  wxWindow* windowHandle() const;
  int x() const;
  int y() const;
  int width() const;
  int height() const;
  int isReadOnly() const;
  int cursorColumn() const;
  int cursorLine() const;
  std::string getFontName() const;
  int getFontSize() const;
  int getFontStyle() const;
  int getZoom() const;
  int resize(int x, int y, int width, int height);
  int freeze(int flag);
  // 16-31
  int clear();
  std::string getText() const;
  std::string getRtf() const;
  std::string getSelectedText() const;
  int find(std::string_view text, int flags);
  int wordCount() const;
  int cut();
  int copy();
  int paste();
  int resumeUndo();
  int suspendUndo();
  int canUndo() const;
  int undo();
  int redo();
  int loadRtf(const std::string& fileName, bool intoSelection);
  int loadText(const std::string& fileName, bool intoSelection);
  // 32-47
  int saveRtf(const std::string& fileName);
  int saveText(const std::string& fileName);
  int print(const std::string& documentName, bool withDialog);
  int setFontName(std::string_view name);
  int setFontSize(int points);
  int setFontStyle(int styleBits);
  int setZoom(int percent);
  int setAlignment(int type);
  int setLeftMargin(int pixels);
  int setRightMargin(int pixels);
  int setBackColor(std::uint32_t colour);
  int setTextBackColor(std::uint32_t colour);
  std::uint32_t getTextBackColor() const;
  int setAutoBackColor();
  int setTextColor(std::uint32_t colour, std::int64_t background);
  int selectRange(int line1, int column1, int line2, int column2);
  // 48-63
  int hasSelection() const;
  int insertText(std::string_view text);
  int setReadOnly(int flag);
  int setCursor(int column, int line);
  int setWordWrap(int flag);
  int selectAll();
  int selectNone();
  int indent(double millimetres);
  int outdent(double millimetres);
  int scrollLines(int lines);
  int getAlignment() const;
  double getLineSpacing() const;
  int setLineSpacing(double lines);
  int isModified() const;
  int setModified(int flag);
  int isLink() const;
  // 64-79
  std::string wordAtPoint(int x, int y);
  std::string wordAtCursor() const;
  int replaceFirst(std::string_view text, std::string_view replacement, int flags);
  int replaceAll(std::string_view text, std::string_view replacement, int flags);
  int toggleBullets();
  int lineCount() const;
  int isSubOrSuperscriptA() const;
  int reapplySubOrSuperscriptA();
  int isSubOrSuperscriptB() const { return isSubOrSuperscriptA(); }
  int reapplySubOrSuperscriptB() { return reapplySubOrSuperscriptA(); }
  int growFont(int step);
  int setMaxLength(int characters);
  int hideSelection(int flag);
  int setWaveUnderline();
  int clearWaveUnderline();
  int redraw();
  // 80-95
  int textLength() const;
  std::uint32_t getTextColor() const;
  int isSmallCaps() const;
  int setSmallCaps(int flag);
  int isAllCaps() const;
  int setAllCaps(int flag);
  int canPaste() const;
  int selectionStart() const;
  std::string wordAt(int position) const;
  int firstVisibleLine() const;
  int firstVisibleChar() const;
  std::string firstVisibleLineText() const;
  int lastVisibleLine() const;
  int visibleTextEnd() const;
  std::string lastVisibleLineText() const;
  int previousWordBreak(int position) const;
  // 96-111
  int nextWordBreak(int position) const;
  int clearUndo();
  int lineStart(int line) const;
  int lineLength(int line) const;
  int isLeftAligned() const { return getAlignment() == 1; }
  int isCentered() const { return getAlignment() == 3; }
  int isRightAligned() const { return getAlignment() == 2; }
  int isJustified() const { return getAlignment() == 4; }
  int lastWordStart() const { return m_lastWordStart; }
  int lastWordEnd() const { return m_lastWordEnd; }
  int scrollX() const;
  int scrollY() const;
  int setScrollPosition(int x, int y);
  int setLink(int flag);
  int setUndoLimit(int steps);
  int appendText(std::string_view text);

  // The document as the model (for RTF and tests).
  rtf::Document document() const;

private:
  struct Range {
    long start = 0;  // control positions (one per character, paragraph break 1)
    long end = 0;
  };

  void bindEvents();
  Range selection() const;
  void select(Range range);
  void replaceContent(const rtf::Document& doc, bool intoSelection);
  void insertPlain(long at, const wxString& text);
  void afterProgrammaticChange();
  void detectLinks();
  void enforceUndoLimit();
  // One undo step for an operation's changes (none while undo is suspended).
  void beginEdit(const char* name);
  void endEdit();
  void trimToMaxLength(long insertedStart, long insertedEnd);
  int applyCharacterStyle(const wxRichTextAttr& attr, int flags = 0);
  int applyParagraphStyle(const wxRichTextAttr& attr);
  int applyPerPart(const std::function<wxRichTextAttr(const wxRichTextAttr&)>& change);
  wxRichTextAttr selectionStyle() const;
  wxRichTextAttr defaultStyle() const;
  long searchFrom(const wxString& needle, long from, int flags) const;
  Range wordRange(long position) const;
  std::string cleanedWord(Range range) const;
  void layout() const;
  long lineIndexOf(long position) const;
  Range lineRange(long lineIndex) const;
  int visibleLineAtPoint(const wxPoint& point) const;
  wxString value() const;
  long toUtf16(long position) const;
  long fromUtf16(long unit) const;

  wxWeakRef<wxRichTextCtrl> m_control;
  Options m_options;
  LinkHandler m_linkHandler;
  PrinterProbe m_printerProbe;
  bool m_frozen = false;
  bool m_undoSuspended = false;
  bool m_wordWrap = true;
  bool m_programmatic = false;  // set while the view itself changes the text
  std::optional<Range> m_hiddenSelection;
  long m_maxLength = -1;        // characters; -1: no limit
  int m_undoLimit = -1;         // -1: wx's own limit
  int m_zoom = 0;               // percent; 0: no zoom set
  int m_lastWordStart = 0;
  int m_lastWordEnd = 0;
};

// Colour conversions between 0x00BBGGRR and wx.
wxColour colourFromBgr(std::uint32_t bgr);
std::uint32_t colourToBgr(const wxColour& colour);

// Font sizes of the grow/shrink ladder: the size `step` points from `points`, rounded to the ladder
// (1-11 by 1, 12-28 by 2, 36, 48, 72, 80, then by 10) in the direction of the step, within 1-1638.
int grownFontSize(int points, int step);

// Word count as the view counts: runs between tab, LF, CR and space of the trimmed text; a run counts
// with two or more characters, the last run with one.
int countWords(std::u16string_view text);

// Converts between the model and the control's buffer; used by the view and the printing code.
void documentToControl(const rtf::Document& doc, wxRichTextCtrl& control, bool intoSelection);
rtf::Document controlToDocument(const wxRichTextCtrl& control);

} // namespace korvane::ui
