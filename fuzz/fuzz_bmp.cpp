// The BMP reader over arbitrary bytes: with and without the file header (as icons hold their
// bitmaps), converted and native, and the writer over whatever it decoded.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

// Reads the input twice, converted and then native, with fresh objects for each pass, and checks
// what the reader reports before passing small images to the writer. The input's length sets the
// options, so the same bytes repeat the same run. A broken promise ends in Violation, which
// aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  const bool noFileHeader = fuzz::OptionBit(size, 0);
  for (bool native : {false, true}) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = native;
    TIOMaskPtr mask;
    tessaly::testing::TTestProgress progress;
    try {
      BMPReadStream(stream, bitmap, 0, false, mask, noFileHeader, false, progress.rec, params);
    } catch (const std::exception&) {
      fuzz::Violation("the BMP reader let an exception escape");
    }
    if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()))
      fuzz::Violation("the BMP reader handed back a mask of another size");
    // Both directions count: aborting without a message and a message without aborting are
    // violations.
    if (progress.aborting != !progress.error.empty())
      fuzz::Violation("the BMP reader failed without a reason");
    // The product is taken in 64 bits so that it cannot overflow. A 64x63 image (4032 pixels) is
    // written, a 64x64 one is not.
    if (!progress.aborting && !bitmap.IsEmpty() &&
        bitmap.Width() * int64_t(bitmap.Height()) < 4096) {
      params.BMP_Compression = fuzz::OptionBit(size, 1) ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
      TMemoryStream out;
      tessaly::testing::TTestProgress writing;
      BMPWriteStream(out, bitmap, params, true, writing.rec);
      if (writing.aborting) fuzz::Violation("the BMP writer failed on a decoded image");
    }
  }
  return 0;
}
