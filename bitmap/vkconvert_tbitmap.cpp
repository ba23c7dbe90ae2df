/*
 * Changes the pixel format of a TBitmap in place, choosing a branch by its current and its wanted
 * format. Some pairs are left to the framework's SetPixelFormat; the others copy the bitmap,
 * switch its format and write each row anew from the copy. Where the result is indexed, its colour
 * table is set after the switch.
 */
#include "bitmap/vkconvert_tbitmap.h"

#include <vector>

#include "bitmap/vkconvert_bw.h"
#include "bitmap/vkconvert_rows.h"
#include "platform/vkgraphics.h"

namespace tessaly {

namespace {

// Rebuilds the bitmap in format pf from a copy of itself, each row through the row converter
// of the pair.
void Rebuild(TBitmap& bitmap, TPixelFormat pf, TVkPixelFormat from, TVkPixelFormat to,
             const TGrayWeights& weights) {
  // The result is called without a null test, so pass only pairs that have a direct entry.
  // ctx.palette stays null, which rules out vk8p sources.
  const TRowConverter convert = FindRowConverter(from, to);
  TRowContext ctx;
  ctx.width = bitmap.Width();
  ctx.weights = weights;
  // Taken before the format switch, because the old rows are the input and the bitmap then holds
  // rows of the new format.
  const TBitmap copy = bitmap;
  bitmap.SetPixelFormat(pf);
  for (int y = 0; y < bitmap.Height(); ++y) convert(copy.ScanLine(y), bitmap.ScanLine(y), ctx);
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
    Rebuild(bitmap, pf8bit, vk1g, vk8g, weights);
    bitmap.SetColorTable(GrayColorTable());
  } else if (from == pf1bit && to == vk24RGB) {
    Rebuild(bitmap, pf24bit, vk1g, vk24RGB, weights);
  } else if (from == pf8bit && to == vk24RGB) {
    bitmap.SetPixelFormat(pf24bit);
  } else if (from == pf24bit && to == vk1g) {
    const TBitmap copy = bitmap;
    bitmap.SetPixelFormat(pf1bit);
    // BinarizeRows writes bit 1 for white, and this table has to give the bits that meaning.
    bitmap.SetColorTable(BlackWhiteColorTable());
    TBWSource src;
    src.format = vk24RGB;
    src.width = w;
    src.height = copy.Height();
    src.row = [&copy](int y) { return copy.ScanLine(y); };
    BinarizeRows(
        src, [&bitmap](int y) { return bitmap.ScanLine(y); }, method, weights);
  } else if (from == pf24bit && to == vk8g) {
    Rebuild(bitmap, pf8bit, vk24RGB, vk8g, weights);
    bitmap.SetColorTable(GrayColorTable());
  } else if (from == pf24bit && to == vk32RGB) {
    bitmap.SetPixelFormat(pf32bit);
  } else if (from == pf32bit && to == vk24RGB) {
    bitmap.SetPixelFormat(pf24bit);
  }
}

}  // namespace tessaly
