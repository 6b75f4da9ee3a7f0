// Draws the program's pictures (numbered images, icon, busy animation) into a folder as PNG and
// GIF files. Run once after a change and commit the files: draw_resources <folder> (needs a display).
#include <wx/anidecod.h>
#include <wx/app.h>
#include <wx/brush.h>
#include <wx/palette.h>
#include <wx/pen.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A half-turn in radians; every arc and rotation below measures angles in radians, with y pointing
// down.
constexpr double kPi = 3.14159265358979323846;

// Palette of the dark theme: light strokes on (38, 37, 37) and (30, 30, 30).
const wxColour kLight(214, 214, 214);
const wxColour kMid(150, 150, 150);
const wxColour kDark(58, 58, 60);
const wxColour kBlue(78, 150, 222);
const wxColour kGreen(96, 186, 104);
const wxColour kRed(222, 78, 70);
const wxColour kAmber(236, 178, 58);
const wxColour kPurple(176, 132, 232);
const wxColour kCyan(72, 190, 210);
const wxColour kWhite(255, 255, 255);

using Gc = wxGraphicsContext;
using Painter = std::function<void(Gc&)>;

// InitAlpha starts every pixel opaque, so alpha is zeroed afterwards; RGB is zeroed too, leaving
// each pixel transparent black until something is painted over it.
wxImage transparentImage(int width, int height) {
  wxImage image(width, height);
  image.InitAlpha();
  std::fill_n(image.GetAlpha(), width * height, 0);
  std::fill_n(image.GetData(), width * height * 3, 0);
  return image;
}

// The context writes its drawing back into the image only when it is destroyed, so the inner scope
// ends before the image is returned.
wxImage render(int width, int height, const Painter& paint) {
  wxImage image = transparentImage(width, height);
  {
    std::unique_ptr<Gc> gc(Gc::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    paint(*gc);
  }
  return image;
}

// Round caps and joins soften line ends; strokeButt below uses flat caps and mitred joins, so a
// line stops exactly at its end points.
void stroke(Gc& gc, const wxColour& colour, double width) {
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour, width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
}

void strokeButt(Gc& gc, const wxColour& colour, double width) {
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour, width).Cap(wxCAP_BUTT).Join(wxJOIN_MITER)));
}

// The brush and the pen stay set on the context until replaced; noPen and noBrush below clear one
// of them, so a shape is only filled or only stroked.
void fill(Gc& gc, const wxColour& colour) { gc.SetBrush(gc.CreateBrush(wxBrush(colour))); }

void noPen(Gc& gc) { gc.SetPen(*wxTRANSPARENT_PEN); }
void noBrush(Gc& gc) { gc.SetBrush(*wxTRANSPARENT_BRUSH); }

void line(Gc& gc, double x1, double y1, double x2, double y2) { gc.StrokeLine(x1, y1, x2, y2); }

// The first point starts the path and each later one adds a line; the path is then closed back to
// the first point and drawn with the current pen and brush.
void polygon(Gc& gc, std::initializer_list<wxPoint2DDouble> points) {
  wxGraphicsPath path = gc.CreatePath();
  bool first = true;
  for (const auto& p : points) {
    if (first) path.MoveToPoint(p);
    else path.AddLineToPoint(p);
    first = false;
  }
  path.CloseSubpath();
  gc.DrawPath(path);
}

void circle(Gc& gc, double cx, double cy, double r) {
  wxGraphicsPath path = gc.CreatePath();
  path.AddCircle(cx, cy, r);
  gc.DrawPath(path);
}

// Blends linearly per channel, alpha included, rounding to the nearest integer: t = 0 gives a, t =
// 1 gives b, and red 0 mixed with red 100 at 0.25 gives red 25.
wxColour mix(const wxColour& a, const wxColour& b, double t) {
  auto channel = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
  return wxColour(channel(a.Red(), b.Red()), channel(a.Green(), b.Green()), channel(a.Blue(), b.Blue()),
                  channel(a.Alpha(), b.Alpha()));
}

// --- 16 x 16 images ---------------------------------------------------------------------------

