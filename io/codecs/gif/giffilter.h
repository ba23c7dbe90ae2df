// GIF codec.
#pragma once

#include <vector>

#include "io/codecs/vkcodecrow.h"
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
// Each frame's position, size, delay, disposal, transparency and interlacing, from the headers.
std::vector<TVkFrameFacts> GIFDescribeStream(TStream& Stream);

// Frame editing of the whole GIF file held in In, the new file written to Out (In is left as it
// was). Insertion puts Bitmap before frame Index (Index = the frame count appends) with its own
// colour table, enlarges the logical screen to cover it and keeps one loop extension; replacing
// is deleting and inserting at Index. Both set Params' image count to the frames of the new file.
void GIFInsertFrame(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                    TProgressRec& Progress);
void GIFReplaceFrame(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                     TProgressRec& Progress);
// Leaves frame Index (its graphic control extension and image) out of the copy.
void GIFDeleteFrame(TStream& In, TStream& Out, int Index, TProgressRec& Progress);

}  // namespace tessaly
