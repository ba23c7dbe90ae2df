// ICO and CUR codec: Windows icons (read and written) and cursors (read only).
#pragma once

#include <span>

#include "io/vkcodec.h"

namespace tessaly {

// Reads entry ICO_ImageIndex; Mode 0 for ordinary loads.
void ICOReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, int Mode,
                   bool NoAlphaMask, TIOMaskPtr& Mask, TProgressRec& Progress, bool ParamsOnly);
// Reads entry CUR_ImageIndex.
void CURReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NoAlphaMask,
                   TIOMaskPtr& Mask, TProgressRec& Progress, bool ParamsOnly);
// Writes an icon file with one image per (bit count, size) pair; both lists have the same length.
void ICOWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    std::span<const int> BitCounts, std::span<const TIOSize> Sizes,
                    TProgressRec& Progress);

}  // namespace tessaly
