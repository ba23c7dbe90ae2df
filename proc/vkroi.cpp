/*
 * Finds the extent of a selection mask and writes a rectangular region back into a larger bitmap
 * through that mask. CopyThroughMask runs CopyRaster over the picture and, where needed, again
 * over the alpha channel with the same offsets. Mask coordinates are those of the destination, not
 * of the region.
 */
#include "proc/vkroi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/vkmask.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

// The bounds are tested before GetPixel, so places beyond the mask count as unselected and a mask
// smaller than the bitmap is allowed.
bool Selected(const TVkMask& mask, int x, int y) {
  return x >= 0 && y >= 0 && x < mask.Width() && y < mask.Height() && mask.GetPixel(x, y) != 0;
}

// Copies the selected pixels of one raster into another of the same format.
void CopyRaster(TVkBitmap& region, TVkBitmap& dest, const TVkMask& mask, int ox, int oy) {
  const int bits = region.BitCount();
  // Only the depth is compared; two different formats of equal depth would be copied byte for
  // byte.
  if (bits != dest.BitCount()) return;
  const int bytes = bits / 8;
  const int w = region.Width(), h = region.Height();
  std::vector<uint8_t> row(static_cast<size_t>(region.RowLen()));
  for (int y = 0; y < h; ++y) {
    const int dy = oy + y;
    if (dy < 0 || dy >= dest.Height()) continue;
    // A file-backed row stays valid only until the next row request, so keep a copy.
    std::memcpy(row.data(), region.Scanline(y), row.size());
    uint8_t* out = dest.Scanline(dy);
    for (int x = 0; x < w; ++x) {
      const int dx = ox + x;
      if (dx < 0 || dx >= dest.Width() || !Selected(mask, dx, dy)) continue;
      // At 1 bit per pixel `bytes` is 0, so pixels have to move as single bits.
      if (bits == 1) {
        SetRowBit(out, dx, RowBit(row.data(), x));
      } else {
        std::memcpy(out + static_cast<size_t>(dx) * bytes,
                    row.data() + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
      }
    }
  }
}

}  // namespace

bool MaskBoundingBox(const TVkMask& Mask, int& x1, int& y1, int& x2, int& y2) {
  bool any = false;
  for (int y = 0; y < Mask.Height(); ++y) {
    for (int x = 0; x < Mask.Width(); ++x) {
      if (Mask.GetPixel(x, y) == 0) continue;
      if (!any) {
        x1 = x2 = x;
        y1 = y2 = y;
        any = true;
      }
      x1 = std::min(x1, x);
      x2 = std::max(x2, x);
      y1 = std::min(y1, y);
      y2 = std::max(y2, y);
    }
  }
  // With nothing selected the four outputs keep whatever the caller had in them.
  if (!any) return false;
  // Makes the far edges exclusive: a single selected pixel at (3, 5) gives 3, 5, 4, 6.
  ++x2;
  ++y2;
  return true;
}

void CopyThroughMask(TVkBitmap& Region, TVkBitmap& Dest, const TVkMask& Mask, int OffsetX,
                     int OffsetY) {
  CopyRaster(Region, Dest, Mask, OffsetX, OffsetY);
  TVkBitmap* alpha = Region.AlphaChannelOpt();
  // A missing or fully opaque region alpha ends the work here, and the alpha of Dest is left as it
  // was.
  if (!alpha || alpha->SyncFull()) return;
  TVkBitmap* destAlpha = Dest.AlphaChannel();
  CopyRaster(*alpha, *destAlpha, Mask, OffsetX, OffsetY);
  destAlpha->SetFull(false);
}

}  // namespace tessaly