void serverUnit(Gc& gc, double x, double y, double w, double h, double scale) {
  // scale multiplies the pen width, corner radius, lamp size and insets, so one shape serves the
  // 16-pixel picture at 1 and the 32-pixel one at 2.
  stroke(gc, kLight, scale);
  fill(gc, kDark);
  gc.DrawRoundedRectangle(x, y, w, h, 1.5 * scale);
  noPen(gc);
  fill(gc, kGreen);
  circle(gc, x + w - 2.5 * scale, y + h / 2, 1.1 * scale);
  stroke(gc, kMid, scale);
  line(gc, x + 2.5 * scale, y + h / 2, x + w - 5.5 * scale, y + h / 2);
}

void serverManager(Gc& gc) {
  serverUnit(gc, 1.5, 2.5, 13, 5, 1);
  serverUnit(gc, 1.5, 8.5, 13, 5, 1);
}

void serverEntry(Gc& gc) {  // 32 x 32
  // Three units, each 7 high and 8.5 apart, fill the 32-pixel picture from y = 4 to y = 28.
  serverUnit(gc, 3, 4, 26, 7, 2);
  serverUnit(gc, 3, 12.5, 26, 7, 2);
  serverUnit(gc, 3, 21, 26, 7, 2);
}

void userManual(Gc& gc) {
  // A closed book seen from the front, pages at its foot.
  noPen(gc);
  fill(gc, wxColour(236, 232, 220));
  gc.DrawRoundedRectangle(3.5, 11, 10, 3.5, 1);
  stroke(gc, wxColour(46, 100, 170), 1);
  fill(gc, kBlue);
  gc.DrawRoundedRectangle(2.5, 1.5, 11, 11, 1.5);
  stroke(gc, wxColour(170, 205, 240), 1);
  line(gc, 5, 2.5, 5, 11.5);
  stroke(gc, kWhite, 1.3);
  line(gc, 7.5, 5, 11, 5);
  line(gc, 7.5, 7.5, 10, 7.5);
}

void quit(Gc& gc) {
  noPen(gc);
  fill(gc, kRed);
  circle(gc, 8, 8, 6.8);
  stroke(gc, kWhite, 1.8);
  line(gc, 5.5, 5.5, 10.5, 10.5);
  line(gc, 10.5, 5.5, 5.5, 10.5);
}

void database(Gc& gc) {
  const wxColour body(86, 150, 220);
  const wxColour top(150, 196, 240);
  // The body is one closed path: the left side runs down, an arc of radius 5.5 centred at (8,
  // 12.5) joins it to the right side, and the ellipse drawn afterwards forms the lighter top.
  stroke(gc, wxColour(40, 90, 150), 1);
  fill(gc, body);
  wxGraphicsPath path = gc.CreatePath();
  path.MoveToPoint(2.5, 3.5);
  path.AddLineToPoint(2.5, 12.5);
  path.AddArc(8, 12.5, 5.5, kPi, 0, false);
  path.AddLineToPoint(13.5, 3.5);
  path.CloseSubpath();
  gc.DrawPath(path);
  fill(gc, top);
  gc.DrawEllipse(2.5, 1, 11, 5);
  stroke(gc, wxColour(200, 225, 250), 1);
  noBrush(gc);
  // Each band is an open arc of radius 5.4 centred 2.2 above its y; it is stroked only, because
  // the brush has been cleared.
  for (double y : {6.8, 9.8}) {
    wxGraphicsPath band = gc.CreatePath();
    band.AddArc(8, y - 2.2, 5.4, kPi * 0.95, kPi * 0.05, false);
    gc.StrokePath(band);
  }
}

void about(Gc& gc) {
  noPen(gc);
  fill(gc, kBlue);
  circle(gc, 8, 8, 6.8);
  fill(gc, kWhite);
  circle(gc, 8, 4.7, 1.2);
  gc.DrawRoundedRectangle(7, 7, 2, 5.5, 0.6);
}

