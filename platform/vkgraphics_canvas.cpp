// The framework graphics' drawing: TBitmap's canvas and the graphics' Draw.
#include <algorithm>

#include "platform/vkcanvas.h"
#include "platform/vkerrors.h"
#include "platform/vkgraphics.h"

namespace tessaly {

namespace {

// The rows of a TBitmap as a canvas surface. Device and custom formats hold 32-bit rows.
TCanvasSurface SurfaceOf(TBitmap& bmp) {
  TCanvasSurface s;
  if (bmp.Width() <= 0 || bmp.Height() <= 0 || !bmp.ScanLine(0)) return s;
  s.width = bmp.Width();
  s.height = bmp.Height();
  s.bitCount = bmp.PixelFormat() == pf15bit ? 15 : bmp.BitsPerPixel();
  s.top = bmp.ScanLine(0);
  s.stride = s.height > 1 ? bmp.ScanLine(1) - bmp.ScanLine(0) : -bmp.RowLen();
  for (const TRGBQuad& q : bmp.ColorTable())
    s.palette.push_back(RGBToColor(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return s;
}

}  // namespace

void TGraphic::Draw(TCanvas& /*canvas*/, const TRect& /*rect*/) const {
  throw EInvalidGraphic("This graphic cannot be drawn");
}

TCanvas& TBitmap::Canvas() {
  if (!fCanvas.canvas) {
    fCanvas.canvas = std::make_unique<TCanvas>([this] { return SurfaceOf(*this); },
                                               [this] { SetModified(true); });
  }
  return *fCanvas.canvas;
}

// Copies the pixels into rect of the canvas, stretched by nearest neighbour.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0 || Empty()) return;
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * fHeight / h);
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * fWidth / w);
      canvas.SetPixels(rect.Left + x, rect.Top + y, Pixel(sx, sy));
    }
  }
}

}  // namespace tessaly
