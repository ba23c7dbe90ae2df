// Turning a decoded image upright by its EXIF orientation.
#pragma once

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// Applies the transformation EXIF orientation 2 to 8 asks for (mirrors, rotations by 90, 180
// or 270 degrees, transposition) to a bitmap of whole-byte pixels; orientation 1, unknown
// values and 1-bit images are left alone. Answers whether the image was changed; the alpha
// channel follows the image.
bool ApplyExifOrientation(TVkBitmap& Bitmap, int Orientation);

}  // namespace tessaly
