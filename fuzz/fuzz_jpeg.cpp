// The JPEG reader over arbitrary bytes, in converted and native mode, with the other options
// (CMYK inversion, raw colours, scaling, a line limit) chosen from the input's length.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  const bool invertCmyk = fuzz::OptionBit(size, 0);
  const bool rawColours = fuzz::OptionBit(size, 1);
  const int maxLines = fuzz::OptionBit(size, 2) ? 3 : -1;
  for (bool native : {false, true}) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.JPEG_Scale = native ? ioJPEG_HALF : ioJPEG_FULLSIZE;
    tessaly::testing::TTestProgress progress;
    try {
      JPEGReadStream(stream, bitmap, params, native, maxLines, true, true, invertCmyk, true,
                     rawColours, false, progress.rec);
    } catch (const std::exception&) {
      fuzz::Violation("the JPEG reader let an exception escape");
    }
  }
  return 0;
}
