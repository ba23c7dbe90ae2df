// libFuzzer target for the JPEG reader (not part of the default build). Build as
// fuzz/fuzz_png.cpp describes, with this file.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/jpegfilt.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  for (bool native : {false, true}) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.JPEG_Scale = native ? ioJPEG_HALF : ioJPEG_FULLSIZE;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    JPEGReadStream(stream, bitmap, params, native, -1, true, true, false, true, false, false,
                   progress);
  }
  return 0;
}