void players(Gc& gc) {
  noPen(gc);
  fill(gc, kGreen);
  circle(gc, 8, 4.6, 3.1);
  wxGraphicsPath body = gc.CreatePath();
  body.MoveToPoint(2, 15);
  body.AddCurveToPoint(2, 9.5, 5, 8.6, 8, 8.6);
  body.AddCurveToPoint(11, 8.6, 14, 9.5, 14, 15);
  body.CloseSubpath();
  gc.FillPath(body);
}

void bans(Gc& gc) {
  stroke(gc, kRed, 2);
  noBrush(gc);
  circle(gc, 8, 8, 5.8);
  // The ring keeps round caps; the slash switches to flat caps, so its ends stop at (4, 12) and
  // (12, 4), just inside the ring.
  strokeButt(gc, kRed, 2);
  line(gc, 4, 12, 12, 4);
}

void missions(Gc& gc) {
  stroke(gc, kLight, 1.3);
  line(gc, 3.5, 1.5, 3.5, 14.8);
  noPen(gc);
  fill(gc, kAmber);
  wxGraphicsPath flag = gc.CreatePath();
  flag.MoveToPoint(4.2, 2);
  flag.AddCurveToPoint(7, 0.6, 9.5, 3.8, 13.8, 2.4);
  flag.AddLineToPoint(13.8, 8.6);
  flag.AddCurveToPoint(9.5, 10, 7, 6.8, 4.2, 8.2);
  flag.CloseSubpath();
  gc.FillPath(flag);
}

void logConsole(Gc& gc) {
  stroke(gc, kLight, 1);
  fill(gc, wxColour(24, 24, 24));
  gc.DrawRoundedRectangle(1.5, 2.5, 13, 11, 1.5);
  stroke(gc, kGreen, 1.4);
  noBrush(gc);
  wxGraphicsPath prompt = gc.CreatePath();
  prompt.MoveToPoint(4, 5.5);
  prompt.AddLineToPoint(6.5, 8);
  prompt.AddLineToPoint(4, 10.5);
  gc.StrokePath(prompt);
  stroke(gc, kLight, 1.4);
  line(gc, 8, 10.5, 11.5, 10.5);
}

void chat(Gc& gc) {
  noPen(gc);
  fill(gc, kCyan);
  wxGraphicsPath bubble = gc.CreatePath();
  bubble.AddRoundedRectangle(1, 2, 14, 9.5, 2.5);
  gc.FillPath(bubble);
  polygon(gc, {{3.5, 10}, {3, 14.5}, {7.5, 10}});
  fill(gc, wxColour(20, 60, 70));
  for (double x : {4.7, 8.0, 11.3}) circle(gc, x, 6.8, 1.15);
}

void admins(Gc& gc) {
  noPen(gc);
  fill(gc, kAmber);
  wxGraphicsPath shield = gc.CreatePath();
  shield.MoveToPoint(8, 1);
  shield.AddCurveToPoint(10, 2.4, 12, 2.8, 14, 2.8);
  shield.AddCurveToPoint(14, 9, 12, 12.6, 8, 15);
  shield.AddCurveToPoint(4, 12.6, 2, 9, 2, 2.8);
  shield.AddCurveToPoint(4, 2.8, 6, 2.4, 8, 1);
  shield.CloseSubpath();
  gc.FillPath(shield);
  stroke(gc, wxColour(70, 46, 6), 1.7);
  noBrush(gc);
  wxGraphicsPath tick = gc.CreatePath();
  tick.MoveToPoint(5, 8);
  tick.AddLineToPoint(7.3, 10.3);
  tick.AddLineToPoint(11.2, 5.6);
  gc.StrokePath(tick);
}

void gear(Gc& gc, double cx, double cy, double outer, double inner, double hole, const wxColour& colour) {
  noPen(gc);
  fill(gc, colour);
  wxGraphicsPath path = gc.CreatePath();
  const int teeth = 8;
  // The outline has 32 points, four per tooth: i % 4 of 0 or 1 lies on the outer radius and 2 or 3
  // on the inner one. The half-step offset puts points 0 and 1 at -5.625 and +5.625 degrees, which
  // centres the first tooth on the positive x axis.
  for (int i = 0; i < teeth * 4; ++i) {
    const double angle = (i - 0.5) * kPi * 2 / (teeth * 4);
    const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
    const wxPoint2DDouble p(cx + r * std::cos(angle), cy + r * std::sin(angle));
    if (i == 0) path.MoveToPoint(p);
    else path.AddLineToPoint(p);
  }
  path.CloseSubpath();
  // The hole is a second subpath, and the even-odd rule leaves it unfilled.
  path.AddCircle(cx, cy, hole);
  gc.FillPath(path, wxODDEVEN_RULE);
}

