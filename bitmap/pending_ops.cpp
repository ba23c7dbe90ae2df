// Placeholders for the processing operations reached through the bitmap, until they are built.
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {
[[noreturn]] void NotYet(const char* name) {
  throw EVkException(std::string(name) + " is not available yet");
}
}  // namespace

void TVkBitmap::Flip(TFlipDir) { NotYet("Flip"); }
void TVkBitmap::Resample(int, int, TResampleFilter, bool, bool) { NotYet("Resample"); }
void TVkBitmap::Resample(double, TResampleFilter) { NotYet("Resample"); }
void TVkBitmap::Rotate(double, TVkAntialiasMode, TColor) { NotYet("Rotate"); }
void TVkBitmap::RotateEx(double, TVkAntialiasMode, TColor, void*, const TVkProgressEvent&) {
  NotYet("RotateEx");
}
void TVkBitmap::SetTransparentColors(const TRGB&, const TRGB&, int) {
  NotYet("SetTransparentColors");
}
TVkBitmap* TVkBitmap::GetAtSize(int, int, TVkPixelFormat, bool, bool) { NotYet("GetAtSize"); }
// This is a free function that the alpha and copy code calls when an alpha channel's size differs
// from its image's. RemoveAlphaChannel, SyncAlphaChannel, SynchronizeRGBA and CopyToEx therefore
// end in this exception for such a pair, while equal sizes do not reach it.
void ResampleBitmapTo(TVkBitmap&, TVkBitmap&, int, int, TResampleFilter) {
  NotYet("ResampleBitmapTo");
}

}  // namespace tessaly
