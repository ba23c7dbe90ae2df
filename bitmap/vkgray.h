// Gray values of colours, and clamped float-to-integer scaling, as the conversions use them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

// The global colour-to-gray coefficients in hundredths (default 21, 71, 8).
struct TGrayWeights {
  int r = 21, g = 71, b = 8;
  static TGrayWeights Current();  // read from the global settings
};

// (R * CR + G * CG + B * CB) div 100, kept in 0..255 whatever the coefficients.
inline uint8_t Gray8(int r, int g, int b, const TGrayWeights& w) {
  const int64_t v = (int64_t{r} * w.r + int64_t{g} * w.g + int64_t{b} * w.b) / 100;
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}
inline uint8_t Gray8(const TRGB& c, const TGrayWeights& w) {
  return Gray8(c.r, c.g, c.b, w);
}

// Rec. 709 weights on 16-bit components.
inline uint16_t Gray16(uint32_t r16, uint32_t g16, uint32_t b16) {
  return static_cast<uint16_t>((212 * r16 + 713 * g16 + 75 * b16) / 1000);
}

// Rec. 709 weights on components in 0..255, as a value 0..1.
inline float GrayF(double r, double g, double b) {
  return static_cast<float>((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255);
}

// Trunc(v * scale) for a gray value v in 0..1; values outside (and NaN) are held to 0..scale.
inline uint32_t FloatToLevel(float v, uint32_t scale) {
  if (!(v > 0)) return 0;
  if (v >= 1) return scale;
  return static_cast<uint32_t>(static_cast<double>(v) * scale);
}
inline uint8_t FloatTo8(float v) {
  return static_cast<uint8_t>(FloatToLevel(v, 255));
}
inline uint16_t FloatTo16(float v) {
  return static_cast<uint16_t>(FloatToLevel(v, 65535));
}

}  // namespace tessaly
