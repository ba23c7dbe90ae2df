// BMP codec: Windows device-independent bitmaps (also the bitmaps inside icons and cursors).
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Decodes one bitmap at the stream position. DeclaredSize (0 when unknown) bounds the data;
// NoAlphaMask suppresses alpha extraction; NoFileHeader: the stream starts at the information
// header; ParamsOnly fills Params without decoding pixels.
void BMPReadStream(TStream& Stream, TVkBitmap& Bitmap, int64_t DeclaredSize, bool NoAlphaMask,
                   TIOMaskPtr& Mask, bool NoFileHeader, bool ParamsOnly, TProgressRec& Progress,
                   TIOParams& Params);
// Writes the whole file at the stream position.
void BMPWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool HandleTransparency,
                    TProgressRec& Progress);

}  // namespace tessaly
