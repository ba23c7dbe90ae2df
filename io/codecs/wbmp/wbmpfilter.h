// Wireless bitmap codec (WBMP type 0).
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

void WBMPReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                    TProgressRec& Progress);
void WBMPWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

}  // namespace tessaly
