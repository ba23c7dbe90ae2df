/*
 * Draws simple shapes into bitmaps and prepares layer renderings for use as masks or sized copies.
 * Rectangles, ellipses and lines are all broken down into clipped rectangle fills, so one routine
 * decides how colour and alpha are stored. The remaining helpers work on whole bitmaps: they
 * invert rows, fold alpha into grey, find the visible area, or scale, border and centre a copy.
 * They keep no state between calls, apart from reading the global grey coefficients.
 */
#include "layers/layerraster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/vkglobals.h"
#include "platform/vkcolors.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// Grey level with the global colour-to-grey coefficients.
uint8_t GreyOf(const TRGB& c) {
  const TVkGlobalSettings& g = VkGlobalSettings();
  return static_cast<uint8_t>(
      (c.r * g.RedToGrayCoef() + c.g * g.GreenToGrayCoef() + c.b * g.BlueToGrayCoef()) / 100);
}

// Fills a rectangle (inclusive corners, clipped) with the ink's colour and alpha.
void PutRect(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVkInk& ink) {
  // Clipping comes first, so callers may pass boxes partly or wholly outside the bitmap; a box
  // with nothing left inside returns before any alpha channel is created.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bmp.Width() - 1);
  y2 = std::min(y2, bmp.Height() - 1);
  if (x1 > x2 || y1 > y2) return;
  bmp.FillRect(x1, y1, x2, y2, ink.Value);
  // Opaque ink must also be written to an existing channel, or a shape drawn over transparent
  // pixels would stay invisible.
  if (ink.Alpha < 255 || bmp.HasAlphaChannel()) {
    TVkBitmap* alpha = bmp.AlphaChannel();
    alpha->FillRect(x1, y1, x2, y2, ink.Alpha);
    // The channel now holds values below 255, so it may no longer be marked as fully opaque.
    // Opaque ink leaves the mark as it is.
    if (ink.Alpha < 255) alpha->SetFull(false);
  }
}

void PutSpan(TVkBitmap& bmp, int32_t y, int32_t x1, int32_t x2, const TVkInk& ink) {
  PutRect(bmp, x1, y, x2, y, ink);
}

void PutPixel(TVkBitmap& bmp, int32_t x, int32_t y, const TVkInk& ink) {
  PutSpan(bmp, y, x, x, ink);
}

// Inside test of the ellipse inscribed in the box, for the centre of pixel (x, y).
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  // A radius of zero or less contains nothing. FrameEllipsePx relies on this when its pen is as
  // thick as the radius: the hole disappears and the ellipse comes out filled.
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

int64_t UsedRowBytes(TVkBitmap& bmp) {
  // Rounds up to whole bytes and leaves out row padding: 10 pixels of 1 bit take (10 + 7) / 8 = 2
  // bytes.
  return (static_cast<int64_t>(bmp.Width()) * PixelFormatFacts(bmp.PixelFormat()).Bits + 7) / 8;
}

}  // namespace

TVkInk MakeInk(TColor color, double opacity) {
  TVkInk ink;
  ink.Value = ColorToRGB(color);
  // Opacity 0.2 gives 51; values outside 0 to 1 are clamped before the cast, which would otherwise
  // wrap them.
  ink.Alpha = static_cast<uint8_t>(std::clamp<int64_t>(Round(255.0 * opacity), 0, 255));
  return ink;
}

void FillRectPx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVkInk ink) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  PutRect(bmp, x1, y1, x2, y2, ink);
}

void FrameRectPx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                 TVkInk ink) {
  if (w < 1) return;
  // When the two opposite bars would meet or overlap there is no hole left, so the box is filled:
  // a width of 10 with w = 5 gets here, with w = 4 it does not.
  if (x2 - x1 + 1 <= 2 * w || y2 - y1 + 1 <= 2 * w) {
    FillRectPx(bmp, x1, y1, x2, y2, ink);
    return;
  }
  FillRectPx(bmp, x1, y1, x2, y1 + w - 1, ink);
  FillRectPx(bmp, x1, y2 - w + 1, x2, y2, ink);
  // The side bars run only between the top and bottom bars, so no pixel is filled twice.
  FillRectPx(bmp, x1, y1 + w, x1 + w - 1, y2 - w, ink);
  FillRectPx(bmp, x2 - w + 1, y1 + w, x2, y2 - w, ink);
}

void FillEllipsePx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVkInk ink) {
  // The corners are inclusive, so the box spans x1 to x2 + 1 and pixel centres lie at x + 0.5. A
  // box from 0 to 9 has centre 5 and radius 5.
  const double cx = (x1 + x2 + 1) / 2.0, cy = (y1 + y2 + 1) / 2.0;
  const double rx = (x2 - x1 + 1) / 2.0, ry = (y2 - y1 + 1) / 2.0;
  for (int32_t y = std::max(y1, 0); y <= std::min(y2, bmp.Height() - 1); ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    if (dy * dy > 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    // Solves the ellipse for the first and last pixel centre inside the row. For the box 0 to 9 at
    // y = 0, half is about 2.18, which gives pixels 3 to 6.
    const int32_t from = static_cast<int32_t>(std::ceil(cx - half - 0.5));
    const int32_t to = static_cast<int32_t>(std::floor(cx + half - 0.5));
    PutSpan(bmp, y, from, to, ink);
  }
}

void FrameEllipsePx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                    TVkInk ink) {
  if (w < 1) return;
  const double cx = (x1 + x2 + 1) / 2.0, cy = (y1 + y2 + 1) / 2.0;
  const double rx = (x2 - x1 + 1) / 2.0, ry = (y2 - y1 + 1) / 2.0;
  for (int32_t y = std::max(y1, 0); y <= std::min(y2, bmp.Height() - 1); ++y)
    for (int32_t x = std::max(x1, 0); x <= std::min(x2, bmp.Width() - 1); ++x)
      if (InEllipse(x, y, cx, cy, rx, ry) && !InEllipse(x, y, cx, cy, rx - w, ry - w))
        PutPixel(bmp, x, y, ink);
}

