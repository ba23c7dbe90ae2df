// Targa codec.
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

void TGAReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NoAlphaMask,
                   TIOMaskPtr& Mask, bool ParamsOnly, TProgressRec& Progress);
// Mask is the bitmap's alpha channel (vk8g), null when it has none.
void TGAWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, const TVkBitmap* Mask,
                    TProgressRec& Progress);

}  // namespace tessaly
