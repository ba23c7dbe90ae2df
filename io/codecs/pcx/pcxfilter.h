// PCX codec.
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// DataSize: bytes of the PCX data from the position (the stream's rest, or a stream header's
// length, or a DCX page's length).
void PCXReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress, int64_t DataSize);
void PCXWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

}  // namespace tessaly
