// Reduction of an image to black and white (vk1g rows, bit 1 = white) by one of three methods:
// ordered dithering with the 8 x 8 Bayer matrix, the automatic threshold (gray of the image's
// mean colour), or Floyd-Steinberg error diffusion.
#pragma once

#include <cstdint>
#include <functional>

#include "bitmap/vkgray.h"
#include "bitmap/vkpixeltypes.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// The 8 x 8 ordered-dither matrix, indexed [x mod 8][y mod 8].
extern const uint8_t kBayer8[8][8];

// Rows of a source image in vk8p, vk8g, vk16g, vk24RGB, vk32f or vk48RGB.
struct TBWSource {
  TVkPixelFormat format = vkNull;
  int width = 0, height = 0;
  const TRGB* palette = nullptr;  // 256 entries for vk8p
  std::function<const uint8_t*(int y)> row;
};

// Writes the used bytes of every destination row (dstRow(y) is taken after src.row(y)).
void BinarizeRows(const TBWSource& src, const std::function<uint8_t*(int y)>& dstRow,
                  TVkDitherMethod method, const TGrayWeights& weights);

// Whether BinarizeRows reads this format directly for the method; other formats go through
// vk24RGB first.
bool BinarizeReads(TVkPixelFormat format, TVkDitherMethod method);

}  // namespace tessaly
