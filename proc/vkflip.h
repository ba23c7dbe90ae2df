// Flipping a bitmap and its alpha channel horizontally or vertically.
#pragma once

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// Mirrors the picture (any pixel format) and then its alpha channel; fdNone does nothing.
// Works row by row through GetScanline, so it suits every pixel location.
void FlipBitmap(TVkBitmap& bmp, TFlipDir dir);

}  // namespace tessaly
