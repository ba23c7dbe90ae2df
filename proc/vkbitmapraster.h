// Moving pictures between a TVkBitmap and a packed TRaster (used bytes of each row only).
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkraster.h"

namespace tessaly {

// Bytes per pixel of a format as a raster counts them: 0 for vk1g (one bit per pixel).
inline int RasterBytesPerPixel(TVkPixelFormat f) {
  return PixelFormatFacts(f).BytesPerPixel;
}

// A copy of the bitmap's pixels.
TRaster RasterFromBitmap(TVkBitmap& bmp);

// dst := the raster's pixels in `format` (allocated unfilled at the raster's size); the palette
// and alpha channel of dst are not touched. False when the allocation fails.
bool RasterToBitmap(const TRaster& raster, TVkBitmap& dst, TVkPixelFormat format);

// The alpha channel (created when missing), brought to the picture's size when it differs.
TVkBitmap& AlphaAtPictureSize(TVkBitmap& bmp);

// bmp takes over target's picture (size, format, pixels, palette, alpha channel) and keeps its
// own colour profile, display settings and file parameters; a wrapped framework bitmap stays
// wrapped. target is left in an unspecified state.
void AdoptPicture(TVkBitmap& bmp, TVkBitmap& target);

}  // namespace tessaly
