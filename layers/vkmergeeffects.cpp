/*
 * Edits pictures in place: a solid band along the edges, an alpha ramp towards them, or a tint on
 * opaque pixels near transparency. Each routine leaves an empty picture alone, as it does when its
 * size argument is below 1, and calls Changed() after the pixels are written. The tint inverts the
 * alpha into a separate 8-bit shade, blurs it and uses it as a per-pixel blend weight, so the
 * picture's own alpha stays as it was.
 */
#include "layers/vkmergeeffects.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"
#include "io/vkiolimits.h"
#include "proc/vkblur.h"

namespace tessaly {

void DrawLayerFrame(TVkBitmap& bmp, TColor colour, int penWidth) {
  if (bmp.IsEmpty() || penWidth < 1 || bmp.PixelFormat() != vk24RGB) return;
  const TRGB c = TColor2TRGB(colour);
  const int w = bmp.Width(), h = bmp.Height();
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  for (int y = 0; y < h; ++y) {
    // With a height of 10 and a pen of 2 these are rows 0, 1, 8 and 9. A pen of at least half the
    // height covers the whole picture.
    const bool band = y < penWidth || y >= h - penWidth;
    TRGB* row = reinterpret_cast<TRGB*>(bmp.Scanline(y));
    uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (band || x < penWidth || x >= w - penWidth) {
        row[x] = c;
        if (a) a[x] = 255;
      }
    }
  }
  bmp.Changed();
}

void FeatherAlphaEdges(TVkBitmap& bmp, int pixels) {
  if (bmp.IsEmpty() || pixels < 1) return;
  TVkBitmap* alpha = bmp.AlphaChannel();
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 0; y < h; ++y) {
    uint8_t* a = alpha->Scanline(y);
    const int dy = std::min(y, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const int d = std::min(dy, std::min(x, w - 1 - x)) + 1;  // 1 on the outermost pixels
      // With pixels = 4 an alpha of 200 becomes 50, 100 and 150 on the three outer rings and is
      // kept from the fourth inwards.
      if (d < pixels) a[x] = static_cast<uint8_t>(a[x] * d / pixels);
    }
  }
  alpha->SetFull(false);
  bmp.Changed();
}

void ApplyInnerShadow(TVkBitmap& bmp, int radius, int offsetX, int offsetY, TColor colour,
                      int intensity) {
  if (bmp.IsEmpty() || radius < 1 || bmp.PixelFormat() != vk24RGB) return;
  const int w = bmp.Width(), h = bmp.Height();
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  // The shape's transparency, with a transparent border so that the picture's own edges count.
  const int64_t pad64 =
      int64_t{radius} * 2 + std::max(std::abs(int64_t{offsetX}), std::abs(int64_t{offsetY}));
  // Radius and offsets come from layer files too: the padded shade must stay a picture we
  // would load, not one of terabytes.
  if ((w + 2 * pad64) * (h + 2 * pad64) > MaxImagePixels()) {
    throw EVkException("inner glow of radius " + std::to_string(radius) + " and offset " +
                       std::to_string(offsetX) + ", " + std::to_string(offsetY) +
                       " is too large for a " + std::to_string(w) + " x " + std::to_string(h) +
                       " picture");
  }
  const int pad = static_cast<int>(pad64);
  TRaster shade(w + 2 * pad, h + 2 * pad, 1);
  const int sw = shade.width, sh = shade.height;
  std::fill(shade.data.begin(), shade.data.end(), 255);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    uint8_t* s = shade.Row(y + pad) + pad;
    // Inverted alpha: 255 where transparent, 0 where opaque. Without an alpha channel only the
    // border around the picture casts a shade.
    for (int x = 0; x < w; ++x) s[x] = static_cast<uint8_t>(255 - (a ? a[x] : 255));
  }
  GaussBlur(shade, radius);
  const TRGB c = TColor2TRGB(colour);
  const int k = std::clamp(intensity, 0, 100);
  for (int y = 0; y < h; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(bmp.Scanline(y));
    const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    // Subtracting moves the shade along the offset: with offsetY = 3, picture row 0 reads shade
    // row pad - 3, inside the border.
    const int sy = y + pad - offsetY;
    for (int x = 0; x < w; ++x) {
      const int sx = x + pad - offsetX;
      const int s = (sx >= 0 && sx < sw && sy >= 0 && sy < sh) ? shade.Row(sy)[sx] : 255;
      // Weight 0..255*100*255: shadow strength x intensity x the pixel's own opacity.
      const int64_t wgt = static_cast<int64_t>(s) * k * (a ? a[x] : 255);
      // At intensity 50 a full shade over an opaque pixel weighs 3,251,250 of 6,502,500, so 200
      // blended towards 0 gives 100.
      const int64_t full = 255LL * 100 * 255;
      auto mix = [&](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>((p * (full - wgt) + q * wgt) / full);
      };
      row[x] = {mix(row[x].b, c.b), mix(row[x].g, c.g), mix(row[x].r, c.r)};
    }
  }
  bmp.Changed();
}

}  // namespace tessaly
