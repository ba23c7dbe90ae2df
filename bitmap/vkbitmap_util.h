// Small helpers shared by the bitmap container's source files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/vkglobals.h"
#include "bitmap/vkpixeltypes.h"
#include "platform/vkcolors.h"
#include "platform/vkgraphics.h"
#include "platform/vkrounding.h"

namespace tessaly {

// Gray level of a colour with the global colour-to-gray weights.
inline uint8_t GrayOf(const TRGB& c) {
  const TVkGlobalSettings& g = VkGlobalSettings();
  const int v =
      (c.r * g.RedToGrayCoef() + c.g * g.GreenToGrayCoef() + c.b * g.BlueToGrayCoef()) / 100;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Blue, green and red bytes of a colour (system colours resolved).
inline TRGB ColorBytes(TColor c) {
  c = ColorToRGB(c);
  return {GetBValue(c), GetGValue(c), GetRValue(c)};
}

// The 256-entry colour table of a vk8p palette (entries past the palette are black).
inline std::vector<TRGBQuad> PaletteColorTable(const std::vector<TRGB>& palette) {
  std::vector<TRGBQuad> table(256, TRGBQuad{0, 0, 0, 0});
  for (size_t i = 0; i < palette.size() && i < 256; ++i)
    table[i] = {palette[i].b, palette[i].g, palette[i].r, 0};
  return table;
}

inline uint32_t PackRGBA(const TRGBA& p) {
  uint32_t v;
  std::memcpy(&v, &p, 4);
  return v;
}

// A copy rectangle clipped to both bitmaps; empty when w or h is below 1.
struct TVkCopyRect {
  int srcX, srcY, dstX, dstY, w, h;
  bool Empty() const { return w < 1 || h < 1; }
};

// Shifts negative starts on either side into the rectangle and cuts it to both images. A start
// beyond either image leaves nothing to copy.
inline TVkCopyRect ClipCopyRect(int srcW, int srcH, int dstW, int dstH, int srcX, int srcY,
                                int dstX, int dstY, int w, int h) {
  auto axis = [](int srcSize, int dstSize, int& s, int& d, int& n) {
    if (d < 0) {
      s -= d;
      n += d;
      d = 0;
    }
    if (s < 0) {
      d -= s;
      n += s;
      s = 0;
    }
    if (s >= srcSize || d >= dstSize) n = 0;
    if (n > srcSize - s) n = srcSize - s;
    if (n > dstSize - d) n = dstSize - d;
  };
  axis(srcW, dstW, srcX, dstX, w);
  axis(srcH, dstH, srcY, dstY, h);
  return {srcX, srcY, dstX, dstY, w, h};
}

// The centred span of row i (0..h-1) of an ellipse inscribed in a w x h rectangle.
inline void EllipseSpan(int w, int h, int i, int& start, int& length) {
  const double ry = h / 2.0;
  const double dy = (i + 0.5 - ry) / ry;
  const double f = 1.0 - dy * dy;
  length = f <= 0 ? 0 : static_cast<int>(Round(w * std::sqrt(f)));
  if (length > w) length = w;
  start = (w - length) / 2;
}

}  // namespace tessaly
