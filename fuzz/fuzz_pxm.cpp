// The Netpbm reader over arbitrary bytes: the first or a later image, converted or native.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = fuzz::OptionBit(size, 0);
  params.SetImageIndex(fuzz::OptionBit(size, 1) ? 1 : 0);
  tessaly::testing::TTestProgress progress;
  try {
    PXMReadStream(stream, bitmap, params, false, progress.rec);
  } catch (const std::exception&) {
    fuzz::Violation("the PNM reader let an exception escape");
  }
  return 0;
}
