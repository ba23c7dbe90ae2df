// The vector kinds: shape, line, polyline, text and angle layers. They keep their geometry in
// background pixels and render simply into a Width x Height bitmap: filled and framed shapes,
// lines and polylines of their width. Text is not rendered (only its box fill and frame).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "layers/layerraster.h"
#include "layers/vklayersettings.h"
#include "layers/vkxLayers.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Turns (x, y) about (cx, cy) by deg degrees, counter-clockwise as seen on screen (y down).
void RotatePoint(double& x, double& y, double cx, double cy, double deg) {
  // dx and dy are taken before x is overwritten, because x and y are references and both results
  // need the old values. Turning (10, 0) about (0, 0) by 90 degrees gives (0, -10), which is up on
  // the screen.
  const double a = deg * kDegToRad, dx = x - cx, dy = y - cy;
  x = cx + dx * std::cos(a) + dy * std::sin(a);
  y = cy - dx * std::sin(a) + dy * std::cos(a);
}

// Maps a coordinate from an old extent to a new one, relative to origin.
double Rescale(double v, double origin, double oldSize, double newSize) {
  // With origin 10 and a size going from 40 to 80, 30 becomes 10 + 20 * 80 / 40 = 50. An old size
  // of 0 has no scale, so the value is returned unchanged instead of dividing by zero.
  return oldSize > 0 ? origin + (v - origin) * newSize / oldSize : v;
}

// A border needs both a colour and a positive width; either one missing switches it off.
bool HasPen(TColor color, int32_t width) {
  return color != clNone && width > 0;
}

// Direction of the vector (dx, dy) in degrees, y up, 0 <= angle < 360.
double Direction(double dx, double dy) {
  if (dx == 0 && dy == 0) return 0;
  // Negating dy turns the screen's downward axis up: (0, -5) gives 90 degrees, while (0, 5) gives
  // -90 and is brought to 270 below.
  double a = std::atan2(-dy, dx) / kDegToRad;
  return a < 0 ? a + 360 : a;
}

}  // namespace

// ---------------- shape ----------------

TVkShapeLayer::TVkShapeLayer(TVarnokeView* Owner) : TVkLayer(Owner) {
  fKind = vklkShape;
  // The base constructor cannot dispatch to this class's SetDefaults, so the call is made here.
  // The updating flag holds back change processing while the object is still being built; the
  // other kinds' constructors follow the same pattern.
  fUpdating = true;
  SetDefaults();
  fUpdating = false;
}

// The base defaults must come first, since the lines after them replace common fields such as the
// border and fill colours. Fields are assigned directly, not through setters, so no change
// processing runs for each one.
void TVkShapeLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  fShape = LayerSettings().DefaultLayerShape;
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = clRed;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fShapeModifier = 0;
  fAutoCurving = 0;
}

bool TVkShapeLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature != vklfTextEditing && Feature != vklfPointEditing && Feature != vklfFont;
}

void TVkShapeLayer::RenderTo(TVkBitmap& Dest) {
  // The drawing calls take the last column and row, not a size, hence the - 1.
  const int32_t r = Dest.Width() - 1, b = Dest.Height() - 1;
  // Every shape other than the ellipse is drawn as a rectangle.
  const bool ellipse = fShape == vksEllipse;
  if (fFillColor != clNone) {
    const TVkInk ink = MakeInk(fFillColor, fFillOpacity);
    ellipse ? FillEllipsePx(Dest, 0, 0, r, b, ink) : FillRectPx(Dest, 0, 0, r, b, ink);
  }
  // The frame is drawn after the fill so that it lies on top of it. Fill opacity applies to the
  // fill alone.
  if (HasPen(fBorderColor, fBorderWidth)) {
    const TVkInk ink = MakeInk(fBorderColor);
    ellipse ? FrameEllipsePx(Dest, 0, 0, r, b, fBorderWidth, ink)
            : FrameRectPx(Dest, 0, 0, r, b, fBorderWidth, ink);
  }
}

// ---------------- line ----------------

TVkLineLayer::TVkLineLayer(TVarnokeView* Owner) : TVkLayer(Owner) {
  fKind = vklkLine;
  fUpdating = true;
  SetDefaults();
  fUpdating = false;
}

void TVkLineLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  fLineColor = clBlack;
  fLineWidth = 1;
  fLineStyle = vkgpSolid;
  fShapeFillColor = clWhite;
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  CreateFont(12);
  fLabelText.clear();
  fLabelAlignment = vkjCenter;
  fLabelPosition = vklpAtEnd;
  fLabelShape = vksRectangle;
  fReadOnly = false;
  fTextOverflow = vkoTruncate;
  fLabelHorzMargin = fLabelVertMargin = 0;
  fStartShape = fEndShape = vkesNone;
  fShapeSize = 20;
  fCurve = 0;
  fPoints[0] = fPoints[1] = TVkDPoint();
}

bool TVkLineLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature == vklfBorder || Feature == vklfRotation || Feature == vklfPointEditing ||
         Feature == vklfFont || Feature == vklfTextEditing;
}

// The extent comes from the end points, not from the stored fWidth, so a vertical line has width
// 0. DoResized relies on this when it writes the real extents back.
double TVkLineLayer::WidthD() const {
  return std::fabs(fPoints[1].X - fPoints[0].X);
}
double TVkLineLayer::HeightD() const {
  return std::fabs(fPoints[1].Y - fPoints[0].Y);
}

void TVkLineLayer::SetLinePoints(TVkDPoint start, TVkDPoint end) {
  fPoints[0] = start;
  fPoints[1] = end;
  // The position is the top left corner of the two points, whichever of them is the start. It has
  // to be set before LayerChanged so that change processing sees the new place.
  fPosX = std::min(start.X, end.X);
  fPosY = std::min(start.Y, end.Y);
  LayerChanged(true, true);
}

// Only the points are shifted here; fPosX and fPosY are left to the caller.
void TVkLineLayer::DoMoved(double dx, double dy) {
  for (TVkDPoint& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVkLineLayer::DoResized(double oldW, double oldH) {
  // Only the axis that changed is mapped; a line never shrinks below one pixel.
  const double newW = std::max(1.0, fWidth), newH = std::max(1.0, fHeight);
  // A change that rounds to 0 pixels leaves this axis alone.
  if (Round(newW - oldW) != 0) {
    if (oldW > 0) {
      // Scaling about fPosX keeps the left edge in place and the line's direction: points at 10
      // and 30 with fPosX 10, widened from 20 to 40, end at 10 and 50.
      for (TVkDPoint& p : fPoints) p.X = Rescale(p.X, fPosX, oldW, newW);
    } else {
      // A vertical line has no horizontal extent to scale, so its end point is placed newW to the
      // right of its start.
      fPoints[1].X = fPoints[0].X + newW;
    }
  }
  if (Round(newH - oldH) != 0) {
    if (oldH > 0) {
      for (TVkDPoint& p : fPoints) p.Y = Rescale(p.Y, fPosY, oldH, newH);
    } else {
      fPoints[1].Y = fPoints[0].Y + newH;
    }
  }
  // The stored size is taken back from the points, because the one-pixel minimum or a skipped
  // small change can make it differ from the requested size.
  fWidth = WidthD();
  fHeight = HeightD();
}

// Turns both ends about the midpoint, so length and midpoint stay. The box corner does move and is
// derived again: (0, 0) to (10, 0) turned by 90 degrees becomes (5, 5) to (5, -5), with position
// (5, -5).
void TVkLineLayer::DoRotated(double delta) {
  const double cx = (fPoints[0].X + fPoints[1].X) / 2, cy = (fPoints[0].Y + fPoints[1].Y) / 2;
  for (TVkDPoint& p : fPoints) RotatePoint(p.X, p.Y, cx, cy, delta);
  fPosX = std::min(fPoints[0].X, fPoints[1].X);
  fPosY = std::min(fPoints[0].Y, fPoints[1].Y);
}

void TVkLineLayer::RenderTo(TVkBitmap& Dest) {
  if (fLineColor == clNone || fLineWidth < 1) return;
  // Points are in background pixels while Dest starts at the layer's corner, so the position is
  // subtracted.
  DrawLinePx(Dest, fPoints[0].X - fPosX, fPoints[0].Y - fPosY, fPoints[1].X - fPosX,
             fPoints[1].Y - fPosY, fLineWidth, MakeInk(fLineColor));
}

// ---------------- polyline ----------------

TVkPolylineLayer::TVkPolylineLayer(TVarnokeView* Owner) : TVkLayer(Owner) {
  fKind = vklkPolyline;
  fUpdating = true;
  SetDefaults();
  fUpdating = false;
}

void TVkPolylineLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fLineStyle = vkgpSolid;
  fFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fPolylineClosed = false;
  fAutoSize = true;
  fPoints.clear();
  fFormattingActive = false;
  fPointFormats.clear();
}

bool TVkPolylineLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature == vklfBorder || Feature == vklfFill || Feature == vklfRotation ||
         Feature == vklfPointEditing || Feature == vklfAspectRatio;
}

