// One image of a built-in or plug-in format read or written at a stream position: the steps
// the I/O component runs around a codec row, also for the engine parts below the component
// (the layer pictures of the layers file).
#pragma once

#include <string>

#include "io/vkcodec.h"

namespace tessaly {

// Resets the informational parameters, drops the alpha channel, runs the row's reader and makes
// the reader's mask the alpha channel; DPI values below 2 become the default. Answers the
// reader's count. Failures go to Progress. ParamsOnly reads the header into Params only.
int ReadImageStream(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    TProgressRec& Progress, bool ParamsOnly = false);

// With a progress record of their own: False, with the reason in *Error, when the read or the
// write failed. Writing needs a bitmap with pixels ("Bitmap is not valid" is raised otherwise).
bool DecodeImage(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                 std::string* Error);
bool EncodeImage(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                 std::string* Error);

}  // namespace tessaly
