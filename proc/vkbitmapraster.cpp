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

TVkBitmap& AlphaAtPictureSize(TVkBitmap& bmp) {
  TVkBitmap* a = bmp.AlphaChannel();
  if (a->Width() != bmp.Width() || a->Height() != bmp.Height() || a->PixelFormat() != vk8g) {
    bmp.SyncAlphaChannel(false, false);
    a = bmp.AlphaChannel();
  }
  return *a;
}

namespace {

// The settings AssignEx copies from its source that the bitmap keeps across a new picture.
void CopySettings(TVkBitmap& bmp, TVkBitmap& target) {
  target.ColorProfile() = bmp.ColorProfile();
  target.SetDefaultDitherMethod(bmp.DefaultDitherMethod());
  target.SetBlackValue(bmp.BlackValue());
  target.SetWhiteValue(bmp.WhiteValue());
  for (int c = 0; c < 3; ++c) target.SetChannelOffset(c, bmp.ChannelOffset(c));
  target.SetEnableChannelOffset(bmp.EnableChannelOffset());
  target.SetContrast(bmp.Contrast());
  target.ColorMap() = bmp.ColorMap();
}

}  // namespace

void AdoptPicture(TVkBitmap& bmp, TVkBitmap& target) {
  // Alpha kept in the fourth bytes of a vk32RGB picture stays there.
  const bool rgbaAlpha = bmp.PixelFormat() == vk32RGB && bmp.AlphaLocation() == iaRGBA;
  // Pixels the bitmap owns can simply change hands; a wrapped framework bitmap or caller's
  // memory must stay wrapped, so those receive a copy.
  const bool wrapped =
      bmp.Location() == vkTBitmap || bmp.EncapsulatedFromTBitmap() || bmp.EncapsulatedFromMemory();
  if (!wrapped) {
    const TVkICC profile = bmp.ColorProfile();
    bmp.Swap(target);
    bmp.ColorProfile() = profile;
  } else {
    CopySettings(bmp, target);
    bmp.AssignEx(target, false);
  }
  if (rgbaAlpha && bmp.PixelFormat() == vk32RGB) bmp.SetAlphaLocation(iaRGBA);
  bmp.Changed();
}

}  // namespace tessaly
