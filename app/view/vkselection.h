// The view's selection: a mask in layer 0's pixels (8 bits, 255 selected) built by the
// selection tools, and its outline as pixel-edge segments for the marching ants.
#pragma once

#include <QImage>
#include <QLine>
#include <QPolygonF>
#include <QRect>
#include <vector>

#include "bitmap/vkmask.h"

namespace tessaly {

class TVkSelection {
 public:
  // Sets the mask size (layer 0's); a different size drops the selection.
  void SetSize(int Width, int Height);
  bool Empty() const { return fEmpty; }
  void Clear();
  const TVkMask& Mask() const { return fMask; }
  bool Selected(int x, int y) const;
  // Shapes in layer 0 pixels; Add keeps what was selected, else the shape replaces it.
  void SelectRect(const QRect& Rect, bool Add = false);
  void SelectEllipse(const QRect& Box, bool Add = false);
  void SelectPolygon(const QPolygonF& Points, bool Add = false);
  // Pixels 4-connected to (x, y) whose every channel of Image (premultiplied ARGB32, layer 0's
  // size) differs by at most Tolerance from the seed's.
  void SelectMagicWand(const QImage& Image, int x, int y, int Tolerance, bool Add = false);
  // Bounding box of the selected pixels (empty when nothing is selected).
  QRect Bounds() const { return fBounds; }
  // Edges between selected and unselected pixels, in pixel-corner coordinates.
  const std::vector<QLine>& Outline() const { return fOutline; }

 private:
  void Apply(const QImage& Shape, bool Add);  // Grayscale8 of the mask's size
  void Finish();
  TVkMask fMask;
  bool fEmpty = true;
  QRect fBounds;
  std::vector<QLine> fOutline;
};

}  // namespace tessaly
