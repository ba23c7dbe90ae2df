// JPEG codec (libjpeg).
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Decodes the JPEG at the stream position (after a start-marker search); MaxLines -1 reads all
// rows. Answers the number of rows read. Ordinary loads pass Params.NativePixelFormat, -1, True,
// True, False, True, False, False.
int JPEGReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NativePixelFormat,
                   int MaxLines, bool ReadColourProfile, bool ApplyColourProfile, bool InvertCMYK,
                   bool ReadMetaData, bool KeepRawColours, bool ParamsOnly, TProgressRec& Progress);
// Encodes Bitmap (flattened onto white when it has alpha) with the JPEG_ fields.
void JPEGWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress);

}  // namespace tessaly
