// The WBMP reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/wbmp/wbmpfilter.h"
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
  try {
    WBMPReadStream(stream, bitmap, params, false, progress.rec);
  } catch (const std::exception&) {
    fuzz::Violation("the WBMP reader let an exception escape");
  }
  return 0;
}
