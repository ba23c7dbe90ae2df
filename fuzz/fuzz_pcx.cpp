// The PCX reader over arbitrary bytes, with the data size of the whole input or of a part.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  TIOParams params;
  tessaly::testing::TTestProgress progress;
  // A page of a DCX or a stream header can give less data than the stream holds.
  const int64_t dataSize = fuzz::OptionBit(size, 0) ? int64_t(size) : int64_t(size) * 3 / 4;
  try {
    PCXReadStream(stream, bitmap, params, false, progress.rec, dataSize);
  } catch (const std::exception&) {
    fuzz::Violation("the PCX reader let an exception escape");
  }
  return 0;
}
