// Colour keying: the alpha of every pixel whose colour lies in a box.
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkprogress.h"

namespace tessaly {

// Pixels of [x1, x2) x [y1, y2) (clipped) whose red, green and blue lie in MinColor..MaxColor
// (inclusive) get alpha Alpha (its low byte). vk24RGB and vk32RGB test the colour bytes (vk32RGB
// then copies the alpha channel into its fourth bytes); vk1g matches set bits when MinColor.r > 0,
// cleared bits otherwise. The alpha channel's Full flag is recomputed. False, with no change, for
// other pixel formats.
bool SetTransparentColorsInRect(TVkBitmap& bmp, const TRGB& MinColor, const TRGB& MaxColor,
                                int Alpha, int x1, int y1, int x2, int y2,
                                const TPercentCallback& progress = {});

}  // namespace tessaly
