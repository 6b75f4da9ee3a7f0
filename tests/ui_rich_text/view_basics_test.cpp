// Rich text view: geometry, text and positions in UTF-16 units, lines, selection and cursor.
#include <gtest/gtest.h>

#include "view_fixture.h"

namespace korvane::ui::test {
namespace {

using BasicsTest = ViewTest;

TEST_F(BasicsTest, GeometryReadOnlyAndHandle) {
  EXPECT_EQ(view().windowHandle(), static_cast<wxWindow*>(&control()));
  EXPECT_EQ(view().gadget(), control().GetId());
  EXPECT_EQ(view().x(), 0);
  EXPECT_EQ(view().width(), 400);
  view().resize(10, 20, 300, 200);
  EXPECT_EQ(view().x(), 10);
  EXPECT_EQ(view().y(), 20);
  EXPECT_EQ(view().width(), 300);
  EXPECT_EQ(view().height(), 200);
  EXPECT_EQ(view().isReadOnly(), 0);
  view().setReadOnly(1);
  EXPECT_EQ(view().isReadOnly(), 1);
  EXPECT_FALSE(control().IsEditable());
}

TEST_F(BasicsTest, FreeIsSafeAfterTheParentDestroyedTheControl) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "parent");
  RichTextView inner(frame, wxRect(0, 0, 100, 100));
  inner.setText("text");
  frame->Destroy();
  pump();
  EXPECT_EQ(inner.windowHandle(), nullptr);
  EXPECT_EQ(inner.free(), 0);
  EXPECT_EQ(inner.getText(), "");
  EXPECT_EQ(inner.textLength(), 0);
  EXPECT_EQ(inner.insertText("x"), 0);
  // And the other way round: Free first, then the parent.
  view().free();
  EXPECT_EQ(view().windowHandle(), nullptr);
  EXPECT_EQ(view().free(), 0);
}

// setText reads the \r\n pair as one paragraph break, so the text comes back with \n, while \v
// stays in the text and also starts a display line; the length adds ab 2, break 1, cd 2, \v 1, ef
// 2, break 1, the emoji 2 and x 1.
TEST_F(BasicsTest, TextJoinsParagraphsAndCountsUtf16Units) {
  view().setText("ab\r\ncd\vef\n\U0001F600x");
  EXPECT_EQ(view().getText(), "ab\ncd\vef\n\U0001F600x");
  EXPECT_EQ(view().textLength(), 12);  // the emoji counts 2, each paragraph break 1
  EXPECT_EQ(view().lineCount(), 4);    // the line break starts a display line
  // A position after the emoji is counted in UTF-16 units.
  view().selectRange(3, 3, 3, 4);
  EXPECT_EQ(view().getSelectedText(), "x");
  EXPECT_EQ(view().selectionStart(), 11);
  EXPECT_EQ(view().lineStart(4), 9);
  EXPECT_EQ(view().lineLength(4), 3);
  EXPECT_EQ(view().wordAt(9), "\U0001F600x");
  // From 0 the next word break is the next word's start, c at 3; from 9 no word follows, so the
  // result is the text length 12.
  EXPECT_EQ(view().nextWordBreak(0), 3);
  EXPECT_EQ(view().nextWordBreak(9), 12);
}

TEST_F(BasicsTest, InsertAppendAndClear) {
  view().insertText("hello world");
  view().selectRange(0, 7, 0, 12);
  EXPECT_EQ(view().getSelectedText(), "world");
  EXPECT_EQ(view().hasSelection(), 1);
  view().insertText("there");
  EXPECT_EQ(view().getText(), "hello there");
  EXPECT_EQ(view().hasSelection(), 0);
  view().selectRange(0, 1, 0, 2);
  // appendText ignores the selection at 1 to 2 and moves the cursor to the new end, 13 units of
  // hello there! and its break plus 4 of next, giving 17.
  view().appendText("!\nnext");
  EXPECT_EQ(view().getText(), "hello there!\nnext");
  EXPECT_EQ(view().selectionStart(), 17);
  // Text opening with {\rtf1 is read as RTF and only its text is appended; bold covers 17 to 20,
  // so position 18 lies inside it.
  view().appendText("{\\rtf1 {\\b bold}}");
  EXPECT_EQ(view().getText(), "hello there!\nnextbold");
  EXPECT_TRUE(styleAt(18).GetFontWeight() == wxFONTWEIGHT_BOLD);
  // Without the full {\rtf1 opener the text is appended literally.
  view().appendText("{\\rt plain");
  EXPECT_EQ(view().getText(), "hello there!\nnextbold{\\rt plain");
  // clear also empties the undo history.
  view().clear();
  EXPECT_EQ(view().getText(), "");
  EXPECT_EQ(view().canUndo(), 0);
}

