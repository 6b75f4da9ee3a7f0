// Conversion between the rich text document model and wxRichTextCtrl's buffer.
#include <algorithm>
#include <cmath>

#include <wx/richtext/richtextctrl.h>

#include "rich_text/rich_text_view.h"
#include "rich_text/rich_text_view_internal.h"

namespace korvane::ui {
namespace {

using rtf::Align;
using rtf::CharFormat;
using rtf::ParaFormat;
using rtf::Script;
using rtf::Underline;

// 1440 twips per inch divided by 254 tenths of a millimetre per inch; twipsToTenthMm and
// tenthMmToTwips divide or multiply by it.
constexpr double kTwipsPerTenthMm = 5.669291338582678;
// Distance from a bullet to its paragraph's text, tenths of a millimetre.
constexpr int kBulletSubIndent = 60;
// The effects characterAttr always marks as specified, so an effect that is off clears one
// inherited from the paragraph or basic style instead of being ignored.
constexpr int kCharEffects = wxTEXT_ATTR_EFFECT_STRIKETHROUGH | wxTEXT_ATTR_EFFECT_CAPITALS |
                             wxTEXT_ATTR_EFFECT_SMALL_CAPITALS | wxTEXT_ATTR_EFFECT_SUBSCRIPT |
                             wxTEXT_ATTR_EFFECT_SUPERSCRIPT;

wxColour toWx(const rtf::Colour& c) { return wxColour(c.red, c.green, c.blue); }
// Only the red, green and blue channels are carried over; alpha is dropped.
rtf::Colour fromWx(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

// The model's line-break marker becomes wx's in-paragraph line break character, so a break stays
// inside one paragraph instead of splitting it; controlToDocument swaps it back.
wxString modelText(std::string_view utf8) {
  wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
  text.Replace(wxString(rtf::kLineBreak), wxString(wxRichTextLineBreakChar));
  return text;
}

} // namespace

// Both conversions round to nearest, so a round trip can drift: 100 twips gives 17.64, rounded to
// 18 tenths, and 18 tenths gives 102.05, rounded to 102 twips.
int twipsToTenthMm(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerTenthMm)); }
int tenthMmToTwips(int tenths) { return static_cast<int>(std::lround(tenths * kTwipsPerTenthMm)); }

// Font and link are looked up through the document's tables; an empty font name or link target
// leaves that attribute unset, so the buffer's basic style supplies it.
wxRichTextAttr characterAttr(const rtf::Document& doc, const CharFormat& f) {
  wxRichTextAttr a;
  if (const auto& font = doc.fontName(f); !font.empty()) a.SetFontFaceName(wxString::FromUTF8(font));
  // Half points are rounded up to whole points, so 21 becomes 11 and 24 becomes 12; zero or
  // negative values still give at least 1 point.
  a.SetFontPointSize(std::max(1, (f.halfPoints + 1) / 2));
  a.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  a.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  switch (f.underline) {
  case Underline::None: a.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_NONE); break;
  case Underline::Single: a.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SOLID); break;
  // A wave underline is wx's special underline in kWaveUnderlineColour; characterFormat maps the
  // special type back to Wave.
  case Underline::Wave: a.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SPECIAL, kWaveUnderlineColour); break;
  }
  int effects = 0;
  if (f.strike) effects |= wxTEXT_ATTR_EFFECT_STRIKETHROUGH;
  if (f.allCaps) effects |= wxTEXT_ATTR_EFFECT_CAPITALS;
  if (f.smallCaps) effects |= wxTEXT_ATTR_EFFECT_SMALL_CAPITALS;
  if (f.script == Script::Sub) effects |= wxTEXT_ATTR_EFFECT_SUBSCRIPT;
  if (f.script == Script::Super) effects |= wxTEXT_ATTR_EFFECT_SUPERSCRIPT;
  a.SetTextEffects(effects);
  // Marks every effect in kCharEffects as specified, so a clear bit switches that effect off.
  a.SetTextEffectFlags(kCharEffects);
  if (f.colour) a.SetTextColour(toWx(*f.colour));
  if (f.background) a.SetBackgroundColour(toWx(*f.background));
  if (const auto& link = doc.linkTarget(f); !link.empty()) a.SetURL(wxString::FromUTF8(link));
  return a;
}

