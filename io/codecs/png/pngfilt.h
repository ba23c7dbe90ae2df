// PNG codec (libpng).
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Decodes the PNG at the stream position; alpha goes straight into Bitmap's alpha channel.
void PNGReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress);
// Writes a PNG at the stream position.
void PNGWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

}  // namespace tessaly
