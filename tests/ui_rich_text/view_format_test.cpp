// Rich text view: character and paragraph formats, as GetStyle sees them and as the view reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <wx/settings.h>

#include "platform/link_opener.h"
#include "view_fixture.h"

namespace korvane::ui::test {
namespace {

using FormatTest = ViewTest;

// Judging by the positions checked, selectRange takes a zero-based line and one-based start and
// end columns with the end left out, so (0, 1, 0, 4) covers control positions 0 to 2, "abc". Each
// setter returns 1 when it changed the selection.
TEST_F(FormatTest, FontNameAndSizeOfTheSelection) {
  view().setText("abc def");
  EXPECT_EQ(view().getFontName(), "Arial");
  EXPECT_EQ(view().getFontSize(), 10);
  view().selectRange(0, 1, 0, 4);
  EXPECT_EQ(view().setFontName("Courier New"), 1);
  EXPECT_EQ(view().setFontSize(20), 1);
  EXPECT_EQ(styleAt(1).GetFontFaceName(), "Courier New");
  EXPECT_EQ(styleAt(1).GetFontSize(), 20);
  // Position 5 is the "e" of "def", outside the selection, so it keeps the face the text was
  // loaded with.
  EXPECT_EQ(styleAt(5).GetFontFaceName(), "Arial");
  EXPECT_EQ(view().getFontName(), "Courier New");
  EXPECT_EQ(view().getFontSize(), 20);
  // Zero, a negative size and 1639 are each rejected with 0 and leave position 1 at 20 points. The
  // grow ladder below stops at 1638.
  for (int bad : {0, -3, 1639}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(view().setFontSize(bad), 0);
    EXPECT_EQ(styleAt(1).GetFontSize(), 20);
  }
  // An empty face name is rejected with 0 as well.
  EXPECT_EQ(view().setFontName(""), 0);
  // A mixed selection has no one face: the default format's is reported.
  view().selectAll();
  EXPECT_EQ(view().getFontName(), "Arial");
}

// Every round selects the same span and sets the whole bit set at once, so each bit must appear on
// the character exactly when it is in bits and be absent when it is not.
TEST_F(FormatTest, FontStyleBitsSetExactlyWhatTheyName) {
  view().setText("styled text");
  const int kAll = RichTextView::kStyleBold | RichTextView::kStyleItalic | RichTextView::kStyleUnderline |
                   RichTextView::kStyleStrikeout;
  // The list ends with 0 right after kAll, which shows setFontStyle clears bits that were set
  // rather than only adding new ones.
  for (int bits : {0, RichTextView::kStyleBold, RichTextView::kStyleItalic | RichTextView::kStyleUnderline,
                   RichTextView::kStyleStrikeout, kAll, 0}) {
    SCOPED_TRACE(bits);
    view().selectRange(0, 1, 0, 7);
    view().setFontStyle(bits);
    EXPECT_EQ(view().getFontStyle(), bits);
    // Position 2 lies inside the span, which covers positions 0 to 5, "styled".
    wxRichTextAttr s = styleAt(2);
    EXPECT_EQ(s.GetFontWeight() == wxFONTWEIGHT_BOLD, (bits & RichTextView::kStyleBold) != 0);
    EXPECT_EQ(s.GetFontStyle() == wxFONTSTYLE_ITALIC, (bits & RichTextView::kStyleItalic) != 0);
    EXPECT_EQ(s.GetUnderlineType() == wxTEXT_ATTR_UNDERLINE_SOLID, (bits & RichTextView::kStyleUnderline) != 0);
    EXPECT_EQ((s.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH) != 0, (bits & RichTextView::kStyleStrikeout) != 0);
    EXPECT_EQ(styleAt(8).GetFontWeight(), wxFONTWEIGHT_NORMAL);  // outside the selection
  }
}

// The cases fit one reading: add the step, then move to the next ladder size in the step's
// direction. Up to 12 the ladder goes by one, then by two up to 28, then 36, 48 and 72, then by
// ten, capped at 1638 and floored at 1. For example 12 + 1 = 13 becomes 14, 80 + 1 = 81 becomes
// 90, 2000 - 1 = 1999 becomes 1630, and 1 - 5 stays 1.
TEST_F(FormatTest, GrowFontLadder) {
  struct Case {
    int points, step, result;
  } cases[] = {
      {10, 1, 11}, {11, 1, 12}, {12, 1, 14}, {13, -1, 12}, {27, 1, 28},  {28, 1, 36},   {36, -1, 28},
      {36, 1, 48}, {48, 1, 72}, {72, 1, 80}, {80, 1, 90},  {85, -1, 80}, {80, -1, 72},  {1, -5, 1},
      {12, -1, 11}, {10, 5, 16}, {1638, 10, 1638}, {1635, 1, 1638}, {5, 0, 5}, {2000, -1, 1630},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " by " + std::to_string(c.step));
    EXPECT_EQ(grownFontSize(c.points, c.step), c.result);
  }
  // Each part of the selection grows from its own size.
  view().setText("{\\rtf1\\fs20 aa{\\fs40 bb}}");
  view().selectAll();
  view().growFont(1);
  EXPECT_EQ(styleAt(0).GetFontSize(), 11);
  EXPECT_EQ(styleAt(2).GetFontSize(), 22);
}

TEST_F(FormatTest, ColoursAreBgrAndBackgroundMinusOneIsTheGadgets) {
  view().setText("colour me");
  // Colours are packed as 0x00BBGGRR, so 0x00102030 reads as red 0x30, green 0x20 and blue 0x10.
  view().setBackColor(0x00102030);
  EXPECT_EQ(control().GetBackgroundColour(), wxColour(0x30, 0x20, 0x10));
  view().selectRange(0, 1, 0, 7);
  // A background of -1 makes the characters take the control's background, which was set to
  // 0x00102030 just before.
  view().setTextColor(0x000000FF, -1);
  EXPECT_EQ(styleAt(0).GetTextColour(), wxColour(255, 0, 0));
  EXPECT_EQ(styleAt(0).GetBackgroundColour(), wxColour(0x30, 0x20, 0x10));
  view().setTextColor(0x00FF0000, 0x0000FF00);
  EXPECT_EQ(styleAt(0).GetTextColour(), wxColour(0, 0, 255));
  EXPECT_EQ(styleAt(0).GetBackgroundColour(), wxColour(0, 255, 0));
  view().setTextBackColor(0x00ABCDEF);
  EXPECT_EQ(styleAt(0).GetBackgroundColour(), wxColour(0xEF, 0xCD, 0xAB));
  // The background attribute is removed entirely rather than set to a colour, and the text colour
  // is left as it was.
  view().setAutoBackColor();
  EXPECT_FALSE(styleAt(0).HasBackgroundColour());
  EXPECT_EQ(styleAt(0).GetTextColour(), wxColour(0, 0, 255));
  // Default format: black text, automatic background (the system window colour).
  EXPECT_EQ(view().getTextColor(), 0u);
  // Both getters return the BGR packing, so the expected value is the system colour converted by
  // colourToBgr.
  EXPECT_EQ(view().getTextBackColor(), colourToBgr(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
}

TEST_F(FormatTest, EffectsCapsScriptsWaveUnderlineAndLinks) {
  // In the plain text the "2" of H2O sits at position 1 and the "2" after x at position 5. With
  // one-based columns, (0, 2, 0, 3) selects the first and (0, 6, 0, 7) the second.
  view().setText("{\\rtf1 H{\\sub 2}O x{\\super 2} plain}");
  view().selectRange(0, 2, 0, 3);
  EXPECT_EQ(view().isSubOrSuperscriptA(), 1);
  // The A query, the B query and the B reapply each report 1 on the subscript, and after the
  // reapply the character must still carry the subscript effect.
  EXPECT_EQ(view().reapplySubOrSuperscriptB(), 1);
  EXPECT_EQ(view().isSubOrSuperscriptB(), 1);
  EXPECT_TRUE(styleAt(1).GetTextEffects() & wxTEXT_ATTR_EFFECT_SUBSCRIPT);
  view().selectRange(0, 6, 0, 7);
  EXPECT_EQ(view().isSubOrSuperscriptA(), 1);
  // Columns 8 to 13 are "plain", positions 7 to 11, which has no script. The caps, underline and
  // link steps below all act on this selection.
  view().selectRange(0, 8, 0, 13);
  EXPECT_EQ(view().isSubOrSuperscriptA(), 0);

  // The two caps flags are read separately. Setting all caps leaves small caps off, and clearing
  // all caps after setting small caps keeps small caps.
  view().setAllCaps(1);
  EXPECT_EQ(view().isAllCaps(), 1);
  EXPECT_EQ(view().isSmallCaps(), 0);
  view().setSmallCaps(1);
  view().setAllCaps(0);
  EXPECT_EQ(view().isAllCaps(), 0);
  EXPECT_EQ(view().isSmallCaps(), 1);

  // The wave underline is stored as wx's special underline type, and getFontStyle still counts it
  // as underlined.
  view().setWaveUnderline();
  EXPECT_EQ(styleAt(8).GetUnderlineType(), wxTEXT_ATTR_UNDERLINE_SPECIAL);
  EXPECT_EQ(view().getFontStyle() & RichTextView::kStyleUnderline, RichTextView::kStyleUnderline);
  view().clearWaveUnderline();
  EXPECT_EQ(styleAt(8).GetUnderlineType(), wxTEXT_ATTR_UNDERLINE_NONE);

  EXPECT_EQ(view().isLink(), 0);
  // The selected text "plain" becomes its own link target, as position 9 shows.
  EXPECT_EQ(view().setLink(1), 1);
  EXPECT_EQ(view().isLink(), 1);
  EXPECT_EQ(styleAt(9).GetURL(), "plain");
  view().setLink(0);
  EXPECT_EQ(view().isLink(), 0);
  view().selectNone();
  EXPECT_EQ(view().setLink(1), 0);  // a link needs selected text
}

// The numbers differ between the two calls. Setting 1 reads back as 3 (centred) and 2 reads back
// as 2 (right). Both 0 and the unknown 7 read back as 1 (left). Justified is reached here only
// through RTF and reads back as 4.
TEST_F(FormatTest, AlignmentNumbersDifferForSetAndGet) {
  view().setText("one\ntwo\n{three}");
  struct Case {
    int set, get;
  } cases[] = {{1, 3}, {2, 2}, {0, 1}, {7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    view().setCursor(2, 2);
    view().setAlignment(c.set);
    EXPECT_EQ(view().getAlignment(), c.get);
    EXPECT_EQ(view().isCentered(), c.get == 3);
    EXPECT_EQ(view().isRightAligned(), c.get == 2);
    EXPECT_EQ(view().isLeftAligned(), c.get == 1);
    view().setCursor(1, 1);
    // Each round sets the third paragraph and then checks the second, which must still report
    // left.
    EXPECT_EQ(view().getAlignment(), 1);  // other paragraphs keep theirs
  }
  // \qj is RTF's justified paragraph alignment.
  view().setText("{\\rtf1\\qj justified}");
  EXPECT_EQ(view().isJustified(), 1);
  EXPECT_EQ(view().getAlignment(), 4);
}

TEST_F(FormatTest, LineSpacingRulesAndLimits) {
  view().setText("spaced\ntext");
  EXPECT_DOUBLE_EQ(view().getLineSpacing(), 1.0);
  for (double lines : {1.5, 2.0, 3.3, 1.0}) {
    SCOPED_TRACE(lines);
    view().setLineSpacing(lines);
    EXPECT_DOUBLE_EQ(view().getLineSpacing(), lines);
  }
  view().setLineSpacing(2.0);
  for (double bad : {0.5, 0.0, -1.0, 1638.4, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    view().setLineSpacing(bad);
    EXPECT_DOUBLE_EQ(view().getLineSpacing(), 2.0);
  }
  view().setLineSpacing(1638.3);
  EXPECT_DOUBLE_EQ(view().getLineSpacing(), 1638.3);
  // Spacing was set only on the first paragraph, where the cursor stayed after setText, so the
  // untouched second paragraph still reports single spacing.
  view().setCursor(1, 2);
  EXPECT_DOUBLE_EQ(view().getLineSpacing(), 1.0);
}

TEST_F(FormatTest, IndentOutdentAndBullets) {
  view().setText("first\nsecond");
  view().selectAll();
  // Each unit of the argument reads back as 10 in wx's left indent, which is kept in tenths of a
  // millimetre: 5 becomes 50 and outdenting 2.5 leaves 25.
  view().indent(5);
  EXPECT_EQ(styleAt(0).GetLeftIndent(), 50);
  EXPECT_EQ(styleAt(7).GetLeftIndent(), 50);
  view().outdent(2.5);
  EXPECT_EQ(styleAt(7).GetLeftIndent(), 25);
  view().outdent(10);  // stops at 0
  EXPECT_EQ(styleAt(0).GetLeftIndent(), 0);
  // NaN is rejected with 0.
  EXPECT_EQ(view().indent(std::numeric_limits<double>::quiet_NaN()), 0);

  view().setCursor(1, 2);
  view().toggleBullets();
  EXPECT_EQ(styleAt(7).GetBulletStyle(), wxTEXT_ATTR_BULLET_STYLE_STANDARD);
  EXPECT_EQ(styleAt(0).GetBulletStyle(), wxTEXT_ATTR_BULLET_STYLE_NONE);
  EXPECT_TRUE(view().document().paragraphs[1].format.bullet);
  view().toggleBullets();
  EXPECT_EQ(styleAt(7).GetBulletStyle(), wxTEXT_ATTR_BULLET_STYLE_NONE);
}

TEST_F(FormatTest, ZoomAndMargins) {
  EXPECT_EQ(view().getZoom(), 100);
  // The zoom percentage becomes the control's scale factor, so 150 gives 1.5. The accepted range
  // is 2 to 6399, and the values outside it are rejected with 0.
  EXPECT_EQ(view().setZoom(150), 1);
  EXPECT_EQ(view().getZoom(), 150);
  EXPECT_DOUBLE_EQ(control().GetScale(), 1.5);
  for (int bad : {1, 0, -100, 6400}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(view().setZoom(bad), 0);
    EXPECT_EQ(view().getZoom(), 150);
  }
  EXPECT_EQ(view().setZoom(2), 1);
  EXPECT_EQ(view().setZoom(6399), 1);
  view().setZoom(100);

  std::string text;
  // Twelve copies of "margin " make 84 characters, enough to wrap once the right margin narrows
  // the text.
  for (int i = 0; i < 12; ++i) text += "margin ";
  view().setText(text);
  wxRect before, after;
  view().setLeftMargin(11);  // the argument minus 1
  control().GetCaretPositionForIndex(0, before);
  view().setLeftMargin(41);
  control().GetCaretPositionForIndex(0, after);
  // Left margins 11 and 41 differ by 30, and the first character's caret moves by exactly that
  // many pixels.
  EXPECT_EQ(after.x - before.x, 30);
  int lines = view().lineCount();
  // A right margin of 200 in the 400-pixel view leaves less room per line, so the same text needs
  // more lines.
  view().setRightMargin(200);
  EXPECT_GT(view().lineCount(), lines);
}

} // namespace
} // namespace korvane::ui::test

namespace korvane::ui::test {
namespace {

// SetUp reads detectLinks() when it builds the view, so this fixture gets a view that detects
// links.
class LinkDetectionTest : public ViewTest {
  bool detectLinks() const override { return true; }
};

TEST_F(LinkDetectionTest, WebAddressesGetTheLinkAttribute) {
  // The text mixes web addresses with trailing punctuation and brackets, a non-web scheme, a
  // scheme glued to a word, and a bare scheme at the very end.
  const std::string text = "see http://a.example/x?q=1, (https://b.example) and www.c.example. not ftp://d xhttp://e http://";
  view().setText(text);
  // urlAt looks up the link at the first byte offset of part. That offset equals a control
  // position only because the text is ASCII.
  auto urlAt = [&](std::string_view part) { return styleAt(static_cast<long>(text.find(part))).GetURL().utf8_string(); };
  EXPECT_EQ(urlAt("http://a"), "http://a.example/x?q=1");
  // The "1" before the comma is still in the link, but the comma itself (next case) is not, so
  // trailing punctuation is cut off.
  EXPECT_EQ(urlAt("1,"), "http://a.example/x?q=1");
  EXPECT_EQ(urlAt(", ("), "");
  EXPECT_EQ(urlAt("https://b"), "https://b.example");
  // A www address keeps its own text as the link target, with no scheme added, and is drawn in
  // blue.
  EXPECT_EQ(urlAt("www.c"), "www.c.example");
  EXPECT_EQ(urlAt("ftp://"), "");
  EXPECT_EQ(urlAt("xhttp"), "");
  EXPECT_EQ(styleAt(static_cast<long>(text.size()) - 2).GetURL(), "");  // a scheme alone is no address
  EXPECT_EQ(styleAt(static_cast<long>(text.find("www.c"))).GetTextColour(), wxColour(0, 0, 255));
  // Typed text is looked at too.
  view().selectAll();
  view().selectNone();  // the caret at the end
  view().insertText(" www.typed.example");
  EXPECT_EQ(styleAt(static_cast<long>(text.size()) + 3).GetURL(), "www.typed.example");
  EXPECT_EQ(view().redraw(), 1);
}

} // namespace
} // namespace korvane::ui::test

namespace korvane::ui::test {
namespace {

TEST_F(LinkDetectionTest, WithoutAHandlerLinksGoToThePlatformOpener) {
  std::vector<std::vector<std::string>> started;
  platform::setLinkSpawner([&started](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  for (const char* target : {"https://x.example/", "www.y.example", "file:///etc/passwd"}) {
    wxTextUrlEvent event(control().GetId(), wxMouseEvent(wxEVT_LEFT_UP), 0, 1);
    event.SetString(target);
    event.SetEventObject(&control());
    control().ProcessWindowEvent(event);
  }
  // The empty spawner is put back so later tests do not keep a pointer into this test's vector.
  platform::setLinkSpawner({});
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].back(), "https://x.example/");
  EXPECT_EQ(started[1].back(), "http://www.y.example");
}

} // namespace
} // namespace korvane::ui::test
