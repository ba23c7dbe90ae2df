#include "bitmap/vkconvert_tbitmap.h"

#include <algorithm>
#include <vector>

#include "bitmap/vkconvert_bw.h"
#include "platform/vkgraphics.h"

namespace tessaly {

namespace {

// Rebuilds the bitmap in format pf from a copy of itself, one row at a time.
template <typename RowFn>
void Rebuild(TBitmap& bitmap, TPixelFormat pf, RowFn rowFn) {
  const TBitmap copy = bitmap;
  bitmap.SetPixelFormat(pf);
  for (int y = 0; y < bitmap.Height(); ++y) rowFn(copy.ScanLine(y), bitmap.ScanLine(y));
}

}  // namespace

void ReshapeWrappedTBitmap(TBitmap& bitmap, TVkPixelFormat to, TVkDitherMethod method,
                           const TGrayWeights& weights) {
  const int w = bitmap.Width();
  const TPixelFormat from = bitmap.PixelFormat();
  if (w == 0 || bitmap.Height() == 0) {
    if (to == vk1g) bitmap.SetPixelFormat(pf1bit);
    if (to == vk24RGB) bitmap.SetPixelFormat(pf24bit);
    return;
  }
  if (from == pf1bit && to == vk8g) {
    // Each bit becomes level 0 or 255 under the gray colour table.
    Rebuild(bitmap, pf8bit, [w](const uint8_t* s, uint8_t* d) {
      for (int x = 0; x < w; ++x) d[x] = RowBit(s, x) ? 255 : 0;
    });
    bitmap.SetColorTable(GrayColorTable());
  } else if (from == pf1bit && to == vk24RGB) {
    Rebuild(bitmap, pf24bit, [w](const uint8_t* s, uint8_t* d) {
      for (int x = 0; x < w; ++x) std::fill_n(d + x * 3, 3, RowBit(s, x) ? 255 : 0);
    });
  } else if (from == pf8bit && to == vk24RGB) {
    bitmap.SetPixelFormat(pf24bit);
  } else if (from == pf24bit && to == vk1g) {
    const TBitmap copy = bitmap;
    bitmap.SetPixelFormat(pf1bit);
    bitmap.SetColorTable(BlackWhiteColorTable());
    TBWSource src;
    src.format = vk24RGB;
    src.width = w;
    src.height = copy.Height();
    src.row = [&copy](int y) { return copy.ScanLine(y); };
    BinarizeRows(
        src, [&bitmap](int y) { return bitmap.ScanLine(y); }, method, weights);
  } else if (from == pf24bit && to == vk8g) {
    Rebuild(bitmap, pf8bit, [w, &weights](const uint8_t* s, uint8_t* d) {
      for (int x = 0; x < w; ++x) d[x] = Gray8(s[x * 3 + 2], s[x * 3 + 1], s[x * 3], weights);
    });
    bitmap.SetColorTable(GrayColorTable());
  } else if (from == pf24bit && to == vk32RGB) {
    bitmap.SetPixelFormat(pf32bit);
  } else if (from == pf32bit && to == vk24RGB) {
    bitmap.SetPixelFormat(pf24bit);
  }
}

}  // namespace tessaly
