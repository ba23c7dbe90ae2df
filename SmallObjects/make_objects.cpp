// Draws the editor's object library: small PNG objects (shapes, arrows, symbols, badges and soft
// shadows) that users drop onto a glyph. Run at build time: make_objects OUTPUT_FOLDER.
//
// Every object is painted with antialiasing at its final size, so its edge is a clean alpha ramp
// one pixel wide; fills sit on whole pixels and one-pixel strokes on pixel centres, so they look
// sharp at 1:1. No object uses pure black: the editor makes black transparent after a merge and
// uses it as the thumbnail mask colour, so dark parts are a near-black gray.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each plain colour with a Dark partner is used as a fill, and the partner as its one-pixel
// outline, so the two should be changed together.
const QColor kInk(0x26, 0x26, 0x2b);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kGreen(0x2e, 0x9d, 0x3a);
const QColor kGreenDark(0x1f, 0x6e, 0x28);
const QColor kRed(0xd9, 0x34, 0x2b);
const QColor kRedDark(0x9a, 0x21, 0x1b);
const QColor kBlue(0x2f, 0x6f, 0xd6);
const QColor kBlueDark(0x1f, 0x4c, 0x96);
const QColor kYellow(0xf4, 0xc4, 0x1f);
const QColor kYellowDark(0xb0, 0x86, 0x0c);
const QColor kOrange(0xf0, 0x8a, 0x24);
const QColor kGray(0x8a, 0x8f, 0x98);
const QColor kGrayDark(0x55, 0x5a, 0x63);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kFolder(0xf0, 0xbe, 0x4e);
const QColor kFolderDark(0xb5, 0x85, 0x25);
// Used twice: as the tint of the soft shadows, and in main as the replacement for pixels that came
// out pure black.
const QColor kShadow(0x20, 0x20, 0x24);

using Painter = std::function<void(QPainter&, double size)>;

// One library entry. The name becomes the PNG's file name, the size is in pixels, and paint draws
// on a cleared canvas of that size.
struct Object {
  const char* name;
  int width, height;
  Painter paint;
};

// Fills a path and strokes its outline one pixel inside the fill's edge.
void FillOutlined(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& line,
                  double lineWidth = 1.0) {
  // The whole path is painted in the line colour first and the smaller inner shape goes over it.
  // The outer edge is therefore antialiased once, from the path itself, and the line never reaches
  // outside the path.
  p.setPen(Qt::NoPen);
  p.setBrush(line);
  p.drawPath(path);
  // With a width of zero or less the shape stays entirely in the line colour and fill is not used.
  if (lineWidth <= 0) return;
  // The inner fill is the path shrunk by the line width, built from a stroker's inner edge.
  QPainterPathStroker stroker;
  // A stroke is centred on the path, half inside and half outside. Twice the line width therefore
  // puts exactly one line width inside, and subtracting that band leaves the inner shape.
  stroker.setWidth(2 * lineWidth);
  // At a concave corner, such as between two points of a star, the outer side of the join lies
  // inside the shape. The miter keeps the inner fill angular there, where the stroker's default
  // join would cut it off.
  stroker.setJoinStyle(Qt::MiterJoin);
  const QPainterPath inner = path.subtracted(stroker.createStroke(path));
  p.setBrush(fill);
  p.drawPath(inner);
}