wxRichTextAttr paragraphAttr(const ParaFormat& p) {
  wxRichTextAttr a;
  switch (p.align) {
  case Align::Left: a.SetAlignment(wxTEXT_ALIGNMENT_LEFT); break;
  case Align::Centre: a.SetAlignment(wxTEXT_ALIGNMENT_CENTRE); break;
  case Align::Right: a.SetAlignment(wxTEXT_ALIGNMENT_RIGHT); break;
  case Align::Justify: a.SetAlignment(wxTEXT_ALIGNMENT_JUSTIFIED); break;
  }
  // A negative model indent is raised to 0; a bulleted paragraph gets a 60-tenth sub-indent so its
  // text starts clear of the bullet.
  a.SetLeftIndent(std::max(0, twipsToTenthMm(p.leftIndent)), p.bullet ? kBulletSubIndent : 0);
  // wx keeps tenths of a line; exact and at-least spacing are taken as lines of 240 twips.
  int tenths = p.lineSpacing == 0 ? wxTEXT_ATTR_LINE_SPACING_NORMAL
                                  : std::max(1, static_cast<int>(std::lround(std::abs(p.lineSpacing) / 24.0)));
  // For example, 360 or -360 twips gives 15 tenths, a line and a half; 5 twips rounds to 0 and is
  // raised to 1, while 0 keeps wx's normal spacing.
  a.SetLineSpacing(tenths);
  // paragraphFormat reads back only whether the bullet style is something other than NONE, so the
  // name is not stored in the model.
  if (p.bullet) {
    a.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_STANDARD);
    a.SetBulletName(wxT("standard/circle"));
  } else {
    a.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_NONE);
  }
  return a;
}

// Face and size fall back to the basic style when the attribute lacks them; every other field is
// taken only from `a` and otherwise keeps CharFormat's default.
CharFormat characterFormat(const wxRichTextAttr& a, const wxRichTextAttr& basic, rtf::Document& doc) {
  CharFormat f;
  wxString face = a.HasFontFaceName() ? a.GetFontFaceName() : basic.GetFontFaceName();
  f.font = doc.fonts.add(face.utf8_string());
  int points = a.HasFontPointSize() ? a.GetFontSize() : basic.GetFontSize();
  // 12 points becomes 24 half points, clamped to the model's limits; an unknown or zero size keeps
  // the default halfPoints.
  if (points > 0) f.halfPoints = std::clamp(points * 2, rtf::kMinHalfPoints, rtf::kMaxHalfPoints);
  // Any weight from semibold up counts as bold, since the model has only bold or not.
  f.bold = a.HasFontWeight() && a.GetFontWeight() >= wxFONTWEIGHT_SEMIBOLD;
  f.italic = a.HasFontItalic() && a.GetFontStyle() != wxFONTSTYLE_NORMAL;
  if (a.HasFontUnderlined()) {
    auto type = a.GetUnderlineType();
    if (type == wxTEXT_ATTR_UNDERLINE_SPECIAL) f.underline = Underline::Wave;
    else if (type != wxTEXT_ATTR_UNDERLINE_NONE) f.underline = Underline::Single;
  }
  if (a.HasTextEffects()) {
    // Only effects that are both set and flagged count; when subscript and superscript are both
    // present, subscript wins.
    int e = a.GetTextEffects() & a.GetTextEffectFlags();
    f.strike = e & wxTEXT_ATTR_EFFECT_STRIKETHROUGH;
    f.allCaps = e & wxTEXT_ATTR_EFFECT_CAPITALS;
    f.smallCaps = e & wxTEXT_ATTR_EFFECT_SMALL_CAPITALS;
    if (e & wxTEXT_ATTR_EFFECT_SUBSCRIPT) f.script = Script::Sub;
    else if (e & wxTEXT_ATTR_EFFECT_SUPERSCRIPT) f.script = Script::Super;
  }
  // Invalid colours are skipped, leaving the run without a colour.
  if (a.HasTextColour() && a.GetTextColour().IsOk()) f.colour = fromWx(a.GetTextColour());
  if (a.HasBackgroundColour() && a.GetBackgroundColour().IsOk()) f.background = fromWx(a.GetBackgroundColour());
  if (a.HasURL()) f.link = doc.links.add(a.GetURL().utf8_string());
  return f;
}

// Inverse of paragraphAttr: 15 tenths of a line become 360 twips with lineMultiple set, and any
// alignment wx reports that is not centre, right or justified becomes Left.
ParaFormat paragraphFormat(const wxRichTextAttr& a) {
  ParaFormat p;
  if (a.HasAlignment()) {
    switch (a.GetAlignment()) {
    case wxTEXT_ALIGNMENT_CENTRE: p.align = Align::Centre; break;
    case wxTEXT_ALIGNMENT_RIGHT: p.align = Align::Right; break;
    case wxTEXT_ALIGNMENT_JUSTIFIED: p.align = Align::Justify; break;
    default: p.align = Align::Left; break;
    }
  }
  // Only the left indent is kept; the bullet sub-indent is rebuilt from the bullet flag on the way
  // back.
  if (a.HasLeftIndent()) p.leftIndent = tenthMmToTwips(a.GetLeftIndent());
  if (a.HasLineSpacing() && a.GetLineSpacing() > 0 && a.GetLineSpacing() != wxTEXT_ATTR_LINE_SPACING_NORMAL) {
    p.lineSpacing = a.GetLineSpacing() * 24;
    p.lineMultiple = true;
  }
  p.bullet = a.HasBulletStyle() && a.GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE;
  return p;
}

