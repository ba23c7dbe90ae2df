// The TVkBitmap members that hold and read the bitmap's own I/O parameters: defined here, in the
// codecs layer, which owns TIOParams.
#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"

namespace tessaly {

TIOParams& TVkBitmap::Params() {
  if (!fIOParams) {
    fIOParams = {new TIOParams, [](TIOParams* p) { delete p; }};
    fCopyIOParams = [](TVkBitmap& dest, const TVkBitmap& source) { dest.CopyParamsFrom(source); };
  }
  return *fIOParams;
}

void TVkBitmap::CopyParamsFrom(const TVkBitmap& Source) {
  if (Source.fIOParams) Params() = *Source.fIOParams;
}

bool TVkBitmap::NativePixelFormatFlag() {
  if (fOwner) {
    if (const TIOParams* p = fOwner->OwnerIOParams()) return p->NativePixelFormat;
  }
  return fIOParams ? fIOParams->NativePixelFormat : false;
}

}  // namespace tessaly
