// TVkBitmap members carried out by the processing operations: flip, resample, rotate, colour
// keying and the resampled copy of GetAtSize. They are members of the bitmap defined here, in
// the operations layer, because they need the operations.
#include <cmath>
#include <cstdlib>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkrounding.h"
#include "proc/vkflip.h"
#include "proc/vkresample.h"
#include "proc/vkrotate.h"
#include "proc/vktransparent.h"

namespace tessaly {

// Puts the free pixel routines behind bitmap members. The members that edit in place first turn
// away input that leaves nothing to do, then pass *this to the routine and call Changed()
// afterwards, so an early return raises no change. GetAtSize instead leaves these pixels alone and
// keeps its result in a cache the bitmap owns.
void TVkBitmap::Flip(TFlipDir Dir) {
  if (Dir != fdHorizontal && Dir != fdVertical) return;
  FlipBitmap(*this, Dir);
  Changed();
}

void TVkBitmap::Resample(int NewWidth, int NewHeight, TResampleFilter FilterType,
                         bool MaintainAspectRatio, bool ShrinkOnly) {
  if (IsEmpty()) return;
  int w, h;
  ResampleTargetSize(Width(), Height(), NewWidth, NewHeight, MaintainAspectRatio, w, h);
  if (w == Width() && h == Height()) return;
  // One growing side is enough to refuse: a computed 80 x 60 for a 100 x 50 image changes nothing.
  if (ShrinkOnly && (w > Width() || h > Height())) return;
  ResampleBitmap(*this, w, h, FilterType, [this](int pct) {
    if (OnProgress) OnProgress(this, pct);
  });
  Changed();
}

void TVkBitmap::Resample(double ScaleBy, TResampleFilter FilterType) {
  if (ScaleBy == 0 || IsEmpty()) return;
  int w, h;
  ScaledSize(Width(), Height(), ScaleBy, w, h);
  Resample(w, h, FilterType, false, false);
}

void TVkBitmap::Rotate(double Angle, TVkAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  RotateEx(Angle, AntiAliasMode, BackgroundColor, this, OnProgress);
}

void TVkBitmap::RotateEx(double Angle, TVkAntialiasMode AntiAliasMode, TColor BackgroundColor,
                         void* ProgressSender, const TVkProgressEvent& Progress) {
  // Only an exact 0 counts as no rotation; 360 still goes through RotateBitmap.
  if (Angle == 0 || !std::isfinite(Angle) || IsEmpty()) return;
  RotateBitmap(*this, Angle, AntiAliasMode, BackgroundColor, [&](int pct) {
    if (Progress) Progress(ProgressSender, pct);
  });
  Changed();
}

void TVkBitmap::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int Alpha) {
  if (IsEmpty()) return;
  if (SetTransparentColorsInRect(*this, MinColor, MaxColor, Alpha, 0, 0, Width(), Height()))
    Changed();
}

// The result is this bitmap itself, its cached copy or nullptr, so the caller must not delete it.
// A later call that builds another size or format frees the earlier copy.
TVkBitmap* TVkBitmap::GetAtSize(int aWidth, int aHeight, TVkPixelFormat aPixelFormat,
                                bool ApplyFilter, bool Recreate) {
  const TVkPixelFormat format = aPixelFormat == vkNull ? PixelFormat() : aPixelFormat;
  if (Width() == aWidth && Height() == aHeight && PixelFormat() == format) return this;
  if (!Recreate && fGetAtSizeCache && fGetAtSizeCache->IsSize(aWidth, aHeight, format))
    return fGetAtSizeCache.get();
  if (IsEmpty() || aWidth < 1 || aHeight < 1) return nullptr;
  auto cache = std::make_unique<TVkBitmap>();
  const TResampleFilter filter =
      !ApplyFilter ? rfNone : (PixelFormat() == vk8g ? rfBicubic : rfFastLinear);
  // Building into a local keeps the previous cached copy intact when resampling fails.
  if (!ResampleInto(*this, *cache, aWidth, aHeight, filter)) return nullptr;
  if (cache->PixelFormat() != format) cache->SetPixelFormat(format);
  fGetAtSizeCache = std::move(cache);
  return fGetAtSizeCache.get();
}

}  // namespace tessaly
