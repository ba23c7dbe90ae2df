// Netpbm codec: portable bitmaps, graymaps and pixmaps ("P1".."P6").
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

void PXMReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress);
void PXMWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

}  // namespace tessaly
