// The Targa reader over arbitrary bytes, with and without its alpha mask.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

// Reads the input once, with the lowest bit of its length as the alpha option, and aborts if an
// exception escapes or the mask and image differ in size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  TIOParams params;
  TIOMaskPtr mask;
  tessaly::testing::TTestProgress progress;
  try {
    TGAReadStream(stream, bitmap, params, fuzz::OptionBit(size, 0), mask, false, progress.rec);
  } catch (const std::exception&) {
    fuzz::Violation("the TGA reader let an exception escape");
  }
  // The mask is optional, so a null one passes. This also runs after a failed read, when both
  // sizes must still agree.
  if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()))
    fuzz::Violation("the TGA mask does not match the image");
  return 0;
}