// Sets the box to the points' bounds: (5, 8) and (2, 10) give position (2, 8) and size 3 x 2.
// Without auto size, or with no points, the box is kept. Callers run it before LayerChanged.
void TVkPolylineLayer::FitBoxToPoints() {
  if (!fAutoSize || fPoints.empty()) return;
  double x1 = fPoints[0].X, x2 = x1, y1 = fPoints[0].Y, y2 = y1;
  for (const TVkDPoint& p : fPoints) {
    x1 = std::min(x1, p.X);
    x2 = std::max(x2, p.X);
    y1 = std::min(y1, p.Y);
    y2 = std::max(y2, p.Y);
  }
  fPosX = x1;
  fPosY = y1;
  fWidth = x2 - x1;
  fHeight = y2 - y1;
}

void TVkPolylineLayer::SetPoints(const std::vector<TVkDPoint>& pts) {
  fPoints = pts;
  // Keeps one format entry per point while formatting is active: surplus entries are dropped and
  // missing ones get default values.
  if (fFormattingActive) fPointFormats.resize(fPoints.size());
  FitBoxToPoints();
  LayerChanged(true, true);
}

void TVkPolylineLayer::AddPoint(double X, double Y) {
  fPoints.push_back({X, Y});
  if (fFormattingActive) fPointFormats.resize(fPoints.size());
  FitBoxToPoints();
  LayerChanged(true, true);
}

void TVkPolylineLayer::ClearPoints() {
  fPoints.clear();
  fPointFormats.clear();
  LayerChanged(true, true);
}

// An active list is cut or padded to the number of points; an inactive one is stored at whatever
// length it has.
void TVkPolylineLayer::SetPointFormats(bool active, const std::vector<TVkPointFormat>& formats) {
  fFormattingActive = active;
  fPointFormats = formats;
  if (active) fPointFormats.resize(fPoints.size());
  LayerChanged(true, true);
}