// Sets both pen and brush, because the painter still holds whatever the previous helper left.
// Without a pen the shape keeps its exact size.
void Fill(QPainter& p, const QPainterPath& path, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

// A thick stroke with round ends through the points, as a filled outline.
void Stroke(QPainter& p, const std::vector<QPointF>& points, double width, const QColor& color,
            Qt::PenCapStyle cap = Qt::RoundCap) {
  // There must be at least one point, since front() on an empty vector is undefined.
  QPainterPath path(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  QPen pen(color, width, Qt::SolidLine, cap, Qt::RoundJoin);
  p.setPen(pen);
  // Drawing an open path with a brush would fill it as if it were closed, so a check mark would
  // become a solid triangle after an earlier fill.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

QPainterPath Polygon(const std::vector<QPointF>& points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
  // Joins the last point to the first. FillOutlined strokes this path to find its inner edge, so
  // an open path would have no outline along its last side.
  path.closeSubpath();
  return path;
}

// The position is the top left corner of the bounding box, not the centre; callers with a centre
// subtract the radius, as Gear does.
QPainterPath Ellipse(double x, double y, double w, double h) {
  QPainterPath path;
  path.addEllipse(QRectF(x, y, w, h));
  return path;
}

// The corner radius is in pixels; 0 gives a plain rectangle.
QPainterPath RoundRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

// Builds 2 * points corners that alternate between the outer and inner radius. Angles start at -90
// degrees, which is straight up because y grows downwards. In the 32-pixel star the centre is (16,
// 17) and the outer radius 15, so the first corner is (16, 2), and the next one follows 36 degrees
// later on the inner radius.
QPainterPath Star(double cx, double cy, double outer, double inner, int points) {
  std::vector<QPointF> v;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = -M_PI / 2 + i * M_PI / points;
    const double r = (i % 2 == 0) ? outer : inner;
    v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return Polygon(v);
}

// The start angle is in radians, and 0 puts the first corner to the right of the centre. The
// 32-pixel hexagon therefore has corners at (30, 16) and (2, 16) and flat sides at the top and
// bottom.
QPainterPath RegularPolygon(double cx, double cy, double r, int n, double start) {
  std::vector<QPointF> v;
  for (int i = 0; i < n; ++i) {
    const double a = start + i * 2 * M_PI / n;
    v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return Polygon(v);
}

// Runs clockwise from the bottom tip at 0.88 s, up the left side to the dip at 0.27 s, and back
// down the right. Each x on the right is s minus its partner on the left, so a change on one side
// must be mirrored on the other.
QPainterPath Heart(double s) {
  QPainterPath path;
  const double m = s / 2;
  path.moveTo(m, s * 0.88);
  path.cubicTo(s * 0.10, s * 0.52, s * 0.02, s * 0.30, s * 0.16, s * 0.17);
  path.cubicTo(s * 0.30, s * 0.04, s * 0.46, s * 0.12, m, s * 0.27);
  path.cubicTo(s * 0.54, s * 0.12, s * 0.70, s * 0.04, s * 0.84, s * 0.17);
  path.cubicTo(s * 0.98, s * 0.30, s * 0.90, s * 0.52, m, s * 0.88);
  path.closeSubpath();
  return path;
}

QPainterPath Arrow(double s) {  // pointing up, in an s x s cell
  return Polygon({{s * 0.5, s * 0.08},
                  {s * 0.92, s * 0.52},
                  {s * 0.66, s * 0.52},
                  {s * 0.66, s * 0.92},
                  {s * 0.34, s * 0.92},
                  {s * 0.34, s * 0.52},
                  {s * 0.08, s * 0.52}});
}

// The transforms apply to the points in reverse order: the cell's centre moves to the origin, the
// arrow turns, and the centre moves back. Positive angles turn clockwise on screen, so 90 points
// right and 270 left. In a 24-pixel cell the tip at (12, 1.92) lands on (22.08, 12) after 90
// degrees.
void RotatedArrow(QPainter& p, double s, double degrees) {
  p.save();
  p.translate(s / 2, s / 2);
  p.rotate(degrees);
  p.translate(-s / 2, -s / 2);
  FillOutlined(p, Arrow(s), kBlue, kBlueDark);
  p.restore();
}

// Each tooth adds four corners: up from the root circle, across the tip, and down again. With 8
// teeth a step is 45 degrees, so a tooth spans 27 degrees at its root and 16.2 at its tip, with 18
// degrees between teeth. The inner radius is the root circle; the hole is cut out separately and
// stays transparent.
QPainterPath Gear(double cx, double cy, double outer, double inner, double hole, int teeth) {
  QPainterPath wheel;
  const double step = 2 * M_PI / teeth;
  std::vector<QPointF> v;
  for (int i = 0; i < teeth; ++i) {
    const double a = i * step;
    v.emplace_back(cx + inner * std::cos(a - step * 0.30), cy + inner * std::sin(a - step * 0.30));
    v.emplace_back(cx + outer * std::cos(a - step * 0.18), cy + outer * std::sin(a - step * 0.18));
    v.emplace_back(cx + outer * std::cos(a + step * 0.18), cy + outer * std::sin(a + step * 0.18));
    v.emplace_back(cx + inner * std::cos(a + step * 0.30), cy + inner * std::sin(a + step * 0.30));
  }
  wheel = Polygon(v);
  return wheel.subtracted(Ellipse(cx - hole, cy - hole, 2 * hole, 2 * hole));
}

// The white marks drawn on badges and in the warning and info signs.
void CheckMark(QPainter& p, double s, const QColor& c, double w) {
  // Mark positions are fractions of the cell size, but the stroke width is in pixels and doesn't
  // follow the size.
  Stroke(p, {{s * 0.24, s * 0.52}, {s * 0.42, s * 0.70}, {s * 0.76, s * 0.32}}, w, c);
}
void CrossMark(QPainter& p, double s, const QColor& c, double w) {
  Stroke(p, {{s * 0.30, s * 0.30}, {s * 0.70, s * 0.70}}, w, c);
  Stroke(p, {{s * 0.70, s * 0.30}, {s * 0.30, s * 0.70}}, w, c);
}
void PlusMark(QPainter& p, double s, const QColor& c, double w) {
  // Flat caps end the bars exactly at 0.24 and 0.76 of the cell; round caps would lengthen each
  // end by half the width.
  Stroke(p, {{s * 0.5, s * 0.24}, {s * 0.5, s * 0.76}}, w, c, Qt::FlatCap);
  Stroke(p, {{s * 0.24, s * 0.5}, {s * 0.76, s * 0.5}}, w, c, Qt::FlatCap);
}
void MinusMark(QPainter& p, double s, const QColor& c, double w) {
  Stroke(p, {{s * 0.24, s * 0.5}, {s * 0.76, s * 0.5}}, w, c, Qt::FlatCap);
}
// Takes no stroke width, as both parts are filled shapes, so it doesn't match the function pointer
// that Enlarged expects.
void InfoMark(QPainter& p, double s, const QColor& c) {
  Fill(p, Ellipse(s * 0.5 - s * 0.08, s * 0.20, s * 0.16, s * 0.16), c);
  Fill(p, RoundRect(s * 0.5 - s * 0.07, s * 0.42, s * 0.14, s * 0.38, s * 0.03), c);
}

// A badge mark on its own, filling most of its cell.
void Enlarged(QPainter& p, double s, void (*mark)(QPainter&, double, const QColor&, double),
              const QColor& c, double w) {
  p.save();
  p.translate(s / 2, s / 2);
  p.scale(1.45, 1.45);
  p.translate(-s / 2, -s / 2);
  // The scale also magnifies the pen, so the width is divided by the same factor and w stays the
  // final width in pixels: 2.5 is passed as about 1.72 and drawn as 2.5. The factor stands in
  // three places that must agree.
  mark(p, s, c, w / 1.45);
  p.restore();
}

// The half-pixel inset leaves a 15-pixel circle in a 16-pixel cell, so its soft edge isn't cut off
// by the border.
void Badge(QPainter& p, double s, const QColor& fill, const QColor& line) {
  FillOutlined(p, Ellipse(0.5, 0.5, s - 1, s - 1), fill, line);
}

void SoftShadow(QPainter& p, double w, double h, bool round) {
  // A blurred silhouette: the alpha falls off smoothly to 0 just inside the border.
  QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      // Pixel centres are mapped to the range -1 to 1 on each axis separately, so a 48 x 16 image
      // gets an ellipse rather than a circle. In a 32-pixel row the first centre is at -0.96875.
      const double nx = (x + 0.5) / w * 2 - 1, ny = (y + 0.5) / h * 2 - 1;
      // The round form measures the straight distance from the centre, the square form the larger
      // of the two axis distances, which gives square contours.
      double d = round ? std::sqrt(nx * nx + ny * ny) : std::max(std::fabs(nx), std::fabs(ny));
      // Full strength up to a distance of 0.44, nothing from 0.94 on. The smooth step between them
      // has no visible kink at either end: at 0.69, t is 0.5 and the alpha is half of the 0.62
      // maximum, 0.31.
      const double t = std::clamp((0.94 - d) / 0.5, 0.0, 1.0);
      const double a = t * t * (3 - 2 * t) * 0.62;
      QColor c = kShadow;
      c.setAlphaF(a);
      img.setPixelColor(x, y, c);
    }
  }
  p.drawImage(0, 0, img);
}

// Names must be unique, because main writes one file per name and a second one would overwrite the
// first. The painters capture nothing, so the returned list doesn't depend on anything local to
// this function.
std::vector<Object> Library() {
  std::vector<Object> v;
  auto add = [&](const char* name, int w, int h, Painter paint) {
    v.push_back({name, w, h, std::move(paint)});
  };
  // Basic shapes, 32 pixels.
  add("circle", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Ellipse(2, 2, s - 4, s - 4), kBlue, kBlueDark);
  });
  add("square", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, RoundRect(3, 3, s - 6, s - 6, 0), kRed, kRedDark);
  });
  add("rounded-square", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, RoundRect(3, 3, s - 6, s - 6, 6), kGreen, kGreenDark);
  });
  add("triangle", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Polygon({{s / 2, 3}, {s - 2, s - 4}, {2, s - 4}}), kOrange, kRedDark);
  });
  add("diamond", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Polygon({{s / 2, 2}, {s - 2, s / 2}, {s / 2, s - 2}, {2, s / 2}}), kBlue,
                 kBlueDark);
  });
  add("hexagon", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, RegularPolygon(s / 2, s / 2, s / 2 - 2, 6, 0), kGreen, kGreenDark);
  });
  add("ring", 32, 32, [](QPainter& p, double s) {
    // Subtracting the hole gives a band 7 pixels wide with two edges. FillOutlined lines both,
    // leaving about 5 pixels of fill between them.
    const QPainterPath ring = Ellipse(2, 2, s - 4, s - 4).subtracted(Ellipse(9, 9, s - 18, s - 18));
    FillOutlined(p, ring, kRed, kRedDark);
  });
  add("star", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Star(s / 2, s / 2 + 1, s / 2 - 1, s / 5, 5), kYellow, kYellowDark);
  });
  add("star-outline", 32, 32, [](QPainter& p, double s) {
    const QPainterPath outer = Star(s / 2, s / 2 + 1, s / 2 - 1, s / 5, 5);
    QPainterPathStroker stroker;
    stroker.setWidth(4);
    stroker.setJoinStyle(Qt::MiterJoin);
    // The double subtraction keeps only the part of the stroke inside the star: the inner 2 of its
    // 4 pixels. The outline thus has the same outer contour as the filled star.
    Fill(p, outer.subtracted(outer.subtracted(stroker.createStroke(outer))), kYellowDark);
  });
  add("heart", 32, 32, [](QPainter& p, double s) { FillOutlined(p, Heart(s), kRed, kRedDark); });
  // Arrows, 24 pixels.
  add("arrow-up", 24, 24, [](QPainter& p, double s) { RotatedArrow(p, s, 0); });
  add("arrow-right", 24, 24, [](QPainter& p, double s) { RotatedArrow(p, s, 90); });
  add("arrow-down", 24, 24, [](QPainter& p, double s) { RotatedArrow(p, s, 180); });
  add("arrow-left", 24, 24, [](QPainter& p, double s) { RotatedArrow(p, s, 270); });
  add("arrow-refresh", 24, 24, [](QPainter& p, double s) {
    QPainterPath arc;
    // Angles are in degrees, counterclockwise from three o'clock. The arc runs from 60 to 330,
    // leaving a quarter open. Moving to its start first avoids a line from the origin.
    arc.arcMoveTo(QRectF(4, 4, s - 8, s - 8), 60);
    arc.arcTo(QRectF(4, 4, s - 8, s - 8), 60, 270);
    p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // Drawn after the arc so that the head covers the arc's flat start.
    Fill(p, Polygon({{s * 0.52, 1}, {s * 0.86, s * 0.22}, {s * 0.52, s * 0.44}}), kGreen);
  });
  // Marks, 16 pixels: overlays for a glyph's corner.
  add("check", 16, 16, [](QPainter& p, double s) { Enlarged(p, s, CheckMark, kGreen, 2.5); });
  add("cross", 16, 16, [](QPainter& p, double s) { Enlarged(p, s, CrossMark, kRed, 2.5); });
  add("plus", 16, 16, [](QPainter& p, double s) { Enlarged(p, s, PlusMark, kGreen, 3); });
  add("minus", 16, 16, [](QPainter& p, double s) { Enlarged(p, s, MinusMark, kRed, 3); });
  // Things, 32 pixels.
  add("lock", 32, 32, [](QPainter& p, double s) {
    p.setPen(QPen(kGrayDark, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(9.5, 15);
    shackle.lineTo(9.5, 10);
    // A negative sweep goes clockwise, from the left leg over the top to the right leg. The legs
    // end at y 15, one pixel below the top of the body, which is painted afterwards and hides
    // their ends.
    shackle.arcTo(QRectF(9.5, 3.5, 13, 13), 180, -180);
    shackle.lineTo(22.5, 15);
    p.drawPath(shackle);
    FillOutlined(p, RoundRect(5, 14, s - 10, 15, 2), kYellow, kYellowDark);
    Fill(p, Ellipse(s / 2 - 2.5, 18, 5, 5), kInk);
    Fill(p, RoundRect(s / 2 - 1, 21, 2, 5, 0.5), kInk);
  });
  add("gear", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Gear(s / 2, s / 2, s / 2 - 1, s / 2 - 6, 4.5, 8), kGray, kGrayDark);
  });
  add("magnifier", 32, 32, [](QPainter& p, double) {
    // The handle goes first. Its round inner end lies under the lens frame and stops short of the
    // hole, so it doesn't show through the glass.
    Stroke(p, {{19, 19}, {28, 28}}, 5, kGrayDark);
    const QPainterPath lens = Ellipse(3, 3, 19, 19);
    FillOutlined(p, lens.subtracted(Ellipse(7, 7, 11, 11)), kGray, kGrayDark);
    QColor glass = kBlue;
    // An alpha of 90 out of 255 lets about two thirds of whatever lies beneath show through.
    glass.setAlpha(90);
    Fill(p, Ellipse(7, 7, 11, 11), glass);
  });
  add("document", 32, 32, [](QPainter& p, double) {
    const QPainterPath page = Polygon({{6, 2}, {20, 2}, {27, 9}, {27, 30}, {6, 30}});
    FillOutlined(p, page, kPaper, kGrayDark);
    FillOutlined(p, Polygon({{19.5, 2.5}, {26.5, 9.5}, {19.5, 9.5}}), kGray, kGrayDark, 0);
    // Draws three text lines, at y 14, 18 and 22.
    for (int y = 14; y <= 24; y += 4) Fill(p, RoundRect(10, y, 13, 1.5, 0.5), kGray);
  });
  add("folder", 32, 32, [](QPainter& p, double) {
    FillOutlined(p, Polygon({{2, 6}, {12, 6}, {15, 9}, {30, 9}, {30, 27}, {2, 27}}), kFolderDark,
                 kFolderDark, 0);
    FillOutlined(p, RoundRect(2, 11, 28, 16, 1.5), kFolder, kFolderDark);
  });
  add("warning", 32, 32, [](QPainter& p, double s) {
    QPainterPath tri = Polygon({{s / 2, 3}, {s - 2, s - 4}, {2, s - 4}});
    FillOutlined(p, tri, kYellow, kYellowDark);
    Fill(p, RoundRect(s / 2 - 1.75, 11, 3.5, 10, 1.5), kInk);
    Fill(p, Ellipse(s / 2 - 2, 22.5, 4, 4), kInk);
  });
  add("info", 32, 32, [](QPainter& p, double s) {
    FillOutlined(p, Ellipse(1, 1, s - 2, s - 2), kBlue, kBlueDark);
    InfoMark(p, s, kWhite);
  });
  add("home", 32, 32, [](QPainter& p, double) {
    FillOutlined(p, Polygon({{16, 3}, {30, 16}, {26, 16}, {26, 29}, {6, 29}, {6, 16}, {2, 16}}),
                 kOrange, kRedDark);
    Fill(p, RoundRect(13, 19, 6, 10, 1), kPaper);
  });
  add("cloud", 32, 32, [](QPainter& p, double) {
    // The parts are united before painting so that the outline follows only the outer contour;
    // painted one by one, each would show its own edge inside the cloud. The rectangle fills the
    // gaps between the puffs at the bottom.
    QPainterPath c = Ellipse(3, 13, 12, 12).united(Ellipse(9, 6, 15, 15));
    c = c.united(Ellipse(17, 11, 13, 13)).united(RoundRect(9, 17, 15, 8, 0));
    FillOutlined(p, c, kPaper, kBlueDark);
  });
  add("bolt", 32, 32, [](QPainter& p, double) {
    FillOutlined(p, Polygon({{19, 1}, {6, 18}, {15, 18}, {12, 31}, {26, 12}, {17, 12}}), kYellow,
                 kYellowDark);
  });
  add("flag", 32, 32, [](QPainter& p, double) {
    Fill(p, RoundRect(5, 2, 3, 28, 1), kGrayDark);
    FillOutlined(p, Polygon({{8, 4}, {28, 4}, {23, 10.5}, {28, 17}, {8, 17}}), kRed, kRedDark);
  });
  add("pin", 32, 32, [](QPainter& p, double) {
    QPainterPath pin = Ellipse(7, 2, 18, 18).united(Polygon({{8.5, 15}, {16, 30}, {23.5, 15}}));
    FillOutlined(p, pin, kRed, kRedDark);
    Fill(p, Ellipse(12.5, 7.5, 7, 7), kWhite);
  });
  add("bell", 32, 32, [](QPainter& p, double) {
    QPainterPath bell;
    bell.moveTo(4, 25);
    bell.cubicTo(8, 21, 8, 18, 8, 13);
    bell.cubicTo(8, 3, 24, 3, 24, 13);
    bell.cubicTo(24, 18, 24, 21, 28, 25);
    bell.closeSubpath();
    FillOutlined(p, bell, kYellow, kYellowDark);
    // Painted after the bell and overlapping its lower edge by one pixel, so no gap shows between
    // them.
    Fill(p, Ellipse(13, 24, 6, 6), kYellowDark);
  });
  // Badges, 16 pixels.
  add("badge-round", 16, 16, [](QPainter& p, double s) { Badge(p, s, kRed, kRedDark); });
  add("badge-square", 16, 16, [](QPainter& p, double s) {
    FillOutlined(p, RoundRect(0.5, 0.5, s - 1, s - 1, 3), kBlue, kBlueDark);
  });
  add("badge-ok", 16, 16, [](QPainter& p, double s) {
    Badge(p, s, kGreen, kGreenDark);
    CheckMark(p, s, kWhite, 2);
  });
  add("badge-error", 16, 16, [](QPainter& p, double s) {
    Badge(p, s, kRed, kRedDark);
    CrossMark(p, s, kWhite, 2);
  });
  add("badge-add", 16, 16, [](QPainter& p, double s) {
    Badge(p, s, kGreen, kGreenDark);
    PlusMark(p, s, kWhite, 2);
  });
  add("badge-remove", 16, 16, [](QPainter& p, double s) {
    Badge(p, s, kRed, kRedDark);
    MinusMark(p, s, kWhite, 2);
  });
  add("badge-info", 16, 16, [](QPainter& p, double s) {
    Badge(p, s, kBlue, kBlueDark);
    InfoMark(p, s, kWhite);
  });
  add("badge-warning", 16, 16, [](QPainter& p, double s) {
    FillOutlined(p, Polygon({{s / 2, 0.5}, {s - 0.5, s - 1.5}, {0.5, s - 1.5}}), kYellow,
                 kYellowDark);
    Fill(p, RoundRect(s / 2 - 1, 5, 2, 5, 0.8), kInk);
    Fill(p, Ellipse(s / 2 - 1.1, 10.6, 2.2, 2.2), kInk);
  });
  // Soft shadows to put under a piece.
  add("shadow-round", 32, 32, [](QPainter& p, double s) { SoftShadow(p, s, s, true); });
  add("shadow-square", 32, 32, [](QPainter& p, double s) { SoftShadow(p, s, s, false); });
  // A painter receives only the width, so an object that isn't square has to spell out its height.
  // These numbers must match the size given to add.
  add("shadow-ground", 48, 16, [](QPainter& p, double) { SoftShadow(p, 48, 16, true); });
  return v;
}

}  // namespace

// Exits with 2 for wrong usage, 1 when a folder or file can't be written and 0 on success. The
// first failure ends the run, and files already written stay.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_objects OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "make_objects: cannot create %s\n", argv[1]);
    return 1;
  }
  for (const Object& o : Library()) {
    QImage img(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is converted, so all drawing is finished
      // by then.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      o.paint(p, o.width);
    }
    // Faint edge pixels lose their colour to rounding in premultiplied painting; the ones that
    // came out black get the near-black ink instead, so no pixel of an object is pure black.
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
      // ARGB32 stores each pixel as one QRgb with plain, unmultiplied colour, so the colour bits
      // can be tested apart from the alpha. Fully transparent pixels are left alone.
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x)
        if (qAlpha(row[x]) != 0 && (row[x] & 0xFFFFFF) == 0)
          row[x] = qRgba(kShadow.red(), kShadow.green(), kShadow.blue(), qAlpha(row[x]));
    }
    const QString path = folder + "/" + QString::fromLatin1(o.name) + ".png";
    if (!out.save(path, "PNG")) {
      std::fprintf(stderr, "make_objects: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