void settings(Gc& gc) { gear(gc, 8, 8, 7.4, 5.4, 2.3, kLight); }

void general(Gc& gc) {
  // Three sliders.
  stroke(gc, kMid, 1.4);
  for (double y : {3.5, 8.0, 12.5}) line(gc, 2, y, 14, y);
  // The knobs get a dark outline so that they stand apart from the track lines under them.
  stroke(gc, wxColour(30, 30, 30), 1);
  fill(gc, kBlue);
  circle(gc, 10.5, 3.5, 2.1);
  circle(gc, 5, 8.0, 2.1);
  circle(gc, 9, 12.5, 2.1);
}

void trigger(Gc& gc) {
  noPen(gc);
  fill(gc, wxColour(246, 204, 60));
  polygon(gc, {{9.5, 0.8}, {3, 9}, {7.6, 9}, {6.2, 15.2}, {13, 6.6}, {8.4, 6.6}});
}

void donation(Gc& gc) {
  noPen(gc);
  fill(gc, wxColour(232, 76, 100));
  wxGraphicsPath heart = gc.CreatePath();
  heart.MoveToPoint(8, 14.2);
  heart.AddCurveToPoint(4, 11, 1, 8.4, 1, 5.4);
  heart.AddCurveToPoint(1, 3, 2.9, 1.6, 4.7, 1.6);
  heart.AddCurveToPoint(6.2, 1.6, 7.4, 2.5, 8, 3.8);
  heart.AddCurveToPoint(8.6, 2.5, 9.8, 1.6, 11.3, 1.6);
  heart.AddCurveToPoint(13.1, 1.6, 15, 3, 15, 5.4);
  heart.AddCurveToPoint(15, 8.4, 12, 11, 8, 14.2);
  heart.CloseSubpath();
  gc.FillPath(heart);
}

void page(Gc& gc, const wxColour& paper, const wxColour& edge) {
  // The body is the page with its upper right corner cut off; the triangle filled in the edge
  // colour sits in that cut as the folded flap.
  stroke(gc, edge, 1);
  fill(gc, paper);
  polygon(gc, {{2.5, 1.5}, {10, 1.5}, {13.5, 5}, {13.5, 14.5}, {2.5, 14.5}});
  fill(gc, edge);
  polygon(gc, {{10, 1.5}, {10, 5}, {13.5, 5}});
}

void script(Gc& gc) {
  page(gc, wxColour(236, 236, 236), wxColour(130, 130, 130));
  strokeButt(gc, kPurple, 1.4);
  line(gc, 4.5, 7, 9, 7);
  strokeButt(gc, kBlue, 1.4);
  line(gc, 6.5, 9.5, 11.5, 9.5);
  strokeButt(gc, kGreen, 1.4);
  line(gc, 6.5, 12, 10, 12);
  strokeButt(gc, kMid, 1.4);
  line(gc, 4.5, 4.5, 7.5, 4.5);
}

void web(Gc& gc) {
  noPen(gc);
  fill(gc, kBlue);
  circle(gc, 8, 8, 6.9);
  stroke(gc, wxColour(210, 232, 252), 1);
  noBrush(gc);
  gc.DrawEllipse(5, 1.3, 6, 13.4);
  line(gc, 8, 1.3, 8, 14.7);
  line(gc, 1.3, 8, 14.7, 8);
  wxGraphicsPath upper = gc.CreatePath();
  upper.MoveToPoint(2.8, 4.6);
  upper.AddQuadCurveToPoint(8, 6.2, 13.2, 4.6);
  upper.MoveToPoint(2.8, 11.4);
  upper.AddQuadCurveToPoint(8, 9.8, 13.2, 11.4);
  gc.StrokePath(upper);
}

