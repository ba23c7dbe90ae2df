// One-row pixel converters between formats: the direct entries of the conversion matrix.
// Pairs without an entry go through vk24RGB, to vk1g (see vkconvert_bw.h) or through the
// quantizer (vk24RGB to vk8p).
#pragma once

#include <cstdint>

#include "bitmap/vkgray.h"
#include "bitmap/vkpixeltypes.h"

namespace tessaly {

struct TRowContext {
  int width = 0;
  const TRGB* palette = nullptr;  // 256 entries of a vk8p source
  TGrayWeights weights;
  // Display window of vk8g / vk16g sources going to vk24RGB; equal values mean none.
  double blackValue = 0, whiteValue = 0;
};

using TRowConverter = void (*)(const uint8_t* src, uint8_t* dst, const TRowContext& ctx);

// The converter for the pair, or nullptr when the pair has no direct entry.
TRowConverter FindRowConverter(TVkPixelFormat from, TVkPixelFormat to);

// The window rule: v in the window Bl..Wh spread over 0..255, below black, above white.
uint8_t WindowLevel(double v, double black, double white);

}  // namespace tessaly
