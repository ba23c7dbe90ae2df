// GIF codec.
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Reads frame GIF_ImageIndex (composed on the logical screen unless GIF_RAWLoad) into Bitmap,
// its transparency becoming Bitmap's alpha channel; answers the file's frame count, -1 when the
// read failed.
int GIFReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                  TProgressRec& Progress);
// Writes one image.
void GIFWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);
// Image descriptors in the file (0 when it cannot be read).
int GIFFrameCount(TStream& Stream);

}  // namespace tessaly