void update(Gc& gc) {
  // A clockwise circular arrow; its head at the upper left points across the gap at the top.
  constexpr double r = 5.0;
  constexpr double from = -kPi / 3;           // upper right
  constexpr double to = kPi * 4 / 3 - 0.15;   // upper left
  stroke(gc, kGreen, 2);
  noBrush(gc);
  wxGraphicsPath arc = gc.CreatePath();
  arc.AddArc(8, 8.5, r, from, to, true);
  gc.StrokePath(arc);
  // px, py is the end of the arc; tx, ty is the tangent along increasing angle, and nx, ny points
  // away from the centre. The head's tip lies 3.4 ahead of the end and its base 0.6 behind it,
  // spread 3.0 to each side.
  const double px = 8 + r * std::cos(to), py = 8.5 + r * std::sin(to);
  const double tx = -std::sin(to), ty = std::cos(to);  // direction of travel
  const double nx = std::cos(to), ny = std::sin(to);   // outwards
  noPen(gc);
  fill(gc, kGreen);
  polygon(gc, {{px + 3.4 * tx, py + 3.4 * ty},
               {px - 0.6 * tx + 3.0 * nx, py - 0.6 * ty + 3.0 * ny},
               {px - 0.6 * tx - 3.0 * nx, py - 0.6 * ty - 3.0 * ny}});
}

void appearance(Gc& gc) {
  noPen(gc);
  fill(gc, wxColour(222, 196, 150));
  wxGraphicsPath palette = gc.CreatePath();
  // The thumb hole is a circle inside the ellipse, which the even-odd rule leaves empty.
  palette.AddEllipse(1, 2, 14, 12);
  palette.AddCircle(10.5, 10.2, 1.7);
  gc.FillPath(palette, wxODDEVEN_RULE);
  const wxColour dots[] = {kRed, kAmber, kGreen, kBlue};
  const double pos[][2] = {{4.6, 7.8}, {5.6, 4.8}, {8.6, 4.2}, {11.6, 5.8}};
  for (int i = 0; i < 4; ++i) {
    fill(gc, dots[i]);
    circle(gc, pos[i][0], pos[i][1], 1.35);
  }
}

void logging(Gc& gc) {
  page(gc, wxColour(236, 236, 236), wxColour(130, 130, 130));
  strokeButt(gc, kMid, 1);
  for (double y : {6.5, 8.5, 10.5}) line(gc, 4.5, y, 9.5, y);
  // Pencil across the lower right corner.
  gc.PushState();
  // PushState and PopState confine this translate and rotate to the pencil: its local origin sits
  // at (11.2, 10.5), turned 45 degrees, with the body along local y, the point ending at y = 4.2
  // and the dark tip starting at 3.2.
  gc.Translate(11.2, 10.5);
  gc.Rotate(kPi / 4);
  noPen(gc);
  fill(gc, kAmber);
  gc.DrawRectangle(-1.5, -6, 3, 7.5);
  fill(gc, wxColour(240, 210, 170));
  polygon(gc, {{-1.5, 1.5}, {1.5, 1.5}, {0, 4.2}});
  fill(gc, wxColour(50, 50, 50));
  polygon(gc, {{-0.55, 3.2}, {0.55, 3.2}, {0, 4.2}});
  gc.PopState();
}

void connection(Gc& gc) {
  // A mains plug: prongs up, cable down.
  noPen(gc);
  fill(gc, kLight);
  gc.DrawRectangle(4.7, 1, 1.6, 4);
  gc.DrawRectangle(9.7, 1, 1.6, 4);
  fill(gc, kCyan);
  wxGraphicsPath body = gc.CreatePath();
  body.MoveToPoint(3, 4.5);
  body.AddLineToPoint(13, 4.5);
  body.AddLineToPoint(13, 7.5);
  body.AddCurveToPoint(13, 10, 11, 11.5, 8, 11.5);
  body.AddCurveToPoint(5, 11.5, 3, 10, 3, 7.5);
  body.CloseSubpath();
  gc.FillPath(body);
  stroke(gc, kCyan, 1.8);
  line(gc, 8, 11, 8, 15);
}