TEST_F(BasicsTest, SelectionOperations) {
  view().setText("one two\nthree");
  view().selectAll();
  EXPECT_EQ(view().getSelectedText(), "one two\nthree");
  view().selectNone();
  EXPECT_EQ(view().hasSelection(), 0);
  EXPECT_EQ(view().getSelectedText(), "");
  // Lines from 0 and columns from 1 here; -1 is the last line and the end of a line.
  view().selectRange(0, 5, -1, -1);
  EXPECT_EQ(view().getSelectedText(), "two\nthree");
  view().selectRange(1, 1, 1, 3);
  EXPECT_EQ(view().getSelectedText(), "th");
  view().selectRange(7, 99, 9, 99);  // clamped to the text
  EXPECT_EQ(view().getSelectedText(), "");
  // Both ends clamp to 13, the text's length, so the selection is empty there.
  EXPECT_EQ(view().selectionStart(), 13);
}

TEST_F(BasicsTest, CursorPlacementAndLineNumbers) {
  view().setText("first line\nsecond\nthird");
  EXPECT_EQ(view().lineCount(), 3);
  EXPECT_EQ(view().lineStart(0), view().lineStart(1));
  EXPECT_EQ(view().lineStart(2), 11);
  EXPECT_EQ(view().lineStart(99), 18);  // lines clamp to the text
  EXPECT_EQ(view().lineLength(2), 6);
  view().setCursor(3, 2);
  EXPECT_EQ(view().selectionStart(), 13);
  EXPECT_EQ(view().cursorLine(), 2);
  EXPECT_EQ(view().cursorColumn(), 3);
  view().setCursor(7, 2);  // just past the last character: still on the line
  EXPECT_EQ(view().selectionStart(), 17);
  view().setCursor(8, 2);  // beyond the line's end: the line's start
  EXPECT_EQ(view().selectionStart(), 11);
  EXPECT_EQ(view().cursorColumn(), 1);
  view().selectRange(1, 2, 1, 4);
  EXPECT_EQ(view().cursorColumn(), 4);  // selection end minus the line start, plus 1
}

TEST_F(BasicsTest, LinesAreDisplayLinesWithWrapOnAndOff) {
  std::string paragraph;
  // Thirty words in one paragraph are long enough to wrap in the view.
  for (int i = 0; i < 30; ++i) paragraph += "word" + std::to_string(i) + " ";
  view().setText(paragraph + "\nshort");
  int wrapped = view().lineCount();
  EXPECT_GT(wrapped, 3);
  EXPECT_EQ(control().GetNumberOfLines(), 2);  // wx counts paragraphs
  EXPECT_GT(view().lineStart(2), 0);
  // The last display line is short, which starts after the paragraph and its break.
  EXPECT_EQ(view().lineStart(wrapped), static_cast<int>(paragraph.size()) + 1);
  view().setWordWrap(0);
  EXPECT_EQ(view().lineCount(), 2);
  EXPECT_EQ(view().lineLength(1), static_cast<int>(paragraph.size()));
  view().insertText("typed\n");  // paragraphs added later do not wrap either
  view().setText(paragraph + "\n" + paragraph);
  EXPECT_EQ(view().lineCount(), 2);
  view().setWordWrap(1);
  // Each copy of the paragraph wraps into the wrapped - 1 display lines it took before, the
  // remaining one having been short.
  EXPECT_EQ(view().lineCount(), 2 * (wrapped - 1));
}

TEST_F(BasicsTest, WordCountRules) {
  struct Case {
    const char* text;
    int words;
  } cases[] = {
      {"", 0},          {"   ", 0},          {"a", 1},         {"a b c", 1},
      {"ab cd", 2},     {"  ab\tcd\n", 2},   {"ab  c", 2},     {"a bc", 1},
      {"ab\ncd\nef", 3}, {"x\ty", 1},
  };
  // The table is the rule: single letters split by one blank count together as 1 (a b c, x\ty),
  // yet ab  c counts 2 and a bc counts 1, so a plain split on blanks would not pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    view().setText(c.text);
    EXPECT_EQ(view().wordCount(), c.words);
  }
}

