// Multi-page PCX container (DCX); its pages go through the PCX codec.
#pragma once

#include "io/vkcodec.h"
#include "io/vkdetect.h"

namespace tessaly {

// Reads page ImageIndex (clamped to the pages and written back).
void DCXReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress);
// Rewrites the DCX in Stream (empty or holding a DCX) with Bitmap as a new page at ImageIndex.
void DCXInsertStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

// Table entries before the first 0 (at most 1024), the position unchanged; 0 without the magic.
inline int DCXPageCount(TStream& Stream) {
  const int n = DCXTablePageCount(Stream);
  return n < 0 ? 0 : n;
}
// The detection test: magic and every table offset below the stream size.
inline bool DCXTryStream(TStream& Stream) {
  return TryDCXHeader(Stream);
}

}  // namespace tessaly
