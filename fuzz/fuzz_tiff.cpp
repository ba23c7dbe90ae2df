// The TIFF reader over arbitrary bytes: page 0 and page 1, converted and native, and the
// directory-only pass that counts pages.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

// Reads the same page twice, first for parameters only and then in full, aborting on an escaped
// exception or a mask of the wrong size. The length's lowest bit selects native pixels and the
// next one the page: length 2 reads page 1, converted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  const bool native = fuzz::OptionBit(size, 0);
  const int page = fuzz::OptionBit(size, 1) ? 1 : 0;
  for (bool paramsOnly : {true, false}) {
    // Stream, bitmap, parameters and mask are new in each pass, so the full read cannot lean on
    // anything the parameters-only pass left behind.
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = native;
    params.SetImageIndex(page);
    tessaly::testing::TTestProgress progress;
    TIOMaskPtr mask;
    int count = 0;
    try {
      TIFFReadStream(bitmap, stream, count, nullptr, false, false, false, false, mask, paramsOnly,
                     progress.rec, params);
    } catch (const std::exception&) {
      fuzz::Violation("the TIFF reader let an exception escape");
    }
    if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()))
      fuzz::Violation("the TIFF alpha mask does not match the image size");
  }
  return 0;
}
