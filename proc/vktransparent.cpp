/*
 * Makes pixels of a chosen colour range take a given alpha: the box is clipped to the picture, the
 * alpha channel is fetched, and matching pixels are overwritten row by row. Only after the loop is
 * that channel copied into the fourth bytes of vk32RGB and its Full flag refreshed.
 */
#include "proc/vktransparent.h"

#include <algorithm>

#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"
#include "proc/vkbitmapraster.h"

namespace tessaly {

bool SetTransparentColorsInRect(TVkBitmap& bmp, const TRGB& MinColor, const TRGB& MaxColor,
                                int Alpha, int x1, int y1, int x2, int y2,
                                const TPercentCallback& progress) {
  const TVkPixelFormat format = bmp.PixelFormat();
  if (format != vk24RGB && format != vk32RGB && format != vk1g) return false;
  // A box that is inverted or lies outside the picture ends up empty, and the loop then runs zero
  // times.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bmp.Width());
  y2 = std::min(y2, bmp.Height());
  // The alpha of a vk32RGB image kept in its fourth bytes moves to the channel first, so that
  // pixels outside the box keep their transparency.
  if (format == vk32RGB && !bmp.HasAlphaChannel() && bmp.AlphaLocation() == iaRGBA)
    bmp.SetAlphaLocation(iaAlphaChannel);
  TVkBitmap& alpha = AlphaAtPictureSize(bmp);
  // 256 becomes 0 and -1 becomes 255.
  const uint8_t value = static_cast<uint8_t>(Alpha & 0xFF);
  const bool matchWhite = MinColor.r > 0;
  const int bpp = format == vk24RGB ? 3 : 4;
  auto inBox = [&](const uint8_t* p) {
    return p[0] >= MinColor.b && p[0] <= MaxColor.b && p[1] >= MinColor.g && p[1] <= MaxColor.g &&
           p[2] >= MinColor.r && p[2] <= MaxColor.r;
  };
  TProgressGate gate(progress);
  for (int y = y1; y < y2; ++y) {
    const uint8_t* row = bmp.GetScanline(y);
    uint8_t* out = alpha.GetScanline(y);
    for (int x = x1; x < x2; ++x) {
      const bool hit =
          format == vk1g ? RowBit(row, x) == matchWhite : inBox(row + static_cast<size_t>(x) * bpp);
      if (hit) out[x] = value;
    }
    // Ten rows give 10 after the first (100 / 9.5) and 105 after the last, hence the cap at 100.
    const int pct = static_cast<int>(Trunc((y - y1 + 1) * 100.0 / (y2 - 1 - y1 + 0.5)));
    gate.Report(std::min(pct, 100));
  }
  if (format == vk32RGB) bmp.SynchronizeRGBA(false, false);
  alpha.SyncFull();
  return true;
}

}  // namespace tessaly
