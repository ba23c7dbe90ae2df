#include "proc/vkbitmapraster.h"

#include <cstring>

namespace tessaly {

TRaster RasterFromBitmap(TVkBitmap& bmp) {
  TRaster r(bmp.Width(), bmp.Height(), RasterBytesPerPixel(bmp.PixelFormat()));
  const size_t bytes = r.RowBytes();
  for (int y = 0; y < r.height; ++y) std::memcpy(r.Row(y), bmp.GetScanline(y), bytes);
  return r;
}

bool RasterToBitmap(const TRaster& r, TVkBitmap& dst, TVkPixelFormat format) {
  if (!dst.Allocate(r.width, r.height, format, -1, 255)) return false;
  const size_t bytes = r.RowBytes();
  for (int y = 0; y < r.height; ++y) std::memcpy(dst.GetScanline(y), r.Row(y), bytes);
  return true;
}

void AdoptPicture(TVkBitmap& bmp, TVkBitmap& target) {
  // Pixels the bitmap owns can simply change hands; a wrapped framework bitmap or caller's
  // memory must stay wrapped, so those receive a copy.
  const bool wrapped = bmp.Location() == vkTBitmap || bmp.EncapsulatedFromTBitmap() ||
                       bmp.EncapsulatedFromMemory();
  if (!wrapped) {
    const TVkICC profile = bmp.ColorProfile();
    bmp.Swap(target);
    bmp.ColorProfile() = profile;
    bmp.Changed();
    return;
  }
  target.ColorProfile() = bmp.ColorProfile();
  target.SetDefaultDitherMethod(bmp.DefaultDitherMethod());
  target.SetBlackValue(bmp.BlackValue());
  target.SetWhiteValue(bmp.WhiteValue());
  for (int c = 0; c < 3; ++c) target.SetChannelOffset(c, bmp.ChannelOffset(c));
  target.SetEnableChannelOffset(bmp.EnableChannelOffset());
  target.SetContrast(bmp.Contrast());
  target.ColorMap() = bmp.ColorMap();
  bmp.AssignEx(target, false);
}

}  // namespace tessaly