namespace {

// Each model run becomes its own plain-text object carrying its character attributes; a paragraph
// with no runs still gets one empty text child.
wxRichTextParagraph* buildParagraph(const rtf::Document& doc, const rtf::Paragraph& para, wxRichTextObject* parent) {
  wxRichTextAttr paraAttr = paragraphAttr(para.format);
  auto* p = new wxRichTextParagraph(parent, &paraAttr);
  if (para.runs.empty()) {
    p->AppendChild(new wxRichTextPlainText(wxEmptyString, p));
    return p;
  }
  for (const auto& run : para.runs) {
    wxRichTextAttr charAttr = characterAttr(doc, run.format);
    p->AppendChild(new wxRichTextPlainText(modelText(run.text), p, &charAttr));
  }
  return p;
}

} // namespace

// Without intoSelection the whole buffer is replaced and the caret goes to the start; with it, the
// document is inserted at the caret or over the selection as one undoable step.
void documentToControl(const rtf::Document& doc, wxRichTextCtrl& control, bool intoSelection) {
  wxRichTextBuffer& buffer = control.GetBuffer();
  if (!intoSelection) {
    buffer.Clear();
    for (const auto& para : doc.paragraphs) buffer.AppendChild(buildParagraph(doc, para, &buffer));
    // Positions must be recomputed for the new objects before the layout is invalidated and
    // rebuilt.
    buffer.UpdateRanges();
    buffer.Invalidate(wxRICHTEXT_ALL);
    control.SetSelection(0, 0);
    control.SetInsertionPoint(0);
    control.LayoutContent();
    control.Refresh(false);
    return;
  }
  // With a selection, the insertion point is its start after the selected text is deleted.
  long at = control.GetInsertionPoint();
  if (control.HasSelection()) {
    at = control.GetSelectionRange().GetStart();
    control.DeleteSelection();
  }
  wxRichTextParagraphLayoutBox fragment;
  // Empties the fragment so it holds only the paragraphs built from the document.
  fragment.DeleteChildren();
  for (const auto& para : doc.paragraphs) fragment.AppendChild(buildParagraph(doc, para, &fragment));
  // The last paragraph joins the text after the insertion point, as a plain insertion would.
  fragment.SetPartialParagraph(true);
  fragment.UpdateRanges();
  // Inserted with undo, so the whole document insertion can be undone in one step.
  buffer.InsertParagraphsWithUndo(at, fragment, &control, 0);
  // The caret advances by the plain text's length in wx characters, not UTF-8 bytes: "é" is 2
  // bytes but 1 position.
  long length = static_cast<long>(doc.plainText().size() ? wxString::FromUTF8(doc.plainText()).length() : 0);
  control.SetInsertionPoint(at + length);
  control.LayoutContent();
  control.Refresh(false);
}

// A fresh Document is written into through paragraphs[0], so the first control paragraph sets that
// paragraph's format and each later one opens a new paragraph with newParagraph.
rtf::Document controlToDocument(const wxRichTextCtrl& control) {
  const wxRichTextBuffer& buffer = control.GetBuffer();
  const wxRichTextAttr& basic = buffer.GetBasicStyle();
  rtf::Document doc;
  bool first = true;
  for (auto node = buffer.GetChildren().GetFirst(); node; node = node->GetNext()) {
    auto* para = wxDynamicCast(node->GetData(), wxRichTextParagraph);
    // Top-level objects that are not paragraphs are skipped.
    if (!para) continue;
    ParaFormat format = paragraphFormat(para->GetAttributes());
    if (first)
      doc.paragraphs[0].format = format;
    else
      doc.newParagraph(format);
    first = false;
    for (auto child = para->GetChildren().GetFirst(); child; child = child->GetNext()) {
      auto* text = wxDynamicCast(child->GetData(), wxRichTextPlainText);
      // Non-text children and empty text objects add no run.
      if (!text || text->GetText().empty()) continue;
      // The run's attributes are laid over its paragraph's, so character attributes set on the
      // paragraph reach every run that does not override them.
      wxRichTextAttr combined = para->GetAttributes();
      combined.Apply(text->GetAttributes());
      wxString content = text->GetText();
      content.Replace(wxString(wxRichTextLineBreakChar), wxString(rtf::kLineBreak));
      doc.append(content.utf8_string(), characterFormat(combined, basic, doc));
    }
  }
  return doc;
}

} // namespace korvane::ui
