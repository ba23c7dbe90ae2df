#include "proc/vkshadow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bitmap/vkbitmap_util.h"
#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"
#include "proc/vkbitmapraster.h"
#include "proc/vkblur.h"

namespace tessaly {
namespace {

// src shifted by (dx, dy) into a raster of the same size filled with 0, clipped.
TRaster Shifted(const TRaster& src, int dx, int dy) {
  TRaster out(src.width, src.height, 1);
  const int64_t x0 = std::max<int64_t>(0, dx),
                x1 = std::min<int64_t>(src.width, src.width + int64_t{dx});
  const int64_t y0 = std::max<int64_t>(0, dy),
                y1 = std::min<int64_t>(src.height, src.height + int64_t{dy});
  for (int64_t y = y0; y < y1 && x0 < x1; ++y)
    std::memcpy(out.Row(static_cast<int>(y)) + x0, src.Row(static_cast<int>(y - dy)) + (x0 - dx),
                static_cast<size_t>(x1 - x0));
  return out;
}

// GaussBlur of an 8-bit raster, limited to the box around its non-zero values widened by the
// kernel's reach: everywhere else the blur reads zeros only and gives zeros, and at the box's
// inner edges replication repeats a zero as the real neighbours would. A grown shadow canvas is
// mostly such zeros, so the work follows the picture, not the canvas.
void BlurAroundContent(TRaster& r, double radius, const TPercentCallback& progress) {
  if (radius <= 0 || r.width <= 0 || r.height <= 0) return;
  int x0 = r.width, x1 = -1, y0 = r.height, y1 = -1;
  for (int y = 0; y < r.height; ++y) {
    const uint8_t* row = r.Row(y);
    int first = 0;
    while (first < r.width && row[first] == 0) ++first;
    if (first == r.width) continue;
    int last = r.width - 1;
    while (row[last] == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return;  // all zero: the blur keeps it so
  const int n = MakeGaussKernel(radius).n;
  x0 = std::max(0, x0 - n), y0 = std::max(0, y0 - n);
  x1 = static_cast<int>(std::min<int64_t>(r.width - 1, int64_t{x1} + n));
  y1 = static_cast<int>(std::min<int64_t>(r.height - 1, int64_t{y1} + n));
  if (x0 == 0 && y0 == 0 && x1 == r.width - 1 && y1 == r.height - 1) {
    GaussBlur(r, radius, progress);
    return;
  }
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  TRaster box(w, h, 1);
  for (int y = 0; y < h; ++y) std::memcpy(box.Row(y), r.Row(y0 + y) + x0, static_cast<size_t>(w));
  GaussBlur(box, radius, progress);
  for (int y = 0; y < h; ++y) std::memcpy(r.Row(y0 + y) + x0, box.Row(y), static_cast<size_t>(w));
}

struct TShadowParams {
  uint8_t r, g, b;  // shadow colour
  long double e;    // divisor of pure shadow alpha
  bool divide;      // e != 1
};

uint8_t ShadowAlpha(uint8_t a, const TShadowParams& p) {
  return p.divide ? static_cast<uint8_t>(Trunc(a / p.e)) : a;
}

// A semi-transparent shape pixel over the shadow: colour and alpha of the two layers combined.
void BlendShapePixel(uint8_t* px, uint8_t& alpha, uint8_t o, uint8_t a, const TShadowParams& p) {
  const double lo = o / 255.0, la = a / 255.0;
  const uint8_t shadow[3] = {p.b, p.g, p.r};
  for (int c = 0; c < 3; ++c) {
    const long double v = px[c];
    const int64_t t = Trunc((1.0L - la) * v + static_cast<long double>(la) * shadow[c]);
    px[c] = static_cast<uint8_t>(Trunc((1.0L - lo) * t + static_cast<long double>(lo) * v));
  }
  const double cover = static_cast<double>(lo + (1.0L - lo) * static_cast<long double>(la));
  alpha = static_cast<uint8_t>(Trunc(static_cast<long double>(cover) * 255.0L));
}

}  // namespace

int64_t SoftShadowGrowth(double Radius, int OffsetX, int OffsetY) {
  const int64_t reach = std::max(std::abs(int64_t{OffsetX}), std::abs(int64_t{OffsetY}));
  const double blur = std::clamp(5 * Radius, 0.0, 1e9);
  return std::max<int64_t>(2 * reach + Trunc(blur), 1);
}

void AddSoftShadowToBitmap(TVkBitmap& bmp, double Radius, int OffsetX, int OffsetY, bool AdaptSize,
                           TColor ShadowColor, int Intensity, int BGAlphaThreshold,
                           const TPercentCallback& progress) {
  bmp.AlphaChannel()->SetFull(false);
  if (AdaptSize) {
    const int64_t g = SoftShadowGrowth(Radius, OffsetX, OffsetY);
    if (bmp.Width() + g > std::numeric_limits<int>::max() ||
        bmp.Height() + g > std::numeric_limits<int>::max())
      throw EVkException("Invalid size");
    bmp.Resize(static_cast<int>(bmp.Width() + g), static_cast<int>(bmp.Height() + g), 0.0, 0,
               vkhCenter, vkvCenter);
  }
  if (bmp.IsEmpty()) return;
  TVkBitmap& alphaBmp = AlphaAtPictureSize(bmp);
  TRaster orig = RasterFromBitmap(alphaBmp);
  TRaster shade = orig;
  if (BGAlphaThreshold > 0) {
    for (uint8_t& v : orig.data)
      if (v < BGAlphaThreshold) v = 0;
  }
  BlurAroundContent(shade, Radius, progress);
  if (OffsetX != 0 || OffsetY != 0) shade = Shifted(shade, OffsetX, OffsetY);

  const int intensity = std::clamp(Intensity, 0, 100);
  TShadowParams p;
  const TRGB shadow = ColorBytes(ShadowColor);
  p.r = shadow.r;
  p.g = shadow.g;
  p.b = shadow.b;
  p.e = static_cast<double>(3.0L - (static_cast<long double>(intensity) / 100.0L) * 2.0L);
  p.divide = p.e != 1.0L;

  const TVkPixelFormat format = bmp.PixelFormat();
  const int w = bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* o = orig.Row(y);
    const uint8_t* a = shade.Row(y);
    uint8_t* px = (format == vk24RGB || format == vk1g) ? bmp.GetScanline(y) : nullptr;
    uint8_t* out = alphaBmp.GetScanline(y);
    for (int x = 0; x < w; ++x) {
      if (!px) {
        out[x] = a[x];
      } else if (o[x] == 0 && a[x] != 0) {  // pure shadow
        if (format == vk24RGB) {
          px[3 * x] = p.b, px[3 * x + 1] = p.g, px[3 * x + 2] = p.r;
        } else {
          SetRowBit(px, x, false);
        }
        out[x] = ShadowAlpha(a[x], p);
      } else if (o[x] == 0 || o[x] == 255 || format == vk1g) {
        out[x] = o[x];
      } else {
        BlendShapePixel(px + 3 * x, out[x], o[x], a[x], p);
      }
    }
  }
}

}  // namespace tessaly
