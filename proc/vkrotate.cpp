#include "proc/vkrotate.h"

#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "bitmap/vkbitmap_util.h"
#include "proc/vkbitmapraster.h"
#include "proc/vkrotatecore.h"

namespace tessaly {
namespace {

// The pixel bytes of `color` in `format` as the bitmap's Fill writes them.
std::vector<uint8_t> BackgroundBytes(TVkPixelFormat format, TColor color) {
  TVkBitmap one(1, 1, format, -1, 255);
  one.Fill(static_cast<double>(color));
  const int bpp = PixelFormatFacts(format).BytesPerPixel;
  const uint8_t* p = one.GetScanline(0);
  return std::vector<uint8_t>(p, p + std::max(bpp, 1));
}

}  // namespace

void RotateBitmap(TVkBitmap& bmp, double Angle, TVkAntialiasMode AntiAliasMode,
                  TColor BackgroundColor, const TPercentCallback& progress) {
  if (Angle == 0 || !std::isfinite(Angle) || bmp.IsEmpty()) return;
  const TVkPixelFormat format = bmp.PixelFormat();
  // Alpha kept in the fourth bytes turns through the channel and goes back at the end.
  const bool rgbaAlpha = format == vk32RGB && bmp.AlphaLocation() == iaRGBA;
  if (rgbaAlpha) bmp.SetAlphaLocation(iaAlphaChannel);

  std::optional<TRaster> alpha;
  if (bmp.HasAlphaChannel() || BackgroundColor == clNone)
    alpha = RasterFromBitmap(AlphaAtPictureSize(bmp));
  const TRaster pic = RasterFromBitmap(bmp);
  const uint8_t zero[4] = {0, 0, 0, 0};
  TRaster picOut, alphaOut;

  const bool quarter = IsQuarterTurnAngle(Angle);
  if (AntiAliasMode != vkrNone && format == vk24RGB) {
    const TRGB bg = ColorBytes(BackgroundColor);
    const uint8_t bgBytes[3] = {bg.b, bg.g, bg.r};
    if (!quarter && (AntiAliasMode == vkrBilinear || AntiAliasMode == vkrBicubic)) {
      const bool cubic = AntiAliasMode == vkrBicubic;
      picOut = InterpolatedRotate(pic, Angle, bgBytes, cubic);
      if (alpha) alphaOut = InterpolatedRotate(*alpha, Angle, zero, cubic);
    } else {
      picOut = ShearRotate(pic, Angle, bgBytes, progress);
      if (alpha) alphaOut = ShearRotate(*alpha, Angle, zero);
    }
  } else if (AntiAliasMode != vkrNone && format == vk1g) {
    // Right angles are exact bit moves; other angles take the nearest pixel, the alpha alike.
    const TRGB bg = ColorBytes(BackgroundColor);
    const uint8_t bit = (bg.r && bg.g && bg.b) ? 1 : 0;
    picOut = quarter ? RightAngleTurn(pic, Angle) : NearestRotate(pic, Angle, &bit);
    if (alpha)
      alphaOut = quarter ? RightAngleTurn(*alpha, Angle) : NearestRotate(*alpha, Angle, zero);
  } else {
    // Right angles uncover nothing, so they need no background bytes.
    const std::vector<uint8_t> bg = format == vk1g || quarter
                                        ? std::vector<uint8_t>(8, 0)
                                        : BackgroundBytes(format, BackgroundColor);
    picOut = NearestRotate(pic, Angle, bg.data());
    if (alpha) alphaOut = NearestRotate(*alpha, Angle, zero);
  }

  TVkBitmap target;
  if (!RasterToBitmap(picOut, target, format)) {
    if (rgbaAlpha) bmp.SetAlphaLocation(iaRGBA);
    throw std::bad_alloc();  // as the intermediate buffers do; the picture is unchanged
  }
  if (format == vk8p) bmp.CopyPaletteTo(target);
  if (alpha) {
    TVkBitmap& a = *target.AlphaChannel();
    RasterToBitmap(alphaOut, a, vk8g);
    a.SyncFull();
  }
  AdoptPicture(bmp, target);
  if (rgbaAlpha) bmp.SetAlphaLocation(iaRGBA);
}

}  // namespace tessaly
