// Recognisable pictures for tests (and the fuzz seeds), without the test framework.
#pragma once

#include <cstdint>

#include "bitmap/vkxBitmaps.h"

namespace tessaly::testing {

// Paints every pixel of an allocated bitmap {v, v + x, v + y} (blue, green, red): pixel (0, 0)
// is v in every channel, and the rest still tells where each pixel came from.
inline void Paint(TVkBitmap& b, uint8_t v) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.SetPixels(x, y, TRGB{v, static_cast<uint8_t>(v + x), static_cast<uint8_t>(v + y)});
}

// Makes b a W x H vk24RGB bitmap with a pattern that differs per seed; with alpha, the alpha
// channel runs through every value (0 included) so that nothing is fully opaque.
inline void Paint(TVkBitmap& b, int w, int h, int seed, bool alpha) {
  b.Allocate(w, h, vk24RGB, clBlack, 255);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<TRGB*>(b.GetScanline(y));
    for (int x = 0; x < w; ++x)
      row[x] = {static_cast<uint8_t>(x * 7 + seed), static_cast<uint8_t>(y * 13 + seed * 3),
                static_cast<uint8_t>((x ^ y) + seed * 5)};
  }
  if (!alpha) return;
  TVkBitmap* a = b.AlphaChannel();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      a->GetScanline(y)[x] = static_cast<uint8_t>((x + y * w + seed) * 37);
  a->SyncFull();
}

}  // namespace tessaly::testing
