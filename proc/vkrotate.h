// Rotation of a bitmap's picture together with its alpha channel by any angle.
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkprogress.h"

namespace tessaly {

// Turns the picture counter-clockwise (as seen on screen) by Angle degrees; the uncovered area
// gets BackgroundColor, or becomes transparent when it is clNone. An existing alpha channel (or
// one created for clNone) turns alongside with background 0. vk24RGB and vk1g pictures use the
// three-shear rotation (vkrFast), bilinear or bicubic interpolation, or the 1-bit moves; mode
// vkrNone and the other formats use the nearest-pixel rotation. Angle 0 and an empty bitmap
// change nothing. Progress comes from the picture's rotation.
void RotateBitmap(TVkBitmap& bmp, double Angle, TVkAntialiasMode AntiAliasMode,
                  TColor BackgroundColor, const TPercentCallback& progress = {});

}  // namespace tessaly
