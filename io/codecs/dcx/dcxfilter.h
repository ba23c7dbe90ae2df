// Multi-page PCX container (DCX); its pages go through the PCX codec.
#pragma once

#include <vector>

#include "io/codecs/vkcodecrow.h"
#include "io/vkcodec.h"

namespace tessaly {

// Reads page ImageIndex (clamped to the pages and written back).
void DCXReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress);
// Rewrites the DCX in Stream (empty or holding a DCX) with Bitmap as a new page at ImageIndex
// (an index past the last page appends).
void DCXInsertStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

// Frame editing over whole files: Out receives the DCX of In with Bitmap inserted as page Index
// (an index past the last appends) or in place of page Index, or with page Index removed. In
// must hold a DCX (for insertion it may be empty).
void DCXInsertPage(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                   TProgressRec& Progress);
void DCXReplacePage(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                    TProgressRec& Progress);
void DCXDeletePage(TStream& In, TStream& Out, int Index, TProgressRec& Progress);

// Each page's size, bits per pixel, planes and coding, from the PCX headers (for info --json).
std::vector<TVkFrameFacts> DCXDescribeStream(TStream& Stream);
// Table entries before the first 0 (at most 1024), the position unchanged; 0 without the magic.
int DCXPageCount(TStream& Stream);
// The detection test: magic and every table offset below the stream size.
bool DCXTryStream(TStream& Stream);

}  // namespace tessaly
