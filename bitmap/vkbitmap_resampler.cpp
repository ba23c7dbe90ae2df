/*
 * Keeps a single resampling function registered at run time and forwards ResampleBitmapTo to it,
 * throwing while none has been set through SetBitmapResampler.
 */
#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {
TVkBitmapResampler gResampler = nullptr;
}  // namespace

void SetBitmapResampler(TVkBitmapResampler resampler) {
  gResampler = resampler;
}

void ResampleBitmapTo(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter) {
  if (gResampler == nullptr) throw EVkException("Resample is not available yet");
  gResampler(src, dst, w, h, filter);
}

}  // namespace tessaly
