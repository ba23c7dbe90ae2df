// The GIF reader over arbitrary bytes: composed and raw frames, native and converted pixels,
// parameters only, and the frame counter and description, which must agree on the frames.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/gif/giffilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  TIOParams params;
  params.NativePixelFormat = fuzz::OptionBit(size, 0);
  params.GIF_RAWLoad = fuzz::OptionBit(size, 1);
  params.GIF_ImageIndex = fuzz::OptionBit(size, 2) ? int(size % 7) : 0;
  const bool paramsOnly = fuzz::OptionBit(size, 3) && fuzz::OptionBit(size, 4);
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  tessaly::testing::TTestProgress progress;
  int count = 0;
  try {
    count = GIFReadStream(stream, bitmap, params, paramsOnly, progress.rec);
  } catch (const std::exception&) {
    fuzz::Violation("the GIF reader let an exception escape");
  }
  if (count > 0 && progress.aborting) fuzz::Violation("a failed GIF read answered a frame count");
  TBufferStream again(data, static_cast<int64_t>(size));
  const int frames = GIFFrameCount(again);
  if (GIFDescribeStream(again).size() != size_t(frames))
    fuzz::Violation("the GIF description and counter disagree");
  if (count > 0 && count != frames) fuzz::Violation("the GIF reader and counter disagree");
  return 0;
}
