// Netpbm codec: portable bitmaps, graymaps and pixmaps ("P1".."P6").
#pragma once

#include <cstdint>
#include <vector>

#include "io/vkcodec.h"

namespace tessaly {

void PXMReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress);
void PXMWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

// Where each image of a file of several Netpbm images begins (absolute positions), the position
// left unchanged; empty when the stream does not start with one.
std::vector<int64_t> PXMImageOffsets(TStream& Stream);

// The detection test, restoring the stream position: "P1".."P6" followed by a positive width and
// height.
bool TryPXMHeader(TStream& Stream);

}  // namespace tessaly