void TVkPolylineLayer::DoMoved(double dx, double dy) {
  for (TVkDPoint& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVkPolylineLayer::DoResized(double oldW, double oldH) {
  // The box is never thinner than the pen.
  fWidth = std::max(fWidth, static_cast<double>(fBorderWidth));
  fHeight = std::max(fHeight, static_cast<double>(fBorderWidth));
  for (TVkDPoint& p : fPoints) {
    p.X = Rescale(p.X, fPosX, oldW, fWidth);
    p.Y = Rescale(p.Y, fPosY, oldH, fHeight);
  }
}

void TVkPolylineLayer::DoRotated(double delta) {
  // The centre is a fraction of the box: position 10, width 40 and a fraction of 0.5 give x = 30.
  const double cx = fPosX + WidthD() * fRotateCenterX, cy = fPosY + HeightD() * fRotateCenterY;
  for (TVkDPoint& p : fPoints) RotatePoint(p.X, p.Y, cx, cy, delta);
}

void TVkPolylineLayer::RenderTo(TVkBitmap& Dest) {
  const size_t n = fPoints.size();
  if (n == 0) return;
  auto local = [&](size_t i) { return TVkDPoint{fPoints[i].X - fPosX, fPoints[i].Y - fPosY}; };
  if (fPolylineClosed && n >= 3 && fFillColor != clNone) {
    // Even-odd scanline fill at pixel centres.
    const TVkInk ink = MakeInk(fFillColor, fFillOpacity);
    std::vector<double> xs;
    for (int32_t y = 0; y < Dest.Height(); ++y) {
      xs.clear();
      const double yc = y;
      for (size_t i = 0; i < n; ++i) {
        const TVkDPoint a = local(i), b = local((i + 1) % n);
        // The one-sided comparison counts a vertex lying on the scanline for only one of its
        // directions, so the crossings of the closed outline come in pairs. Horizontal edges never
        // pass the test, which also keeps the divisor from being 0. An edge from (0, 0) to (10,
        // 10) crosses row 4 at x = 4.
        if ((a.Y <= yc) != (b.Y <= yc)) xs.push_back(a.X + (yc - a.Y) * (b.X - a.X) / (b.Y - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      // Sorted crossings alternate between entering and leaving, so each pair bounds one inside
      // span. Rounding inwards turns 2.3 to 6.8 into pixels 3 to 6.
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        FillRectPx(Dest, static_cast<int32_t>(std::ceil(xs[k])), y,
                   static_cast<int32_t>(std::floor(xs[k + 1])), y, ink);
    }
  }
  if (!HasPen(fBorderColor, fBorderWidth)) return;
  const TVkInk pen = MakeInk(fBorderColor);
  // A closed outline has one more segment, and the modulo below leads it from the last point back
  // to the first. With fewer than three points the path is treated as open.
  const size_t segments = fPolylineClosed && n >= 3 ? n : n - 1;
  // A single point has no segments, so it is drawn as a line of zero length.
  if (n == 1) DrawLinePx(Dest, local(0).X, local(0).Y, local(0).X, local(0).Y, fBorderWidth, pen);
  for (size_t i = 0; i < segments; ++i) {
    const TVkDPoint a = local(i), b = local((i + 1) % n);
    DrawLinePx(Dest, a.X, a.Y, b.X, b.Y, fBorderWidth, pen);
  }
}

// ---------------- text ----------------

TVkTextLayer::TVkTextLayer(TVarnokeView* Owner) : TVkLayer(Owner) {
  fKind = vklkText;
  fUpdating = true;
  SetDefaults();
  fUpdating = false;
}

void TVkTextLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  CreateFont(14);
  // With neither border nor fill colour, a text layer at its defaults draws nothing in RenderTo.
  fBorderColor = clNone;
  fBorderWidth = 1;
  fBorderRotate = 0;
  fFillColor = clNone;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fBorderShape = vksRectangle;
}

bool TVkTextLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature != vklfPointEditing;
}

void TVkTextLayer::RenderTo(TVkBitmap& Dest) {
  const int32_t r = Dest.Width() - 1, b = Dest.Height() - 1;
  if (fFillColor != clNone) FillRectPx(Dest, 0, 0, r, b, MakeInk(fFillColor, fFillOpacity));
  if (HasPen(fBorderColor, fBorderWidth))
    FrameRectPx(Dest, 0, 0, r, b, fBorderWidth, MakeInk(fBorderColor));
}

// ---------------- angle ----------------

TVkAngleLayer::TVkAngleLayer(TVarnokeView* Owner) : TVkLayer(Owner) {
  fKind = vklkAngle;
  fUpdating = true;
  SetDefaults();
  fUpdating = false;
}

void TVkAngleLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  CreateFont(12);
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fLabelDecimalPlaces = 1;
  fAngleMode = vkaNormal;
  fAspectRatioLocked = true;
  // A count of 0 marks the angle as not yet set: its size and angles read as 0 and RenderTo draws
  // nothing.
  fPointCount = 0;
  for (TPoint& p : fPoints) p = TPoint();
}

bool TVkAngleLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature == vklfBorder || Feature == vklfRotation || Feature == vklfPointEditing ||
         Feature == vklfFont;
}

TPoint TVkAngleLayer::AnglePoint(int32_t index) const {
  return index >= 0 && index < 3 ? fPoints[index] : TPoint();
}

void TVkAngleLayer::SetAnglePoints(const TPoint* pts, int32_t count) {
  // The count limits how many entries of pts are read, so the array needs at least that many, up
  // to three. With a count of 0 or less pts is not read and the position stays.
  fPointCount = std::clamp(count, 0, 3);
  for (int32_t i = 0; i < 3; ++i) fPoints[i] = i < fPointCount ? pts[i] : TPoint();
  if (fPointCount > 0) {
    int32_t x1 = fPoints[0].X, y1 = fPoints[0].Y;
    for (int32_t i = 1; i < fPointCount; ++i) {
      x1 = std::min(x1, fPoints[i].X);
      y1 = std::min(y1, fPoints[i].Y);
    }
    fPosX = x1;
    fPosY = y1;
  }
  LayerChanged(true, true);
}

// Measures the set points only; the stored fWidth plays no part.
double TVkAngleLayer::WidthD() const {
  if (fPointCount == 0) return 0;
  int32_t lo = fPoints[0].X, hi = lo;
  for (int32_t i = 1; i < fPointCount; ++i) {
    lo = std::min(lo, fPoints[i].X);
    hi = std::max(hi, fPoints[i].X);
  }
  return hi - lo;
}

double TVkAngleLayer::HeightD() const {
  if (fPointCount == 0) return 0;
  int32_t lo = fPoints[0].Y, hi = lo;
  for (int32_t i = 1; i < fPointCount; ++i) {
    lo = std::min(lo, fPoints[i].Y);
    hi = std::max(hi, fPoints[i].Y);
  }
  return hi - lo;
}

// The vertex is point 1, so a direction needs at least two points set; the second arm needs all
// three.
double TVkAngleLayer::StartAngle() const {
  if (fPointCount < 2) return 0;
  return Direction(fPoints[0].X - fPoints[1].X, fPoints[0].Y - fPoints[1].Y);
}

double TVkAngleLayer::EndAngle() const {
  if (fPointCount < 3) return 0;
  return Direction(fPoints[2].X - fPoints[1].X, fPoints[2].Y - fPoints[1].Y);
}

double TVkAngleLayer::SweepAngle() const {
  if (fPointCount < 3) return 0;
  double sweep = EndAngle() - StartAngle();  // counter-clockwise from the first arm
  // Arms at 350 and 20 degrees give -330, which becomes 30. Normal and small modes then answer 30,
  // inverted and large modes 330.
  if (sweep < 0) sweep += 360;
  switch (fAngleMode) {
    case vkaNormal:
      return sweep;
    case vkaInverted:
      // Coinciding arms stay at 0 when inverted instead of becoming a full turn.
      return sweep == 0 ? 0 : 360 - sweep;
    case vkaSmallOnly:
      return std::min(sweep, 360 - sweep);
    case vkaLargeOnly:
      return std::max(sweep, 360 - sweep);
  }
  return sweep;
}

void TVkAngleLayer::DoMoved(double dx, double dy) {
  // The shift is rounded once and used for all points, so moving cannot change the angle's shape.
  const int32_t ix = static_cast<int32_t>(Round(dx)), iy = static_cast<int32_t>(Round(dy));
  for (TPoint& p : fPoints) {
    p.X += ix;
    p.Y += iy;
  }
}

void TVkAngleLayer::DoResized(double oldW, double oldH) {
  // An angle keeps at least one pixel of extent on each axis.
  const double newW = std::max(1.0, fWidth), newH = std::max(1.0, fHeight);
  for (int32_t i = 0; i < fPointCount; ++i) {
    // Points are whole pixels, so each scaled coordinate is rounded by itself and the arms'
    // directions can shift slightly.
    fPoints[i].X = static_cast<int32_t>(Round(Rescale(fPoints[i].X, fPosX, oldW, newW)));
    fPoints[i].Y = static_cast<int32_t>(Round(Rescale(fPoints[i].Y, fPosY, oldH, newH)));
  }
}

void TVkAngleLayer::DoRotated(double delta) {
  if (fPointCount < 2) return;
  const double cx = fPoints[1].X, cy = fPoints[1].Y;
  // Steps over point 1, the vertex, which is the centre of the turn. With two points set only the
  // first arm moves.
  for (int32_t i = 0; i < fPointCount; i += 2) {
    double x = fPoints[i].X, y = fPoints[i].Y;
    RotatePoint(x, y, cx, cy, delta);
    fPoints[i] = {static_cast<int32_t>(Round(x)), static_cast<int32_t>(Round(y))};
  }
}

void TVkAngleLayer::RenderTo(TVkBitmap& Dest) {
  if (fPointCount < 2 || !HasPen(fBorderColor, fBorderWidth)) return;
  const TVkInk pen = MakeInk(fBorderColor);
  const double vx = fPoints[1].X - fPosX, vy = fPoints[1].Y - fPosY;
  // Draws one line from the vertex to each arm end that is set, so two points give a single arm.
  for (int32_t i = 0; i < fPointCount; i += 2)
    DrawLinePx(Dest, vx, vy, fPoints[i].X - fPosX, fPoints[i].Y - fPosY, fBorderWidth, pen);
}

}  // namespace tessaly