// --- 510 x 89 banners --------------------------------------------------------------------------

struct Banner {
  // Text of the large bold heading.
  const char* title;
  // Colour of the left stripe and the badge, and the hue mixed into both ridge layers.
  wxColour accent;
  wxColour sky;  // upper colour of the background gradient
  int seed;      // shape of the ridge line
};

wxFont font(double pixels, bool bold) {
  wxFont f(wxFontInfo().FaceName("DejaVu Sans").Bold(bold));
  f.SetFractionalPointSize(pixels * 72.0 / 96.0);
  return f;
}

void banner(Gc& gc, const Banner& b) {
  const double w = 510, h = 89;
  // Background: dark gradient tinted by the game's colour, a ridge line of hills below.
  gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, h, b.sky, wxColour(22, 22, 24)));
  noPen(gc);
  gc.DrawRectangle(0, 0, w, h);
  // There are two ridges, the back one around y = 52 and the front one around 64, each sampled
  // every 6 pixels; the two sines move a ridge at most 16 above or below its base. With seed 1,
  // the back ridge starts at 52 - 10 sin 1 - 6 sin 2.1, about 38.4.
  for (int layer = 0; layer < 2; ++layer) {
    wxGraphicsPath ridge = gc.CreatePath();
    ridge.MoveToPoint(0, h);
    const double base = layer == 0 ? 52 : 64;
    for (int x = 0; x <= 510; x += 6) {
      const double t = x / 510.0;
      const double y = base - 10 * std::sin(t * (5 + layer * 3) + b.seed) - 6 * std::sin(t * 13 + b.seed * 2.1 + layer);
      ridge.AddLineToPoint(x, y);
    }
    ridge.AddLineToPoint(w, h);
    ridge.CloseSubpath();
    // The back layer is mixed 72 percent toward near-black and the front one 84 percent toward a
    // darker shade, so the nearer hills come out darker.
    fill(gc, layer == 0 ? mix(b.accent, wxColour(22, 22, 24), 0.72) : mix(b.accent, wxColour(16, 16, 18), 0.84));
    gc.FillPath(ridge);
  }
  // Accent stripe at the left edge.
  fill(gc, b.accent);
  gc.DrawRectangle(0, 0, 6, h);

  gc.SetFont(font(30, true), kWhite);
  gc.DrawText(wxString::FromUTF8(b.title), 22, 12);
  gc.SetFont(font(14, false), wxColour(220, 220, 220));
  gc.DrawText("Dedicated game server hosting", 24, 54);

  // Offer badge at the right.
  const double bw = 142, bh = 44, bx = w - bw - 18, by = (h - bh) / 2;
  // With w = 510, the badge's left edge is 510 - 142 - 18 = 350 and its top is (89 - 44) / 2 =
  // 22.5, which centres it vertically.
  stroke(gc, mix(b.accent, kWhite, 0.35), 1.5);
  fill(gc, b.accent);
  gc.DrawRoundedRectangle(bx, by, bw, bh, 8);
  gc.SetFont(font(20, true), kWhite);
  double tw = 0, th = 0;
  // Each line of text is measured in the font just set, then placed at bx plus half the spare
  // width, so it sits centred in the badge.
  gc.GetTextExtent("20% OFF", &tw, &th);
  gc.DrawText("20% OFF", bx + (bw - tw) / 2, by + 3);
  gc.SetFont(font(12, false), kWhite);
  gc.GetTextExtent(wxString::FromUTF8("Order now \u203A"), &tw, &th);
  gc.DrawText(wxString::FromUTF8("Order now \u203A"), bx + (bw - tw) / 2, by + 26);
}

// --- program icon ------------------------------------------------------------------------------

