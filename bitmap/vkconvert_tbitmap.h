// In-place format changes of a wrapped framework TBitmap (vkTBitmap images).
#pragma once

#include "bitmap/vkgray.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// Changes the TBitmap for the pairs a DIB can take in place (empty to 1 or 24 bit, 1 to 8 or
// 24 bit, 8 to 24 bit, 24 to 1, 8 or 32 bit, 32 to 24 bit); leaves it alone for any other.
void ReshapeWrappedTBitmap(TBitmap& bitmap, TVkPixelFormat to, TVkDitherMethod method,
                           const TGrayWeights& weights);

}  // namespace tessaly
