// Painting a colour over a rectangle of a bitmap, opaque or with constant opacity.
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkprogress.h"

namespace tessaly {

// Paints Color over [x1, x2) x [y1, y2) (clipped). Opacity >= 1 sets the pixels (vk1g: white
// unless the colour's red byte is 0; vk8g: the colour's gray; vk24RGB: the colour; other formats:
// the bitmap's rectangle fill). Opacity < 1 blends with constant alpha round(Opacity * 255)
// through the framework canvas, one row at a time. The alpha channel is not changed.
void FillBitmapRect(TVkBitmap& bmp, const TRGB& Color, double Opacity, int x1, int y1, int x2,
                    int y2, const TPercentCallback& progress = {});

}  // namespace tessaly