TEST_F(BasicsTest, FindWithFlagsSelectsFromTheSelectionStart) {
  view().setText("Cat scatter cat CAT");
  struct Case {
    const char* text;
    int flags;
    int from;
    int found;  // selection start after a match; -1: no match
  } cases[] = {
      {"cat", 0, 0, 0},
      {"cat", 0, 1, 5},
      {"cat", RichTextView::kFindMatchCase, 0, 5},
      {"cat", RichTextView::kFindWholeWord, 1, 12},
      {"cat", RichTextView::kFindWholeWord | RichTextView::kFindMatchCase, 13, -1},
      {"CAT", RichTextView::kFindMatchCase, 0, 16},
      {"", 0, 0, -1},
      {"dog", 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
    // setCursor puts an empty selection at offset from on the single line and find searches from
    // there: in Cat scatter cat CAT, from 1 the first cat is the one inside scatter at 5, and
    // whole-word search from 1 skips it for 12.
    view().setCursor(c.from + 1, 1);
    EXPECT_EQ(view().find(c.text, c.flags), c.found >= 0 ? 1 : 0);
    if (c.found >= 0) {
      EXPECT_EQ(view().selectionStart(), c.found);
      EXPECT_EQ(view().getSelectedText().size(), std::string(c.text).size());
    } else {
      // A failed find leaves the cursor where it was.
      EXPECT_EQ(view().selectionStart(), c.from);
    }
  }
}

TEST_F(BasicsTest, ReplaceFirstAndAll) {
  view().setText("xxx");
  // Replaced text is not searched again: three x become six, not an endless growth.
  EXPECT_EQ(view().replaceAll("x", "xx", 0), 3);
  EXPECT_EQ(view().getText(), "xxxxxx");
  EXPECT_EQ(view().replaceAll("x", "", 0), 6);
  EXPECT_EQ(view().getText(), "");
  view().setText("a-b-c");
  // An empty pattern matches nothing and changes nothing.
  EXPECT_EQ(view().replaceAll("", "z", 0), 0);
  EXPECT_EQ(view().replaceFirst("", "z", 0), 0);
  EXPECT_EQ(view().replaceFirst("-", "+", 0), 1);
  EXPECT_EQ(view().getText(), "a+b-c");
  // With kFindMatchCase B does not match b; without flags it does.
  EXPECT_EQ(view().replaceFirst("B", "q", RichTextView::kFindMatchCase), 0);
  EXPECT_EQ(view().replaceAll("B", "q", 0), 1);
  EXPECT_EQ(view().getText(), "a+q-c");
  // One undo step takes a whole ReplaceAll back.
  EXPECT_EQ(view().replaceAll("-", "--", 0), 1);
  view().undo();
  EXPECT_EQ(view().getText(), "a+q-c");
}

TEST_F(BasicsTest, WordsAndWordBreaks) {
  view().setText("alpha  beta\tgamma\ndelta");
  // Offsets: alpha 0 to 4, blanks 5 and 6, beta 7 to 10, tab 11, gamma 12 to 16, break 17, delta
  // 18 to 22, length 23.
  EXPECT_EQ(view().wordAt(2), "alpha");
  EXPECT_EQ(view().wordAt(5), "");  // a blank is no word
  EXPECT_EQ(view().wordAt(8), "beta");
  EXPECT_EQ(view().wordAt(99), "");
  view().setCursor(3, 2);
  EXPECT_EQ(view().wordAtCursor(), "delta");
  // previousWordBreak gives the nearest word start before the position: 9, inside beta, gives 7,
  // and 7 gives alpha's 0.
  EXPECT_EQ(view().previousWordBreak(9), 7);
  EXPECT_EQ(view().previousWordBreak(7), 0);
  EXPECT_EQ(view().nextWordBreak(0), 7);
  // nextWordBreak gives the next word start, or the text length 23 when starting from delta.
  EXPECT_EQ(view().nextWordBreak(7), 12);
  EXPECT_EQ(view().nextWordBreak(18), 23);
  // WordAtPoint remembers the word's range (with its trailing blanks).
  wxRect caret;
  ASSERT_TRUE(control().GetCaretPositionForIndex(8, caret));
  // The caret rectangle for offset 8 is in logical coordinates; GetPhysicalPoint turns it into
  // window coordinates, and 2 pixels right plus half the caret height lands inside beta's e.
  wxPoint point = control().GetPhysicalPoint(caret.GetPosition()) + wxPoint(2, caret.height / 2);
  EXPECT_EQ(view().wordAtPoint(point.x, point.y), "beta");
  EXPECT_EQ(view().lastWordStart(), 7);
  // The range runs to 12, past the tab at 11, up to gamma's start.
  EXPECT_EQ(view().lastWordEnd(), 12);
}

} // namespace
} // namespace korvane::ui::test
