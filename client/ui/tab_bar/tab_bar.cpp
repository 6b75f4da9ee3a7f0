// TabBar: wx events into the model, the model's layout painted with wxGraphicsContext.
#include "tab_bar/tab_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace korvane::ui {

namespace {

// Arrows drawn when not under the mouse: the text colour at half opacity.
constexpr std::uint8_t kIdleArrowAlpha = 0x80;
// Alpha at the middle of a fade beside a scroll arrow.
constexpr std::uint8_t kFadeMiddleAlpha = 0xA0;
// Depth of a scroll arrow's triangle and the tip's inset from the right end.
constexpr int kArrowDepth = 4;
// x of the left arrow's tip.
constexpr int kLeftArrowTip = 2;
constexpr int kRightArrowInset = 3;
// The gradient box of a hot arrow: colour steps to its lighter and darker ends, corner radius.
constexpr int kGradientStep = 64;
constexpr double kGradientCorner = 3.0;
// Text below this contrast with the bar background is unreadable; the style then keeps its own.
constexpr int kMinimumTextContrast = 96;

// Keeps alpha; fromWx below always returns opaque colours.
wxColour toWx(TabBarColour c) { return wxColour(c.r, c.g, c.b, c.a); }

TabBarColour fromWx(const wxColour& c) { return {c.Red(), c.Green(), c.Blue(), 255}; }

// Weighted brightness 0..255: white gives 255 and black gives 0.
int luminance(TabBarColour c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// Style values, made once: the system's button text colour (opaque) unless it cannot be read on
// the dark bar (a light desktop theme), then the style's light grey.
const TabBarStyle& sharedStyle() {
  // Built once on the first call and shared by every bar. The system colour is used only when its
  // luminance differs from the background's by 96 or more.
  static const TabBarStyle style = [] {
    TabBarStyle s;
    const TabBarColour system = fromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    if (std::abs(luminance(system) - luminance(s.background)) >= kMinimumTextContrast) s.textColour = system;
    return s;
  }();
  return style;
}

void drawGradientBox(wxGraphicsContext& gc, double x, double y, double w, double h, int direction,
                     TabBarColour colour) {
  // Each channel is clamped, so a channel of 200 gives 255 lighter and 136 darker.
  auto shift = [&](int delta) {
    return wxColour(std::clamp(colour.r + delta, 0, 255), std::clamp(colour.g + delta, 0, 255),
                    std::clamp(colour.b + delta, 0, 255), colour.a);
  };
  const wxColour lighter = shift(kGradientStep);
  const wxColour darker = shift(-kGradientStep);
  // A positive direction runs from light at the top to dark at the bottom; a pressed arrow passes
  // -1, which reverses it. The base colour sits at the middle.
  wxGraphicsGradientStops stops(direction > 0 ? lighter : darker, direction > 0 ? darker : lighter);
  stops.Add(toWx(colour), 0.5f);
  gc.SetBrush(gc.CreateLinearGradientBrush(x, y, x, y + h - 1, stops));
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(darker)));
  gc.DrawRoundedRectangle(x, y, w - 1, h - 1, kGradientCorner);
}

// A filled triangle `depth` deep with its tip at (tipX, centreY); negative depth points right.
void drawArrow(wxGraphicsContext& gc, double tipX, double centreY, int depth, const wxColour& colour) {
  // With tip 2, centre 12 and depth 4, the points are (2,12), (6,8) and (6,16), a triangle
  // pointing left.
  wxGraphicsPath path = gc.CreatePath();
  path.MoveToPoint(tipX, centreY);
  path.AddLineToPoint(tipX + depth, centreY - std::abs(depth));
  path.AddLineToPoint(tipX + depth, centreY + std::abs(depth));
  path.CloseSubpath();
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(gc.CreateBrush(wxBrush(colour)));
  gc.FillPath(path);
}

// Background fade from the bar's outer end (`outer`) inwards to `inner`: opaque for `solid`
// pixels, kFadeMiddleAlpha at the middle of the rest, clear at `inner`.
void drawFade(wxGraphicsContext& gc, double outer, double inner, double solid, double height,
              TabBarColour background) {
  const double length = std::abs(inner - outer);
  const auto withAlpha = [&](std::uint8_t alpha) {
    return wxColour(background.r, background.g, background.b, alpha);
  };
  // Fraction of the length that stays opaque: with length 30 and solid 20, the opaque stop is at
  // 0.667 and the middle alpha is at 0.833. Because the gradient runs outer to inner, one function
  // serves both ends.
  const float solidEnd = static_cast<float>(solid / length);
  wxGraphicsGradientStops stops(withAlpha(255), withAlpha(0));
  stops.Add(withAlpha(255), solidEnd);
  stops.Add(withAlpha(kFadeMiddleAlpha), (solidEnd + 1.0f) / 2.0f);
  gc.SetBrush(gc.CreateLinearGradientBrush(outer, 0, inner, 0, stops));
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.DrawRectangle(std::min(outer, inner), 0, length, height);
}

} // namespace

