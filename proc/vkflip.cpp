/*
 * Mirrors a bitmap in place, then its alpha channel if there is a non-empty one, using the same
 * routine with each bitmap's own size and depth.
 */
#include "proc/vkflip.h"

#include <cstring>
#include <vector>

#include "proc/vkfliprow.h"

namespace tessaly {
namespace {

void FlipPixels(TVkBitmap& bmp, TFlipDir dir) {
  const int w = bmp.Width(), h = bmp.Height();
  const size_t rowLen = static_cast<size_t>(bmp.RowLen());
  std::vector<uint8_t> a(rowLen), b(rowLen);
  if (dir == fdHorizontal) {
    for (int y = 0; y < h; ++y) {
      uint8_t* row = bmp.GetScanline(y);
      // MirrorRow needs separate source and target, so the row is copied out and mirrored back
      // into its place.
      std::memcpy(a.data(), row, rowLen);
      MirrorRow(a.data(), row, w, bmp.BitCount());
    }
    return;
  }
  // Vertical: rows y and h - 1 - y exchange places; one row address is held at a time.
  for (int y = 0; y < h / 2; ++y) {
    std::memcpy(a.data(), bmp.GetScanline(y), rowLen);
    std::memcpy(b.data(), bmp.GetScanline(h - 1 - y), rowLen);
    std::memcpy(bmp.GetScanline(h - 1 - y), a.data(), rowLen);
    std::memcpy(bmp.GetScanline(y), b.data(), rowLen);
  }
}

}  // namespace

void FlipBitmap(TVkBitmap& bmp, TFlipDir dir) {
  if (dir != fdHorizontal && dir != fdVertical) return;
  if (bmp.IsEmpty()) return;
  FlipPixels(bmp, dir);
  if (TVkBitmap* alpha = bmp.AlphaChannelOpt(); alpha && !alpha->IsEmpty()) FlipPixels(*alpha, dir);
}

}  // namespace tessaly