void programIcon(Gc& gc) {
  const double s = 64;
  gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, s, wxColour(58, 132, 206), wxColour(22, 62, 118)));
  stroke(gc, wxColour(16, 40, 80), 2);
  // The rounded square is inset 3 pixels on each side, so its 2-pixel border stays inside the
  // 64-pixel image.
  gc.DrawRoundedRectangle(3, 3, s - 6, s - 6, 12);
  // A console prompt over a signal arc: administration over the network.
  stroke(gc, kWhite, 6);
  noBrush(gc);
  wxGraphicsPath prompt = gc.CreatePath();
  prompt.MoveToPoint(15, 21);
  prompt.AddLineToPoint(28, 32);
  prompt.AddLineToPoint(15, 43);
  gc.StrokePath(prompt);
  line(gc, 33, 44, 49, 44);
  stroke(gc, wxColour(120, 220, 130), 4);
  wxGraphicsPath arc1 = gc.CreatePath();
  // Both arcs share the centre (34, 30) and span the same angles, with radii of 10 and 17.
  arc1.AddArc(34, 30, 10, -kPi * 0.45, -kPi * 0.05, true);
  gc.StrokePath(arc1);
  wxGraphicsPath arc2 = gc.CreatePath();
  arc2.AddArc(34, 30, 17, -kPi * 0.45, -kPi * 0.05, true);
  gc.StrokePath(arc2);
}

// --- busy animation ----------------------------------------------------------------------------

constexpr int kBusySize = 18;
// There is one frame per dot: across the eight frames, the brightest dot steps once around the
// circle.
constexpr int kBusyFrames = 8;
const wxColour kBusyBackground(38, 37, 37);
const wxColour kBusyDot(230, 230, 230);
// The number of grey steps in each frame, and so the number of entries in its palette.
constexpr int kBusyLevels = 32;

// Frame k: eight dots on a circle, the one at k brightest and the others fading behind it. Colours
// are snapped to kBusyLevels steps between background and dot so that the GIF palette stays small.
wxImage busyFrame(int k) {
  wxImage rgba = render(kBusySize, kBusySize, [k](Gc& gc) {
    fill(gc, kBusyBackground);
    noPen(gc);
    gc.DrawRectangle(0, 0, kBusySize, kBusySize);
    for (int i = 0; i < kBusyFrames; ++i) {
      // age counts how many steps dot i trails the bright one, and adding kBusyFrames keeps the
      // remainder non-negative. For k = 2 and i = 5, age is 5 and the brightness is max(0.18, 1 -
      // 0.70) = 0.30; ages 6 and 7 both stop at 0.18.
      const int age = (k - i + kBusyFrames) % kBusyFrames;
      // Dot 0 sits at the top, and each later dot lies 45 degrees further clockwise on screen.
      const double angle = -kPi / 2 + i * 2 * kPi / kBusyFrames;
      fill(gc, mix(kBusyBackground, kBusyDot, std::max(0.18, 1.0 - age * 0.14)));
      circle(gc, kBusySize / 2.0 + 6.4 * std::cos(angle), kBusySize / 2.0 + 6.4 * std::sin(angle), 1.9);
    }
  });
  // The background fills every pixel of the rendered frame, so the GIF frame keeps only its RGB
  // and no alpha.
  wxImage frame(kBusySize, kBusySize);
  const unsigned char* src = rgba.GetData();
  unsigned char* dst = frame.GetData();
  for (int p = 0; p < kBusySize * kBusySize; ++p) {
    // Red alone places a pixel between background and dot, because everything drawn here blends
    // those two colours. A red of 134 gives t = 0.5, which rounds to level 16 of 31.
    const double t = (src[p * 3] - kBusyBackground.Red()) / double(kBusyDot.Red() - kBusyBackground.Red());
    const double level = std::lround(std::clamp(t, 0.0, 1.0) * (kBusyLevels - 1)) / double(kBusyLevels - 1);
    const wxColour c = mix(kBusyBackground, kBusyDot, level);
    dst[p * 3] = c.Red();
    dst[p * 3 + 1] = c.Green();
    dst[p * 3 + 2] = c.Blue();
  }
  // The GIF writer wants each frame's palette; entries are exactly the snapped colours.
  unsigned char red[kBusyLevels], green[kBusyLevels], blue[kBusyLevels];
  // Entry i is the colour i / 31 of the way from background to dot, made by the same mix as the
  // pixels above, so every snapped pixel matches one entry exactly.
  for (int i = 0; i < kBusyLevels; ++i) {
    const wxColour c = mix(kBusyBackground, kBusyDot, i / double(kBusyLevels - 1));
    red[i] = c.Red();
    green[i] = c.Green();
    blue[i] = c.Blue();
  }
  frame.SetPalette(wxPalette(kBusyLevels, red, green, blue));
  return frame;
}

