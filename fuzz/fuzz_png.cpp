// The PNG reader (with its chunk pre-scan) over arbitrary bytes, in converted and native mode.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/png/pngfilt.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  for (bool native : {false, true}) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = native;
    tessaly::testing::TTestProgress progress;
    try {
      PNGReadStream(stream, bitmap, params, false, progress.rec);
    } catch (const std::exception&) {
      fuzz::Violation("the PNG reader let an exception escape");
    }
  }
  return 0;
}