// The model measures text through this bar, so widths come from the bar's font and cache.
TabBar::TabBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int flags)
    : m_model(sharedStyle(),
              [this](std::string_view text) { return measureText(text); }),
      m_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      m_flags(flags) {
  // wxAutoBufferedPaintDC in onPaint expects the paint background style, which is set before
  // Create so it takes effect for the native window.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Only a height of -1 is replaced; the width is used as given.
  const wxSize initial(size.x, size.y == -1 ? kTabBarHeight : size.y);
  Create(parent, id, pos, initial, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
  SetFont(m_font);
  Bind(wxEVT_PAINT, &TabBar::onPaint, this);
  Bind(wxEVT_SIZE, &TabBar::onSize, this);
  // Every mouse event goes through onMouse; entering the window is treated as a move.
  for (const auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_UP,
                          wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW}) {
    Bind(type, &TabBar::onMouse, this);
  }
  relayout();
}

double TabBar::measureText(std::string_view text) {
  // The std::less<> map compares string_view keys directly, so a hit builds no string.
  const auto known = m_textWidths.find(text);
  if (known != m_textWidths.end()) return known->second;
  if (!m_measure) {
    // The measuring context is made on the first miss and then reused.
    m_measure.reset(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    m_measure->SetFont(m_font, *wxBLACK);
  }
  double width = 0;
  double height = 0;
  m_measure->GetTextExtent(wxString::FromUTF8(text.data(), text.size()), &width, &height);
  m_textWidths.emplace(text, width);
  return width;
}

int TabBar::addTab(const wxString& text, const wxBitmap& image) {
  std::optional<wxBitmap> icon;
  // A bitmap that is not OK gives an empty slot, but a slot is always pushed, so m_images stays
  // index-aligned with the model's tabs, as onPaint relies on.
  if (image.IsOk()) {
    wxImage picture = image.ConvertToImage();
    const int size = m_model.style().imageSize;
    if (picture.GetWidth() != size || picture.GetHeight() != size) {
      // Scaled to the style's square image size, with alpha added when missing.
      picture.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    }
    if (!picture.HasAlpha()) picture.InitAlpha();
    icon = wxBitmap(picture);
  }
  const int index = m_model.addTab(text.utf8_string(), icon.has_value());
  m_images.push_back(std::move(icon));
  InvalidateBestSize();
  relayout();
  return index;
}

void TabBar::setTabColours(int index, wxColour back, wxColour text) {
  // Alpha is dropped: fromWx gives opaque colours.
  m_model.setTabColours(index, fromWx(back), fromWx(text));
  relayout();
}

void TabBar::selectTab(int index) {
  // false: selection only, no scrolling. scrollSelectedIntoView passes true.
  m_model.select(index, false);
  relayout();
}

void TabBar::scrollSelectedIntoView() {
  m_model.select(m_model.selected(), true);
  relayout();
}

void TabBar::resetClickState() {
  m_model.resetClickState();
  Refresh();
}

void TabBar::relayout() {
  const wxSize size = GetClientSize();
  // Feeds the model a move at the current mouse position, or a leave when outside, so hot arrows
  // stay right after size or tab changes. The returned event is ignored, so relayout never sends
  // EVT_TAB_BAR_CHANGED.
  const wxPoint mouse = m_mouseInside ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
  TabBarInput input;
  input.kind = m_mouseInside ? TabBarMouse::Move : TabBarMouse::Leave;
  input.x = mouse.x;
  input.y = mouse.y;
  m_model.update(size.x, size.y, input);
  Refresh();
}

wxSize TabBar::DoGetBestClientSize() const {
  // Neighbours share a pixel, so each tab adds width - 1. Tabs 50 and 60 wide with margin 2 give 4
  // + 49 + 59 = 112.
  int width = 2 * m_model.style().margin;
  for (const TabBarTab& tab : m_model.tabs()) width += m_model.tabWidth(tab) - 1;
  return wxSize(width, kTabBarHeight);
}

void TabBar::onSize(wxSizeEvent& event) {
  relayout();
  event.Skip();
}

void TabBar::onMouse(wxMouseEvent& event) {
  TabBarInput input;
  input.x = event.GetX();
  input.y = event.GetY();
  input.leftDown = event.LeftIsDown();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) input.kind = TabBarMouse::LeftDown;
  else if (type == wxEVT_LEFT_UP) input.kind = TabBarMouse::LeftUp;
  else if (type == wxEVT_LEFT_DCLICK) input.kind = TabBarMouse::LeftDoubleClick;
  else if (type == wxEVT_MIDDLE_UP) input.kind = TabBarMouse::MiddleUp;
  else if (type == wxEVT_MOUSEWHEEL) {
    input.kind = TabBarMouse::Wheel;
    input.wheelRotation = event.GetWheelRotation();
  } else if (type == wxEVT_LEAVE_WINDOW) input.kind = TabBarMouse::Leave;
  else input.kind = TabBarMouse::Move;
  // Kept for relayout, which has no mouse event of its own.
  m_mouseInside = input.kind != TabBarMouse::Leave;
  if (input.kind == TabBarMouse::LeftDown) SetFocus();
  handle(input);
  // Left down/up, leave and enter go on to other handlers; motion, double click, middle up and
  // wheel stop here.
  event.Skip(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEAVE_WINDOW ||
             type == wxEVT_ENTER_WINDOW);
}