void DrawLinePx(TVkBitmap& bmp, double x0, double y0, double x1, double y1, double w, TVkInk ink) {
  // Half a pixel is the smallest radius, so that very thin lines still reach pixel centres. Whole
  // coordinates are pixel centres here, unlike in the ellipse code.
  const double r = std::max(0.5, w / 2);
  const int32_t bx1 = static_cast<int32_t>(std::floor(std::min(x0, x1) - r));
  const int32_t bx2 = static_cast<int32_t>(std::ceil(std::max(x0, x1) + r));
  const int32_t by1 = static_cast<int32_t>(std::floor(std::min(y0, y1) - r));
  const int32_t by2 = static_cast<int32_t>(std::ceil(std::max(y0, y1) + r));
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int32_t y = std::max(by1, 0); y <= std::min(by2, bmp.Height() - 1); ++y)
    for (int32_t x = std::max(bx1, 0); x <= std::min(bx2, bmp.Width() - 1); ++x) {
      // t is the place along the line nearest to the pixel. Clamping it to the end points makes
      // the round ends, and a line of zero length uses t = 0 and becomes a dot. For (0,0)-(10,0)
      // with w = 4, pixel (11,1) clamps to t = 1, has squared distance 2 and is drawn.
      double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
      if (ex * ex + ey * ey <= r * r) PutPixel(bmp, x, y, ink);
    }
}

void NegateBitmap(TVkBitmap& bmp) {
  if (bmp.IsEmpty()) return;
  const int64_t bytes = UsedRowBytes(bmp);
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = static_cast<uint8_t*>(bmp.GetScanline(y));
    for (int64_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
  }
}

void MakeMaskBitmap(TVkBitmap& bmp) {
  if (bmp.IsEmpty()) return;
  const int32_t w = bmp.Width(), h = bmp.Height();
  TVkBitmap grey;
  grey.Allocate(w, h, vk8g, -1, 255);
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  for (int32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> levels(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) levels[x] = GreyOf(bmp.Pixels(x, y));
    if (alpha) {
      const uint8_t* a = static_cast<uint8_t*>(alpha->GetScanline(y));
      // Transparent pixels become black in the mask: level 200 with alpha 128 gives 200 * 128 /
      // 255 = 100.
      for (int32_t x = 0; x < w; ++x) levels[x] = static_cast<uint8_t>(levels[x] * a[x] / 255);
    }
    std::memcpy(grey.GetScanline(y), levels.data(), levels.size());
  }
  // The result is built apart and assigned last, because bmp and its alpha channel are still being
  // read in the loop.
  bmp.Assign(grey);
}

bool AlphaBounds(TVkBitmap& bmp, TRect& box) {
  if (bmp.IsEmpty()) return false;
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  if (!alpha) {
    box = {0, 0, bmp.Width() - 1, bmp.Height() - 1};
    return true;
  }
  bool any = false;
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    const uint8_t* a = static_cast<uint8_t*>(alpha->GetScanline(y));
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      if (a[x] == 0) continue;
      // The first visible pixel seeds the box, whose corners are inclusive. If there is none, box
      // keeps the caller's values.
      if (!any) {
        box = {x, y, x, y};
        any = true;
      }
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x);
      box.Top = std::min(box.Top, y);
      box.Bottom = std::max(box.Bottom, y);
    }
  }
  return any;
}

void FitCopyToSize(TVkBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, int32_t layerW,
                   int32_t layerH, bool EnableAlpha, bool UseDisplayAR, TResampleFilter filter,
                   TColor borderColor, double borderWidth) {
  if (Dest.IsEmpty()) return;
  // The original size is kept because Dest is resampled before the border width is scaled.
  const double ow = Dest.Width(), oh = Dest.Height();
  int32_t w = CreateWidth, h = CreateHeight;
  if (UseDisplayAR) {
    // The smaller ratio makes the layer fit both ways: a 200 x 100 layer in 100 x 100 gets scale
    // 0.5 and becomes 100 x 50. The lower clamp keeps very flat layers at least one pixel high.
    const double scale = std::min(static_cast<double>(CreateWidth) / std::max(1, layerW),
                                  static_cast<double>(CreateHeight) / std::max(1, layerH));
    w = static_cast<int32_t>(std::clamp<int64_t>(Round(layerW * scale), 1, CreateWidth));
    h = static_cast<int32_t>(std::clamp<int64_t>(Round(layerH * scale), 1, CreateHeight));
  }
  if (Dest.Width() != w || Dest.Height() != h) Dest.Resample(w, h, filter);
  if (borderColor != clNone && borderWidth > 0) {
    // The width is given in pixels of the unscaled Dest: 4 at half size becomes 2. Drawing after
    // the resampling keeps the edge sharp, and drawing before the centring puts it around the
    // image, not around the margins.
    const int64_t bw = Round(borderWidth * std::min(h / oh, w / ow));
    if (bw >= 1)
      FrameRectPx(Dest, 0, 0, w - 1, h - 1, static_cast<int32_t>(bw), MakeInk(borderColor));
  }
  if (UseDisplayAR) {
    // The alpha channel has to exist before Resize so that the added margins can be transparent.
    if (EnableAlpha) Dest.AlphaChannel();
    Dest.Resize(CreateWidth, CreateHeight, static_cast<double>(clWhite), 0, vkhCenter, vkvCenter);
  }
  if (!EnableAlpha) Dest.RemoveAlphaChannel(false, clBlack);
}

}  // namespace tessaly
