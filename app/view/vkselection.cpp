/*
 * Builds the selection mask from rectangles, ellipses, polygons and flood fills, and derives its
 * bounds and outline. Each tool draws its shape into a blank Grayscale8 image of the mask's size,
 * then Apply merges that image into the mask. Apply, Clear and a change of size all end in Finish,
 * which recomputes the empty flag, bounds and outline from the mask. Code that changes the mask
 * must call Finish too, or those three go stale.
 */
#include "app/view/vkselection.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

namespace tessaly {

void TVkSelection::SetSize(int Width, int Height) {
  // An unchanged size returns early, so repeated calls keep the current selection.
  if (Width == fMask.Width() && Height == fMask.Height()) return;
  fMask.Free();
  if (Width > 0 && Height > 0) fMask.Allocate(Width, Height, 8);
  Finish();
}

void TVkSelection::Clear() {
  for (int y = 0; y < fMask.Height(); ++y) std::fill_n(fMask.ScanLine(y), fMask.Width(), 0);
  Finish();
}

bool TVkSelection::Selected(int x, int y) const {
  if (x < 0 || y < 0 || x >= fMask.Width() || y >= fMask.Height()) return false;
  return fMask.ScanLine(y)[x] != 0;
}

namespace {

QImage BlankShape(const TVkMask& mask) {
  QImage img(mask.Width(), mask.Height(), QImage::Format_Grayscale8);
  img.fill(0);
  return img;
}

}  // namespace

void TVkSelection::Apply(const QImage& Shape, bool Add) {
  for (int y = 0; y < fMask.Height(); ++y) {
    uint8_t* m = fMask.ScanLine(y);
    const uchar* s = Shape.constScanLine(y);
    // The conditional covers the whole "or" expression, so mask values are normalised to 0 or 255.
    // Without Add the old value is ignored.
    for (int x = 0; x < fMask.Width(); ++x) m[x] = (Add && m[x]) || s[x] ? 255 : 0;
  }
  Finish();
}

void TVkSelection::SelectRect(const QRect& Rect, bool Add) {
  if (fMask.IsEmpty()) return;
  QImage shape = BlankShape(fMask);
  // Normalising accepts a drag up or to the left, and clipping keeps the fill inside the image. A
  // rectangle wholly outside gives a blank shape, which clears the selection unless Add is set.
  const QRect r = Rect.normalized().intersected(shape.rect());
  for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y)
    std::fill_n(shape.scanLine(y) + r.left(), r.width(), 255);
  Apply(shape, Add);
}

void TVkSelection::SelectEllipse(const QRect& Box, bool Add) {
  if (fMask.IsEmpty()) return;
  QImage shape = BlankShape(fMask);
  const QRect b = Box.normalized();
  // A pixel is inside when its centre lies inside the ellipse inscribed in the box.
  const double cx = b.left() + b.width() / 2.0, cy = b.top() + b.height() / 2.0;
  const double rx = b.width() / 2.0, ry = b.height() / 2.0;
  if (rx > 0 && ry > 0)
    for (int y = std::max(0, b.top()); y <= std::min(shape.height() - 1, b.bottom()); ++y) {
      const double dy = (y + 0.5 - cy) / ry;
      uchar* row = shape.scanLine(y);
      for (int x = std::max(0, b.left()); x <= std::min(shape.width() - 1, b.right()); ++x) {
        const double dx = (x + 0.5 - cx) / rx;
        // In a 4x4 box at the origin, pixel (0, 0) has dx = dy = -0.75 and a sum of 1.125, so it
        // stays out; pixel (1, 0) has 0.0625 + 0.5625 = 0.625 and is selected.
        if (dx * dx + dy * dy <= 1.0) row[x] = 255;
      }
    }
  Apply(shape, Add);
}

void TVkSelection::SelectPolygon(const QPolygonF& Points, bool Add) {
  // Fewer than three points leave the selection as it was, even without Add.
  if (fMask.IsEmpty() || Points.size() < 3) return;
  QImage shape = BlankShape(fMask);
  // Pixel centres inside the polygon (even-odd rule), without antialiasing.
  QPainterPath path;
  path.addPolygon(Points);
  path.closeSubpath();
  // Rounding the bounds outwards keeps border pixels in the test; clipping limits the work to the
  // image.
  const QRect b = path.boundingRect().toAlignedRect().intersected(shape.rect());
  for (int y = b.top(); y <= b.bottom() && !b.isEmpty(); ++y) {
    uchar* row = shape.scanLine(y);
    for (int x = b.left(); x <= b.right(); ++x)
      if (path.contains(QPointF(x + 0.5, y + 0.5))) row[x] = 255;
  }
  Apply(shape, Add);
}

