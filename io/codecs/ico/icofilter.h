// ICO and CUR codec: Windows icons and cursors, read and written.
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
// Empty lists write one image at the bitmap's own size (fitted into 256 x 256) at ICO_BitCount[0].
// ICO_Format chooses bitmap entries, PNG entries, or PNG for 256-pixel entries only (vkifAuto).
void ICOWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    std::span<const int> BitCounts, std::span<const TIOSize> Sizes,
                    TProgressRec& Progress);
// The same entries as a cursor file, each with the hot spot (CUR_XHotSpot, CUR_YHotSpot) scaled
// from the bitmap to the entry's size.
void CURWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    std::span<const int> BitCounts, std::span<const TIOSize> Sizes,
                    TProgressRec& Progress);

// The detection test, restoring the stream position: an icon (Type 1) or cursor (Type 2) header
// with at least one entry, and entries whose image is not empty and starts after the entry;
// Count receives the entry count when it passes.
bool TryIconDirectory(TStream& Stream, int Type, int* Count = nullptr);
// The count word of an icon header (-1 when unreadable).
int IconHeaderCount(TStream& Stream);

}  // namespace tessaly
