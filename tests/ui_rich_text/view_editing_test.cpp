// Rich text view: undo, freeze, clipboard, text limit, hidden selection, files and RTF, scrolling.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/clipbrd.h>

#include "hostile_cases.h"
#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"
#include "view_fixture.h"

namespace korvane::ui::test {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own and byte-exact file helpers on top of ViewTest.
class EditingTest : public ViewTest {
protected:
  void SetUp() override {
    ViewTest::SetUp();
    m_dir = fs::path(KORVANE_TEST_OUTPUT_DIR) / "editing" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing the directory first keeps files from an earlier run, such as missing.txt or
    // missing.rtf, from making a load succeed.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  std::string path(const char* name) const { return (m_dir / name).string(); }
  static std::string read(const std::string& file) {
    // Binary mode, so CR LF and NUL bytes compare exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  static void write(const std::string& file, std::string_view bytes) {
    // The size is passed explicitly, so NULs inside bytes are written too.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Types one character as a key press reaching the control's handlers.
  void type(wxChar c) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = c;
    key.m_uniChar = c;
    key.SetEventObject(&control());
    // Sent as a char event through the control's handlers, so it counts as user typing, which
    // setMaxLength limits, unlike appendText.
    control().ProcessWindowEvent(key);
  }
  fs::path m_dir;
};

TEST_F(EditingTest, UndoRedoAndClearUndo) {
  view().insertText("one");
  EXPECT_EQ(view().canUndo(), 1);
  // Each insertText is a separate undo step, so one undo takes back only the second.
  view().insertText(" two");
  view().undo();
  EXPECT_EQ(view().getText(), "one");
  view().redo();
  EXPECT_EQ(view().getText(), "one two");
  view().clearUndo();
  EXPECT_EQ(view().canUndo(), 0);
  view().undo();  // nothing to undo: nothing happens
  EXPECT_EQ(view().getText(), "one two");
}

TEST_F(EditingTest, SuspendAndResumeUndoAreFlags) {
  view().suspendUndo();
  view().suspendUndo();
  EXPECT_TRUE(control().SuppressingUndo());
  view().insertText("unrecorded");
  // Text inserted while undo is suspended leaves nothing to undo.
  EXPECT_EQ(view().canUndo(), 0);
  view().resumeUndo();
  EXPECT_FALSE(control().SuppressingUndo());  // one resume ends two suspends
  view().resumeUndo();
  view().insertText("!");
  EXPECT_EQ(view().canUndo(), 1);
}

TEST_F(EditingTest, UndoLimitKeepsTheNewestSteps) {
  for (const char* text : {"a", "b", "c", "d"}) view().insertText(text);
  // Lowering the limit to 2 keeps only the newest steps, c and d, so four undos stop at ab.
  view().setUndoLimit(2);
  for (int i = 0; i < 4; ++i) view().undo();
  EXPECT_EQ(view().getText(), "ab");
  view().redo();
  view().redo();
  // After c and d are redone, e and f push them out of the two-step history, so four undos stop at
  // abcd.
  view().insertText("e");
  view().insertText("f");
  for (int i = 0; i < 4; ++i) view().undo();
  EXPECT_EQ(view().getText(), "abcd");
  // A limit of 0 records nothing.
  view().setUndoLimit(0);
  view().insertText("g");
  EXPECT_EQ(view().canUndo(), 0);
}

TEST_F(EditingTest, FreezeIsAFlag) {
  view().freeze(1);
  view().freeze(1);
  EXPECT_TRUE(control().IsFrozen());
  view().freeze(0);
  EXPECT_FALSE(control().IsFrozen());  // drawn again after one Freeze(0)
  view().freeze(0);
  EXPECT_FALSE(control().IsFrozen());
  view().freeze(1);
  view().free();  // freeing a frozen view is fine
}

TEST_F(EditingTest, ModifiedFlag) {
  // setText counts as loading and leaves the text unmodified; an insert sets the flag.
  view().setText("loaded");
  EXPECT_EQ(view().isModified(), 0);
  view().insertText("x");
  EXPECT_EQ(view().isModified(), 1);
  view().setModified(0);
  EXPECT_EQ(view().isModified(), 0);
  view().setModified(1);
  EXPECT_EQ(view().isModified(), 1);
}

TEST_F(EditingTest, CutCopyPasteOnTheClipboard) {
  // Emptying the clipboard first means canPaste reflects only this test's copy.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  view().setText("copy this text");
  // Columns 6 to 10 are offsets 5 to 9, this.
  view().selectRange(0, 6, 0, 10);
  view().copy();
  EXPECT_EQ(view().canPaste(), 1);
  view().setCursor(1, 1);
  view().paste();
  EXPECT_EQ(view().getText(), "thiscopy this text");
  // On thiscopy this text, columns 15 to 19 select text.
  view().selectRange(0, 15, 0, 19);
  view().cut();
  EXPECT_EQ(view().getText(), "thiscopy this ");
  view().setCursor(1, 1);
  view().paste();
  EXPECT_EQ(view().getText(), "textthiscopy this ");
  // Read-only: cutting and pasting change nothing.
  view().setReadOnly(1);
  view().selectAll();
  view().cut();
  view().paste();
  EXPECT_EQ(view().getText(), "textthiscopy this ");
  // canPaste reports what the clipboard holds, even while the view is read-only.
  EXPECT_EQ(view().canPaste(), 1);
}

TEST_F(EditingTest, MaxLengthCutsTypedAndPastedInput) {
  view().setText("abc");
  view().setMaxLength(5);
  // Column 4 is the end of abc; of the four typed characters only d and e fit the 5-unit limit.
  view().setCursor(4, 1);
  for (wxChar c : {'d', 'e', 'f', 'g'}) type(c);
  EXPECT_EQ(view().getText(), "abcde");
  // Typing over a selection replaces it, within the limit.
  view().selectRange(0, 1, 0, 3);
  // Replacing ab with X frees a unit, leaving Xcde at 4.
  type('X');
  EXPECT_EQ(view().getText(), "Xcde");
  // Pasted text is cut to what fits.
  view().selectRange(0, 1, 0, 2);
  view().copy();
  view().setCursor(1, 1);
  view().selectRange(0, 1, 0, 1);
  {
    wxClipboardLocker lock;
    // wxClipboardLocker keeps the clipboard open only for this block, so it is closed again before
    // paste reads it; the 12345 placed here replaces what copy stored.
    wxTheClipboard->SetData(new wxTextDataObject("12345"));
  }
  view().paste();
  // Only one unit fits, so the paste inserts just 1 before X.
  EXPECT_EQ(view().getText(), "1Xcde");
  EXPECT_EQ(view().textLength(), 5);
  // The program's own insertions are not limited.
  view().appendText("more");
  EXPECT_EQ(view().getText(), "1Xcdemore");
  view().setMaxLength(-1);
  // -1 lifts the limit, so the typed ! makes 10.
  type('!');
  EXPECT_EQ(view().textLength(), 10);
}

TEST_F(EditingTest, HiddenSelectionIsKeptButNotShown) {
  view().setText("hide the selection");
  view().selectRange(0, 6, 0, 9);
  view().hideSelection(1);
  // The control shows no selection while the view keeps offsets 5 to 8 and reports them.
  EXPECT_FALSE(control().HasSelection());
  EXPECT_EQ(view().getSelectedText(), "the");
  EXPECT_EQ(view().selectionStart(), 5);
  view().hideSelection(0);
  EXPECT_TRUE(control().HasSelection());
  EXPECT_EQ(view().getSelectedText(), "the");
}

TEST_F(EditingTest, TextFilesAreUtf16LeWithCrLf) {
  view().setText("a\xC3\xA9\n\U0001F600\vb");
  // saveText writes no byte-order mark, each unit as two little-endian bytes, the paragraph break
  // as CR LF, and \v as a single unit.
  ASSERT_EQ(view().saveText(path("out.txt")), 1);
  const char expected[] = {'a', 0, '\xE9', 0, '\r', 0, '\n', 0, '\x3D', '\xD8', '\x00', '\xDE', '\x0B', 0, 'b', 0};
  EXPECT_EQ(read(path("out.txt")), std::string(expected, sizeof expected));

  // The 14-byte length keeps the embedded NULs; the input starts with a byte-order mark and holds
  // one CR LF and one bare CR, both loaded as \n.
  write(path("in.txt"), std::string("\xFF\xFE" "x\0\r\0\n\0y\0\r\0z\0", 14));
  ASSERT_EQ(view().loadText(path("in.txt"), false), 1);
  EXPECT_EQ(view().getText(), "x\ny\nz");
  // Loading without insert replaces the text and leaves no undo step.
  EXPECT_EQ(view().canUndo(), 0);
  view().setCursor(2, 2);
  view().loadText(path("in.txt"), true);
  EXPECT_EQ(view().getText(), "x\nyx\ny\nz\nz");
  EXPECT_EQ(view().loadText(path("missing.txt"), false), 0);
  // Saving into directories that do not exist returns 0.
  EXPECT_EQ(view().saveText((m_dir / "no" / "such" / "dir.txt").string()), 0);
}

TEST_F(EditingTest, RtfThroughTheControlKeepsTextAndStyles) {
  // The project's own RTF reader gives the reference text and structure for what the control
  // loads.
  auto fixture = rtf::readRtf(read(KORVANE_TEST_DATA_DIR "/fixture.rtf"));
  ASSERT_TRUE(fixture);
  ASSERT_EQ(view().loadRtf(KORVANE_TEST_DATA_DIR "/fixture.rtf", false), 1);
  EXPECT_EQ(view().getText(), fixture->plainText());
  EXPECT_EQ(view().canUndo(), 0);
  std::string rtf = view().getRtf();
  // getRtf produces ASCII only, every byte below 0x80.
  for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  rtf::Document first = view().document();
  // Everything the control holds of the fixture: styles, colours, link, bullet, alignment.
  EXPECT_EQ(first.paragraphs.size(), fixture->paragraphs.size());
  // Indices follow the fixture's paragraphs: 0 bold and centred, 4 a bullet, 6 a link.
  EXPECT_TRUE(first.paragraphs[0].runs[0].format.bold);
  EXPECT_EQ(first.paragraphs[0].format.align, rtf::Align::Centre);
  EXPECT_TRUE(first.paragraphs[4].format.bullet);
  EXPECT_EQ(first.linkTarget(first.paragraphs[6].runs[0].format), "https://example.org/a");
  EXPECT_EQ(styleAt(0).GetFontWeight(), wxFONTWEIGHT_BOLD);

  ASSERT_EQ(view().saveRtf(path("saved.rtf")), 1);
  // saveRtf writes exactly the bytes getRtf returns, and reloading that file gives the same
  // document and the same RTF again.
  EXPECT_EQ(read(path("saved.rtf")), rtf);
  view().clear();
  ASSERT_EQ(view().loadRtf(path("saved.rtf"), false), 1);
  EXPECT_EQ(rtf::dump(view().document()), rtf::dump(first));
  EXPECT_EQ(view().getRtf(), rtf);

  // Into the selection: the document's text replaces the selected text.
  view().setText("[x]");
  // Columns 2 to 3 select the x between the brackets; loading with insert puts word there in
  // italics, so offset 2, the o, is italic.
  view().selectRange(0, 2, 0, 3);
  write(path("word.rtf"), "{\\rtf1 {\\i word}}");
  view().loadRtf(path("word.rtf"), true);
  EXPECT_EQ(view().getText(), "[word]");
  EXPECT_EQ(styleAt(2).GetFontStyle(), wxFONTSTYLE_ITALIC);
}

TEST_F(EditingTest, NonRtfAndHostileFilesThroughLoadRtf) {
  view().setText("kept");
  write(path("plain.rtf"), "not rtf at all");
  // A file that is not RTF returns 0 and, like a missing one, leaves kept in place.
  EXPECT_EQ(view().loadRtf(path("plain.rtf"), false), 0);
  EXPECT_EQ(view().loadRtf(path("missing.rtf"), false), 0);
  EXPECT_EQ(view().getText(), "kept");
  for (const auto& c : rtf::test::hostileCases()) {
    // Only the small hostile cases run here; each must load, match the reader's plain text and
    // yield no more units than its input had bytes.
    if (!c.small) continue;
    SCOPED_TRACE(c.name);
    write(path("hostile.rtf"), c.rtf);
    EXPECT_EQ(view().loadRtf(path("hostile.rtf"), false), 1);
    EXPECT_EQ(view().getText(), rtf::readRtf(c.rtf)->plainText());
    EXPECT_LE(static_cast<std::size_t>(view().textLength()), c.rtf.size());
  }
}

TEST_F(EditingTest, ScrollingAndVisibleLines) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  // 100 numbered lines and end make 101 display lines, far more than fit in the view.
  view().setText(text + "end");
  // pump lets the control process pending events before what is visible is read.
  pump();
  EXPECT_EQ(view().firstVisibleLine(), 0);
  EXPECT_EQ(view().firstVisibleChar(), 0);
  EXPECT_EQ(view().firstVisibleLineText(), "line 0");
  int last = view().lastVisibleLine();
  EXPECT_GT(last, 3);
  EXPECT_LT(last, 30);
  EXPECT_EQ(view().lastVisibleLineText(), "line " + std::to_string(last));
  // The first and last visible lines count from 0 but lineStart counts from 1, so last + 2 is the
  // line after the last visible one, where the visible text ends.
  EXPECT_EQ(view().visibleTextEnd(), view().lineStart(last + 2));

  view().scrollLines(10);
  pump();
  EXPECT_EQ(view().firstVisibleLine(), 10);
  EXPECT_EQ(view().firstVisibleLineText(), "line 10");
  // A vertical scroll moves scrollY while scrollX stays at 0.
  EXPECT_GT(view().scrollY(), 0);
  EXPECT_EQ(view().scrollX(), 0);
  view().scrollLines(-100);  // clamps at the top
  EXPECT_EQ(view().firstVisibleLine(), 0);
  view().setScrollPosition(0, 1000000);  // clamps at the bottom
  EXPECT_GT(view().firstVisibleLine(), 70);
  // At the bottom the visible text reaches the text's end.
  EXPECT_EQ(view().visibleTextEnd(), view().textLength());
  view().setScrollPosition(0, 0);
  EXPECT_EQ(view().scrollY(), 0);
}

} // namespace
} // namespace korvane::ui::test