void TVkSelection::SelectMagicWand(const QImage& Image, int x, int y, int Tolerance, bool Add) {
  if (fMask.IsEmpty() || Image.size() != QSize(fMask.Width(), fMask.Height())) return;
  if (x < 0 || y < 0 || x >= Image.width() || y >= Image.height()) return;
  QImage shape = BlankShape(fMask);
  const QRgb seed = reinterpret_cast<const QRgb*>(Image.constScanLine(y))[x];
  // Compares with the seed and not with the neighbour, so a slow gradient cannot creep beyond the
  // tolerance. With a seed red of 100 and a tolerance of 10, reds from 90 to 110 match.
  auto similar = [&](int px, int py) {
    const QRgb c = reinterpret_cast<const QRgb*>(Image.constScanLine(py))[px];
    return std::abs(qRed(c) - qRed(seed)) <= Tolerance &&
           std::abs(qGreen(c) - qGreen(seed)) <= Tolerance &&
           std::abs(qBlue(c) - qBlue(seed)) <= Tolerance &&
           std::abs(qAlpha(c) - qAlpha(seed)) <= Tolerance;
  };
  // Scanline flood fill: each run is filled once, then the rows above and below are seeded.
  std::vector<QPoint> stack{{x, y}};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    uchar* row = shape.scanLine(p.y());
    // The shape doubles as the visited set. A point may have been filled by another run since it
    // was pushed, and skipping it here makes the fill end.
    if (row[p.x()] || !similar(p.x(), p.y())) continue;
    int l = p.x(), r = p.x();
    while (l > 0 && !row[l - 1] && similar(l - 1, p.y())) --l;
    while (r + 1 < Image.width() && !row[r + 1] && similar(r + 1, p.y())) ++r;
    std::fill(row + l, row + r + 1, 255);
    for (int ny : {p.y() - 1, p.y() + 1}) {
      if (ny < 0 || ny >= Image.height()) continue;
      const uchar* nrow = shape.constScanLine(ny);
      bool inRun = false;
      // Pushes only the first pixel of each stretch of candidates: with 3, 4 and 7 matching, 3 and
      // 7 are pushed, and each run widens itself when popped. Staying within l to r keeps diagonal
      // neighbours out.
      for (int nx = l; nx <= r; ++nx) {
        const bool candidate = !nrow[nx] && similar(nx, ny);
        if (candidate && !inRun) stack.push_back({nx, ny});
        inRun = candidate;
      }
    }
  }
  Apply(shape, Add);
}

void TVkSelection::Finish() {
  fOutline.clear();
  fEmpty = true;
  int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
  const int w = fMask.Width(), h = fMask.Height();
  // Outside the mask counts as unselected, so a selection touching the image border gets an
  // outline there as well.
  auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && fMask.ScanLine(y)[x] != 0;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (fMask.ScanLine(y)[x]) {
        fEmpty = false;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  fBounds = fEmpty ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
  if (fEmpty) return;
  // Horizontal edges (above row y), joined into runs.
  for (int y = minY; y <= maxY + 1; ++y) {
    int start = -1;
    // Goes one column past maxX, where edge is forced to false, so that a run reaching the right
    // side is closed. A single pixel (2, 3) gives the lines (2,3)-(3,3) and (2,4)-(3,4) here and
    // two vertical ones below.
    for (int x = minX; x <= maxX + 1; ++x) {
      const bool edge = x <= maxX && at(x, y) != at(x, y - 1);
      if (edge && start < 0) start = x;
      if (!edge && start >= 0) {
        fOutline.emplace_back(start, y, x, y);
        start = -1;
      }
    }
  }
  // Vertical edges (left of column x).
  for (int x = minX; x <= maxX + 1; ++x) {
    int start = -1;
    for (int y = minY; y <= maxY + 1; ++y) {
      const bool edge = y <= maxY && at(x, y) != at(x - 1, y);
      if (edge && start < 0) start = y;
      if (!edge && start >= 0) {
        fOutline.emplace_back(x, start, x, y);
        start = -1;
      }
    }
  }
}

}  // namespace tessaly
