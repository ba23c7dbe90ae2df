// TIFF codec.
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Reads page TIFF_ImageIndex; ImageCount receives the number of pages. ProvidedHeader (null
// normally) replaces the file's 8-byte header; TranslateBase makes offsets relative to the
// position where the TIFF starts; AlphaChannel receives the alpha mask, if any.
void TIFFReadStream(TVkBitmap& Bitmap, TStream& Stream, int& ImageCount,
                    const uint8_t* ProvidedHeader, bool IsEXIFData, bool IsExifThumb,
                    bool IgnoreAlpha, bool TranslateBase, TIOMaskPtr& AlphaChannel, bool ParamsOnly,
                    TProgressRec& Progress, TIOParams& Params);
// Writes one page (Insert appends it to an existing file); answers the page count.
int TIFFWriteStream(TStream& Stream, bool Insert, TVkBitmap& Bitmap, TProgressRec& Progress,
                    TIOParams& Params);

}  // namespace tessaly
