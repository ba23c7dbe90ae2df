// The two-colour form of a bitmap, shared by the writers that store 1-bit images.
#pragma once

#include <memory>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// A vk1g copy of Source. A bitmap with exactly two distinct colours keeps them: Palette[0] is
// the darker (lightness (21 r + 71 g + 8 b) / 100, rounded), Palette[1] the lighter, and bit 1
// means the lighter one. Any other bitmap goes through the pixel format conversion to vk1g and
// Palette is black, white.
std::unique_ptr<TVkBitmap> MakeTwoColorCopy(TVkBitmap& Source, TRGB Palette[2]);

}  // namespace tessaly
