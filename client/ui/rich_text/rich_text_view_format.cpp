// RichTextView: character and paragraph formats, colours, zoom and margins.
#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>

#include "rich_text/rich_text_view.h"
#include "rich_text/rich_text_view_internal.h"

namespace korvane::ui {
namespace {

constexpr int kMinPoints = 1;
// 1638 points is 32760 twips, the largest whole point size under the limit.
constexpr int kMaxPoints = 1638;  // rich-edit limit: 32767 twips
// Zoom ratios the rich-edit control takes: strictly between 1/64 and 64.
constexpr int kMinZoom = 2;
// As percentages, 1/64 is 1.5625 and 64 is 6400, so 2 and 6399 are the nearest whole values
// inside.
constexpr int kMaxZoom = 6399;
// Line spacing is stored as lines x 20 in 16 bits.
constexpr double kMaxLineSpacing = 32767.0 / 20.0;
// 22 inches in tenths of a millimetre, as the RTF reader's indent limit.
constexpr int kMaxIndentTenths = 5588;
// The right indent setWordWrap gives every paragraph when wrapping is off.
constexpr int kNoWrapRightIndent = -1000000;

} // namespace

// Returns the next size on a ladder in the step's direction: 12+1 gives 14, 14-1 gives 12, 28+1
// gives 36, 36-1 gives 28, 72+1 gives 80, 80+1 gives 90 and 90-1 gives 80; a step of 0 only
// clamps.
int grownFontSize(int points, int step) {
  points = std::clamp(points, kMinPoints, kMaxPoints);
  if (step == 0) return points;
  int target = std::clamp(points + step, kMinPoints, kMaxPoints);
  bool up = step > 0;
  auto roundTo = [up](int value, int unit) { return up ? (value + unit - 1) / unit * unit : value / unit * unit; };
  // Up to 11 points, sizes move one point at a time.
  if (target <= 11) return target;
  // From 12 to 28 only even sizes are used, never below 12.
  if (target <= 28) return std::max(12, roundTo(target, 2));
  static constexpr int kLadder[] = {28, 36, 48, 72, 80};
  if (target <= 80) {
    for (std::size_t i = 1; i < std::size(kLadder); ++i)
      if (target <= kLadder[i]) return target == kLadder[i] || up ? kLadder[i] : kLadder[i - 1];
  }
  // Above 80, sizes go in tens, still capped: 1638+1 clamps to 1638, rounds up to 1640 and is held
  // at 1638.
  return std::min(kMaxPoints, roundTo(target, 10));
}

// The control's basic style with its current default style laid over it, i.e. what unformatted new
// text would get.
wxRichTextAttr RichTextView::defaultStyle() const {
  wxRichTextAttr style = m_control->GetBasicStyle();
  style.Apply(m_control->GetDefaultStyleEx());
  return style;
}

// The selection's common character format; at the caret, the format new text gets.
wxRichTextAttr RichTextView::selectionStyle() const {
  // For a range this holds only attributes common to it; at the caret it is the style of the
  // character before the caret (position 0 at the start), plus a pending default style so a format
  // chosen at the caret is reported.
  wxRichTextAttr style;
  if (!m_control) return style;
  Range sel = selection();
  if (sel.end > sel.start) {
    m_control->GetStyleForRange(wxRichTextRange(sel.start, sel.end), style);
    return style;
  }
  long at = sel.start > 0 ? sel.start - 1 : 0;
  m_control->GetStyle(at, style);
  if (m_control->IsDefaultStyleShowing()) style.Apply(m_control->GetDefaultStyleEx());
  return style;
}

// For a range the attribute is set with undo on characters only, plus any extra flags such as
// REMOVE; at the caret it becomes the insertion style, and REMOVE clears the flags of the
// attributes `attr` carries.
int RichTextView::applyCharacterStyle(const wxRichTextAttr& attr, int flags) {
  if (!m_control) return 0;
  Range sel = selection();
  if (sel.end > sel.start) {
    m_control->SetStyleEx(wxRichTextRange(sel.start, sel.end), attr,
                          wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY | flags);
  } else {
    wxRichTextAttr style = selectionStyle();
    if (flags & wxRICHTEXT_SETSTYLE_REMOVE)
      style.SetFlags(style.GetFlags() & ~attr.GetFlags());
    else
      style.Apply(attr);
    m_control->SetAndShowDefaultStyle(style);
  }
  enforceUndoLimit();
  m_control->Refresh(false);
  return 1;
}

// The range is widened to at least one character, so a caret with no selection still restyles its
// own paragraph.
int RichTextView::applyParagraphStyle(const wxRichTextAttr& attr) {
  if (!m_control) return 0;
  Range sel = selection();
  m_control->SetStyleEx(wxRichTextRange(sel.start, std::max(sel.end, sel.start + 1)), attr,
                        wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
  enforceUndoLimit();
  m_control->Refresh(false);
  return 1;
}

// When the selection has no common face, the default style's face is returned.
std::string RichTextView::getFontName() const {
  if (!m_control) return {};
  wxRichTextAttr style = selectionStyle();
  wxString face = style.HasFontFaceName() ? style.GetFontFaceName() : wxString();
  if (face.empty()) face = defaultStyle().GetFontFaceName();
  return face.utf8_string();
}

int RichTextView::getFontSize() const {
  if (!m_control) return 0;
  wxRichTextAttr style = selectionStyle();
  // A range with mixed sizes has no common size, so 0 is returned.
  return style.HasFontPointSize() ? style.GetFontSize() : 0;
}

int RichTextView::getFontStyle() const {
  if (!m_control) return 0;
  wxRichTextAttr style = selectionStyle();
  int bits = 0;
  if (style.HasFontWeight() && style.GetFontWeight() >= wxFONTWEIGHT_SEMIBOLD) bits |= kStyleBold;
  if (style.HasFontItalic() && style.GetFontStyle() != wxFONTSTYLE_NORMAL) bits |= kStyleItalic;
  if (style.HasFontUnderlined() && style.GetUnderlineType() != wxTEXT_ATTR_UNDERLINE_NONE) bits |= kStyleUnderline;
  // Strikethrough counts only when it is both set and flagged.
  if (style.HasTextEffects() && (style.GetTextEffects() & style.GetTextEffectFlags() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH))
    bits |= kStyleStrikeout;
  return bits;
}

int RichTextView::setFontName(std::string_view name) {
  if (name.empty()) return 0;
  wxRichTextAttr attr;
  attr.SetFontFaceName(fromUtf8(name));
  return applyCharacterStyle(attr);
}

int RichTextView::setFontSize(int points) {
  if (points < kMinPoints || points > kMaxPoints) return 0;
  wxRichTextAttr attr;
  attr.SetFontPointSize(points);
  return applyCharacterStyle(attr);
}

// Weight, style and underline are always set, so a clear bit turns them off; only strikethrough is
// flagged among the effects, so applyPerPart leaves the other effects of each run untouched.
int RichTextView::setFontStyle(int styleBits) {
  wxRichTextAttr attr;
  attr.SetFontWeight(styleBits & kStyleBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  attr.SetFontStyle(styleBits & kStyleItalic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  attr.SetFontUnderlined(styleBits & kStyleUnderline ? wxTEXT_ATTR_UNDERLINE_SOLID : wxTEXT_ATTR_UNDERLINE_NONE);
  attr.SetTextEffects(styleBits & kStyleStrikeout ? wxTEXT_ATTR_EFFECT_STRIKETHROUGH : 0);
  attr.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
  return applyPerPart([&attr](const wxRichTextAttr&) { return attr; });
}

// Each run grows from its own size, so with step 1 a run at 12 and one at 28 become 14 and 36.
int RichTextView::growFont(int step) {
  return applyPerPart([step](const wxRichTextAttr& current) {
    wxRichTextAttr attr;
    attr.SetFontPointSize(grownFontSize(current.GetFontSize(), step));
    return attr;
  });
}

// Applies to each run of the selection with one format what `change` makes of that format; wx
// replaces text effects as a whole, so effects are merged here. At the caret: to the insertion format.
int RichTextView::applyPerPart(const std::function<wxRichTextAttr(const wxRichTextAttr&)>& change) {
  if (!m_control) return 0;
  // The effects outside the change's mask are kept from the current style: strike and caps plus a
  // small-caps change become strike, caps and small caps, where wx alone would replace the whole
  // effect set.
  auto merged = [&change](const wxRichTextAttr& current) {
    wxRichTextAttr attr = change(current);
    if (attr.HasTextEffects()) {
      int mask = attr.GetTextEffectFlags();
      int now = current.HasTextEffects() ? current.GetTextEffects() & current.GetTextEffectFlags() : 0;
      int knownFlags = current.HasTextEffects() ? current.GetTextEffectFlags() : 0;
      attr.SetTextEffects((now & ~mask) | (attr.GetTextEffects() & mask));
      attr.SetTextEffectFlags(knownFlags | mask);
    }
    return attr;
  };
  Range sel = selection();
  // At the caret the merged change is laid over the insertion style; nothing is recorded for undo.
  if (sel.end <= sel.start) {
    wxRichTextAttr style = selectionStyle();
    style.Apply(merged(style));
    m_control->SetAndShowDefaultStyle(style);
    return 1;
  }
  struct Part {
    long start, end;
    wxRichTextAttr style;
  };
  std::vector<Part> parts;
  // All styles are read before anything changes; adjacent positions with equal styles become one
  // part, so positions 0–4 bold and 5–9 plain give two parts.
  for (long pos = sel.start; pos < sel.end; ++pos) {
    wxRichTextAttr style;
    m_control->GetStyle(pos, style);
    if (!parts.empty() && parts.back().end == pos && parts.back().style == style)
      parts.back().end = pos + 1;
    else
      parts.push_back({pos, pos + 1, style});
  }
  // All parts are set between beginEdit and endEdit under the label "Format".
  beginEdit("Format");
  for (const auto& part : parts)
    m_control->SetStyleEx(wxRichTextRange(part.start, part.end), merged(part.style),
                          wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  endEdit();
  m_control->Refresh(false);
  return 1;
}

// A zoom of zero or less means none was set, reported as 100 percent.
int RichTextView::getZoom() const { return m_zoom > 0 ? m_zoom : 100; }

int RichTextView::setZoom(int percent) {
  if (!m_control || percent < kMinZoom || percent > kMaxZoom) return 0;
  m_zoom = percent;
  // 150 percent becomes a scale of 1.5.
  m_control->SetScale(percent / 100.0, true);
  return 1;
}

int RichTextView::setAlignment(int type) {
  wxRichTextAttr attr;
  // 1 is centre, 2 is right and any other value left; justification cannot be set here.
  attr.SetAlignment(type == 1 ? wxTEXT_ALIGNMENT_CENTRE : type == 2 ? wxTEXT_ALIGNMENT_RIGHT : wxTEXT_ALIGNMENT_LEFT);
  return applyParagraphStyle(attr);
}

int RichTextView::getAlignment() const {
  if (!m_control) return 0;
  wxRichTextAttr style;
  // Only the paragraph at the selection start is read; the result is 1 for left, 2 for right, 3
  // for centre and 4 for justified.
  m_control->GetStyle(selection().start, style);
  switch (style.HasAlignment() ? style.GetAlignment() : wxTEXT_ALIGNMENT_LEFT) {
  case wxTEXT_ALIGNMENT_RIGHT: return 2;
  case wxTEXT_ALIGNMENT_CENTRE: return 3;
  case wxTEXT_ALIGNMENT_JUSTIFIED: return 4;
  default: return 1;
  }
}

namespace {
void setBufferMargin(wxRichTextCtrl& control, bool left, int pixels) {
  auto& margins = control.GetBuffer().GetAttributes().GetTextBoxAttr().GetMargins();
  (left ? margins.GetLeft() : margins.GetRight()).SetValue(pixels > 0 ? pixels - 1 : 0, wxTEXT_ATTR_UNITS_PIXELS);
  // A margin changes every line's width, so the whole layout is rebuilt.
  control.GetBuffer().Invalidate(wxRICHTEXT_ALL);
  control.LayoutContent();
  control.Refresh(false);
}
} // namespace

int RichTextView::setLeftMargin(int pixels) {
  if (m_control) setBufferMargin(*m_control, true, pixels);
  // Returns 0 whether or not the margin was set.
  return 0;
}

int RichTextView::setRightMargin(int pixels) {
  if (m_control) setBufferMargin(*m_control, false, pixels);
  return 0;
}

int RichTextView::setBackColor(std::uint32_t colour) {
  if (!m_control) return 0;
  // The colour is kept in m_options as well as set on the window.
  m_options.background = colourFromBgr(colour);
  m_control->SetBackgroundColour(m_options.background);
  m_control->Refresh();
  return 0;
}

int RichTextView::setTextBackColor(std::uint32_t colour) {
  wxRichTextAttr attr;
  attr.SetBackgroundColour(colourFromBgr(colour));
  // Returns 0 whatever applyCharacterStyle returns.
  applyCharacterStyle(attr);
  return 0;
}

// Reads the default style, not the selection; without a valid background there, the system window
// colour is returned.
std::uint32_t RichTextView::getTextBackColor() const {
  if (!m_control) return 0;
  wxRichTextAttr style = defaultStyle();
  if (style.HasBackgroundColour() && style.GetBackgroundColour().IsOk()) return colourToBgr(style.GetBackgroundColour());
  return colourToBgr(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

int RichTextView::setAutoBackColor() {
  wxRichTextAttr attr;
  attr.SetBackgroundColour(*wxWHITE);  // only its flag matters: the attribute is removed
  return applyCharacterStyle(attr, wxRICHTEXT_SETSTYLE_REMOVE);
}

int RichTextView::setTextColor(std::uint32_t colour, std::int64_t background) {
  if (!m_control) return 0;
  wxRichTextAttr attr;
  attr.SetTextColour(colourFromBgr(colour));
  // A background of -1 sets the control's own background colour explicitly on the text.
  attr.SetBackgroundColour(background == -1 ? m_control->GetBackgroundColour()
                                            : colourFromBgr(static_cast<std::uint32_t>(background)));
  return applyCharacterStyle(attr);
}

std::uint32_t RichTextView::getTextColor() const {
  if (!m_control) return 0;
  wxRichTextAttr style = defaultStyle();
  if (style.HasTextColour() && style.GetTextColour().IsOk()) return colourToBgr(style.GetTextColour());
  return colourToBgr(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
}

namespace {
int effects(const wxRichTextAttr& style) {
  // Only effects that are both set and flagged count.
  return style.HasTextEffects() ? style.GetTextEffects() & style.GetTextEffectFlags() : 0;
}

wxRichTextAttr effectAttr(int effect, bool on) {
  wxRichTextAttr attr;
  attr.SetTextEffects(on ? effect : 0);
  // The flag marks the effect as specified even when it is off, so turning it off clears it.
  attr.SetTextEffectFlags(effect);
  return attr;
}
} // namespace

int RichTextView::isSmallCaps() const {
  return m_control && (effects(selectionStyle()) & wxTEXT_ATTR_EFFECT_SMALL_CAPITALS) ? 1 : 0;
}
int RichTextView::setSmallCaps(int flag) {
  return applyPerPart([flag](const wxRichTextAttr&) { return effectAttr(wxTEXT_ATTR_EFFECT_SMALL_CAPITALS, flag != 0); });
}
int RichTextView::isAllCaps() const {
  return m_control && (effects(selectionStyle()) & wxTEXT_ATTR_EFFECT_CAPITALS) ? 1 : 0;
}
int RichTextView::setAllCaps(int flag) {
  return applyPerPart([flag](const wxRichTextAttr&) { return effectAttr(wxTEXT_ATTR_EFFECT_CAPITALS, flag != 0); });
}

int RichTextView::isSubOrSuperscriptA() const {
  return m_control && (effects(selectionStyle()) & (wxTEXT_ATTR_EFFECT_SUBSCRIPT | wxTEXT_ATTR_EFFECT_SUPERSCRIPT)) ? 1 : 0;
}

// Rewrites each run's present subscript and superscript bits with both flagged, so the run's
// current state becomes explicit; at the caret the insertion style gets the same.
int RichTextView::reapplySubOrSuperscriptA() {
  if (!m_control) return 0;
  return applyPerPart([](const wxRichTextAttr& current) {
    const int mask = wxTEXT_ATTR_EFFECT_SUBSCRIPT | wxTEXT_ATTR_EFFECT_SUPERSCRIPT;
    wxRichTextAttr attr;
    attr.SetTextEffects(effects(current) & mask);
    attr.SetTextEffectFlags(mask);
    return attr;
  });
}

int RichTextView::setWaveUnderline() {
  wxRichTextAttr attr;
  // Uses the same special type and colour as characterAttr, so controlToDocument reads the run
  // back as a wave underline.
  attr.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SPECIAL, kWaveUnderlineColour);
  return applyCharacterStyle(attr);
}

int RichTextView::clearWaveUnderline() {
  wxRichTextAttr attr;
  attr.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_NONE);
  return applyCharacterStyle(attr);
}

int RichTextView::isLink() const {
  if (!m_control) return 0;
  wxRichTextAttr style = selectionStyle();
  return style.HasURL() && !style.GetURL().empty() ? 1 : 0;
}

// Needs a non-empty selection; turning a link on uses the selected text, trimmed at both ends, as
// its target, so "  example " links to "example".
int RichTextView::setLink(int flag) {
  if (!m_control) return 0;
  Range sel = selection();
  if (sel.end <= sel.start) return 0;
  wxRichTextAttr attr;
  if (!flag) {
    attr.SetURL(wxEmptyString);
    return applyCharacterStyle(attr, wxRICHTEXT_SETSTYLE_REMOVE);
  }
  wxString target = m_control->GetRange(sel.start, sel.end).Strip(wxString::both);
  attr.SetURL(target);
  return applyCharacterStyle(attr);
}

double RichTextView::getLineSpacing() const {
  if (!m_control) return 0;
  wxRichTextAttr style;
  m_control->GetStyle(selection().start, style);
  int tenths = style.HasLineSpacing() ? style.GetLineSpacing() : wxTEXT_ATTR_LINE_SPACING_NORMAL;
  if (tenths <= 0) tenths = wxTEXT_ATTR_LINE_SPACING_NORMAL;
  // 15 tenths are reported as 1.5; a missing or non-positive spacing counts as normal.
  return tenths / 10.0;
}

// Lines between lines: below 1 nothing; wx keeps tenths of a line.
int RichTextView::setLineSpacing(double lines) {
  if (!m_control || !std::isfinite(lines) || lines < 1 || lines > kMaxLineSpacing) return 0;
  wxRichTextAttr attr;
  // 1.5 lines become 15 tenths; 1.04 rounds to 10. The call returns 0 even when the spacing was
  // applied.
  attr.SetLineSpacing(static_cast<int>(std::lround(lines * 10)));
  applyParagraphStyle(attr);
  return 0;
}

namespace {
// The paragraphs the range touches, by the position of their first character.
std::vector<long> paragraphStarts(wxRichTextCtrl& control, long start, long end) {
  // The do-while yields the caret's paragraph even when start equals end; each step continues one
  // past the paragraph's last position, and a missing paragraph ends the walk.
  std::vector<long> starts;
  wxRichTextBuffer& buffer = control.GetBuffer();
  long pos = start;
  do {
    wxRichTextParagraph* para = buffer.GetParagraphAtPosition(pos);
    if (!para) break;
    starts.push_back(para->GetRange().GetStart());
    pos = para->GetRange().GetEnd() + 1;
  } while (pos < end);
  return starts;
}
} // namespace

int RichTextView::indent(double millimetres) {
  if (!m_control || !std::isfinite(millimetres)) return 0;
  Range sel = selection();
  // Millimetres become tenths after clamping to ±1e6, so the product fits an int: 5 mm becomes 50
  // tenths.
  int delta = static_cast<int>(std::lround(std::clamp(millimetres, -1e6, 1e6) * 10));
  beginEdit("Indent");
  for (long start : paragraphStarts(*m_control, sel.start, sel.end)) {
    wxRichTextAttr style;
    m_control->GetStyle(start, style);
    wxRichTextAttr attr;
    // Each paragraph moves by its own indent, kept between 0 and 22 inches, with its sub-indent
    // unchanged: 5580 plus 50 stays at 5588.
    attr.SetLeftIndent(std::clamp(static_cast<int>(style.GetLeftIndent()) + delta, 0, kMaxIndentTenths), style.GetLeftSubIndent());
    m_control->SetStyleEx(wxRichTextRange(start, start + 1), attr,
                          wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
  }
  endEdit();
  m_control->Refresh(false);
  return 1;
}

// A non-finite amount returns 0 before negation reaches indent.
int RichTextView::outdent(double millimetres) { return std::isfinite(millimetres) ? indent(-millimetres) : 0; }

int RichTextView::toggleBullets() {
  if (!m_control) return 0;
  Range sel = selection();
  wxRichTextAttr first;
  m_control->GetStyle(sel.start, first);
  // The first paragraph decides: if it has a bullet, bullets are removed from every touched
  // paragraph; otherwise all get one.
  bool on = !(first.HasBulletStyle() && first.GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE);
  // Taken from paragraphAttr, so toggled bullets match those loaded from a document, including the
  // 60-tenth sub-indent or 0.
  auto bullets = paragraphAttr(rtf::ParaFormat{.bullet = on});
  beginEdit("Bullets");
  for (long start : paragraphStarts(*m_control, sel.start, sel.end)) {
    wxRichTextAttr style;
    m_control->GetStyle(start, style);
    wxRichTextAttr attr;
    attr.SetBulletStyle(bullets.GetBulletStyle());
    if (on) attr.SetBulletName(bullets.GetBulletName());
    // Each paragraph keeps its left indent; only the sub-indent follows the bullet.
    attr.SetLeftIndent(style.GetLeftIndent(), bullets.GetLeftSubIndent());
    m_control->SetStyleEx(wxRichTextRange(start, start + 1), attr,
                          wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
  }
  endEdit();
  m_control->Refresh(false);
  return 1;
}

// wx has no unwrapped layout: a far negative right indent lets every line run on.
int RichTextView::setWordWrap(int flag) {
  if (!m_control) return 0;
  // m_programmatic is raised only around the restyle and restored to its earlier value rather than
  // cleared, so an outer caller's setting survives.
  m_wordWrap = flag != 0;
  wxRichTextAttr attr;
  attr.SetRightIndent(m_wordWrap ? 0 : kNoWrapRightIndent);
  bool wasProgrammatic = m_programmatic;
  m_programmatic = true;
  // The range runs to one past the last position so the final paragraph is included; no undo flag
  // is given, so the change is not recorded.
  m_control->SetStyleEx(wxRichTextRange(0, m_control->GetLastPosition() + 1), attr,
                        wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
  m_programmatic = wasProgrammatic;
  m_control->GetBuffer().Invalidate(wxRICHTEXT_ALL);
  m_control->LayoutContent();
  m_control->Refresh(false);
  return 1;
}

} // namespace korvane::ui