bool saveBusyGif(const wxString& path) {
  wxImageArray frames;
  for (int k = 0; k < kBusyFrames; ++k) frames.Add(busyFrame(k));
  wxFileOutputStream out(path);
  wxGIFHandler handler;
  // Gives false when the file cannot be opened or the handler fails; the frames are 100
  // milliseconds apart.
  return out.IsOk() && handler.SaveAnimation(frames, &out, true, 100);
}

// Prints the path on failure and reports false, leaving the caller to go on with the other files.
bool savePng(const wxImage& image, const wxString& path) {
  if (!image.SaveFile(path, wxBITMAP_TYPE_PNG)) {
    std::fprintf(stderr, "cannot write %s\n", static_cast<const char*>(path.utf8_str()));
    return false;
  }
  return true;
}

} // namespace

class DrawApp : public wxApp {
public:
  bool OnInit() override {
    // Exactly one argument, the output folder, is taken; anything else records 2 and stops before
    // drawing.
    if (argc != 2) {
      std::fprintf(stderr, "usage: draw_resources <folder>\n");
      m_result = 2;
      return false;
    }
    // SaveFile needs the PNG handler registered before any picture is written.
    wxInitAllImageHandlers();
    const wxString folder = argv[1] + "/";
    struct Small {
      int number;
      void (*paint)(Gc&);
    };
    // These are the 16 by 16 pictures, keyed by file number; 16 is the 32-pixel serverEntry and 24
    // to 26 are the banners below, while 13 and 14 are not drawn here.
    const Small smalls[] = {{0, serverManager}, {1, userManual}, {2, quit},      {3, database},   {4, about},
                            {5, players},       {6, bans},       {7, missions},  {8, logConsole}, {9, chat},
                            {10, admins},       {11, settings},  {12, general},  {15, trigger},   {17, donation},
                            {18, script},       {19, web},       {20, update},   {21, appearance}, {22, logging},
                            {23, connection}};
    // ok collects results with &=, so every file is still attempted after one fails, and any
    // failure ends with result 1.
    bool ok = true;
    for (const Small& s : smalls) {
      ok &= savePng(render(16, 16, s.paint), folder + wxString::Format("image_%d.png", s.number));
    }
    ok &= savePng(render(32, 32, serverEntry), folder + "image_16.png");
    const Banner banners[] = {
        {"Arma 3", wxColour(112, 138, 64), wxColour(52, 60, 40), 1},
        {"Arma Reforger", wxColour(206, 122, 38), wxColour(70, 48, 30), 4},
        {"DayZ Standalone", wxColour(168, 48, 40), wxColour(62, 30, 28), 7},
    };
    for (int i = 0; i < 3; ++i) {
      // render calls the lambda before it returns, so capturing i by reference gives each banner
      // its own index; the files are numbered 24, 25 and 26.
      ok &= savePng(render(510, 89, [&](Gc& gc) { banner(gc, banners[i]); }),
                    folder + wxString::Format("image_%d.png", 24 + i));
    }
    ok &= savePng(render(64, 64, programIcon), folder + "icon.png");
    if (!saveBusyGif(folder + "busy.gif")) {
      std::fprintf(stderr, "cannot write busy.gif\n");
      ok = false;
    }
    m_result = ok ? 0 : 1;
    return true;
  }
  // Everything is drawn in OnInit; no event loop.
  int OnRun() override { return m_result; }

private:
  int m_result = 0;
};

// Defines the application object's factory but no main, so the main below enters wxWidgets through
// wxEntry.
wxIMPLEMENT_APP_NO_MAIN(DrawApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