void TabBar::handle(const TabBarInput& input) {
  const wxSize size = GetClientSize();
  // Scroll, tooltip and its change flag are read before the second update below, which would clear
  // the tooltip and report no change.
  const int scrollBefore = m_model.scroll();
  const TabBarEvent result = m_model.update(size.x, size.y, input);
  const bool tooltipChanged = m_model.tooltipChanged();
  const std::string tooltip = m_model.tooltip();
  // An arrow click scrolls after the model has placed the tabs, so placement is stale and needs
  // another pass. The wheel scrolls before layout, so its placement is already current.
  if (m_model.scroll() != scrollBefore && input.kind != TabBarMouse::Wheel) {
    // An arrow moved the tabs: lay them out again at the same mouse position.
    TabBarInput again = input;
    again.kind = TabBarMouse::Move;
    m_model.update(size.x, size.y, again);
  }
  if (tooltipChanged) {
    if (tooltip.empty()) UnsetToolTip();
    else SetToolTip(wxString::FromUTF8(tooltip));
  }
  Refresh();
  // Sent after the repaint request, carrying the model's selected index.
  if (result == TabBarEvent::SelectionChanged) {
    wxCommandEvent changed(EVT_TAB_BAR_CHANGED, GetId());
    changed.SetEventObject(this);
    changed.SetInt(m_model.selected());
    ProcessWindowEvent(changed);
  }
}

void TabBar::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  const TabBarStyle& style = m_model.style();
  const wxSize size = GetClientSize();
  const int width = size.x;
  const int height = size.y;

  // Draws the background, then the tabs in draw order with the selected tab last so it lies on
  // top, then the fades, then the arrows.
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(gc->CreateBrush(wxBrush(toWx(style.background))));
  gc->DrawRectangle(0, 0, width, height);

  gc->SetAntialiasMode(wxANTIALIAS_NONE);
  for (const int index : m_model.drawOrder()) {
    const TabBarTab& tab = m_model.tabs()[index];
    // Faces come from the two fixed colours; a tab's own back colour is not drawn here.
    const TabBarColour face = index == m_model.selected() ? kSelectedTabFace : kTabFace;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(gc->CreateBrush(wxBrush(toWx(face))));
    // Each face extends 2 pixels past the tab on either side and boxOverhang + 1 below the bar.
    gc->DrawRectangle(tab.x - 2, 0, tab.width + 4, height + style.boxOverhang + 1);
    int textX = tab.x + style.textPadding;
    if (m_images[index]) {
      gc->DrawBitmap(*m_images[index], textX, 2 + (height - style.imageSize) / 2, style.imageSize,
                     style.imageSize);
      textX += style.imageSize + style.imageGap;
    }
    if (!tab.text.empty()) {
      gc->SetFont(m_font, toWx(tab.textColour));
      const wxString text = wxString::FromUTF8(tab.text);
      double textWidth = 0;
      double textHeight = 0;
      gc->GetTextExtent(text, &textWidth, &textHeight);
      // With height 25, margin 3 and text height 15: 11 + 3 - 7.5 = 6.5, which rounds to 7.
      const double y = std::round((height - style.margin) / 2.0 + 3 - textHeight / 2);
      gc->DrawText(text, textX, y);
    }
  }
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);

  // Fades cover margin, arrow and fade width, and stay opaque over margin and arrow.
  const int edge = style.margin + style.arrowWidth + style.fadeWidth;
  const int solid = style.margin + style.arrowWidth;
  if (m_model.leftArrow().shown) drawFade(*gc, 0, edge, solid, height, style.background);
  if (m_model.rightArrow().shown) drawFade(*gc, width, width - edge, solid, height, style.background);

  const int centre = m_model.arrowCentreY(height);
  // A hot arrow gets a gradient box, inverted while pressed; an idle arrow is drawn at half alpha.
  auto drawScrollArrow = [&](const TabBarArrow& arrow, int left, double tipX, int depth) {
    if (!arrow.shown) return;
    TabBarColour colour = style.textColour;
    if (arrow.hot) {
      drawGradientBox(*gc, left, centre - style.arrowHeight / 2, style.arrowWidth, style.arrowHeight,
                      arrow.pressed ? -1 : 1, style.background);
    } else {
      colour.a = kIdleArrowAlpha;
    }
    drawArrow(*gc, tipX, centre, depth, toWx(colour));
  };
  // The left arrow has positive depth and points left; the right arrow has negative depth, points
  // right, and its tip sits 3 pixels in from the edge.
  drawScrollArrow(m_model.leftArrow(), 0, kLeftArrowTip, kArrowDepth);
  drawScrollArrow(m_model.rightArrow(), width - style.arrowWidth, width - kRightArrowInset, -kArrowDepth);
}

} // namespace korvane::ui
