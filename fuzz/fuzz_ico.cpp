// The icon and cursor reader over arbitrary bytes (every entry of the first few, converted and
// native), and the writer over whatever it decoded.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/ico/icofilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

// Tries entries 0 to 2 of the input as either icons or cursors, checking the mask and the error
// report after each read. A small first entry then goes on to the icon writer, even if it was read
// as a cursor. The input's length picks the options: length 4 reads icons, converted, with
// IsResource set for entry 0 alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  const bool cursor = fuzz::OptionBit(size, 0);
  const bool native = fuzz::OptionBit(size, 1);
  for (int index = 0; index < 3; ++index) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = native;
    params.IsResource = fuzz::OptionBit(size, 2) && index == 0;
    params.SetImageIndex(index);
    TIOMaskPtr mask;
    tessaly::testing::TTestProgress progress;
    try {
      if (cursor)
        CURReadStream(stream, bitmap, params, false, mask, progress.rec, false);
      else
        ICOReadStream(stream, bitmap, params, 0, false, mask, progress.rec, false);
    } catch (const std::exception&) {
      fuzz::Violation("the icon reader let an exception escape");
    }
    if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()))
      fuzz::Violation("the icon reader handed back a mask of another size");
    if (progress.aborting != !progress.error.empty())
      fuzz::Violation("the icon reader failed without a reason");
    // A reported failure is a valid outcome, but it ends the run, so later entries are tried only
    // after a successful read.
    if (progress.aborting) break;
    if (!bitmap.IsEmpty() && index == 0 && bitmap.Width() <= 64 && bitmap.Height() <= 64) {
      // The mask moves into the bitmap as its alpha, so its size had to be checked above and it
      // must not be used afterwards.
      if (mask) bitmap.ReplaceAlphaChannel(std::move(mask));
      TMemoryStream out;
      tessaly::testing::TTestProgress writing;
      const int bits[2] = {params.ICO_BitCount[0], 32};
      const TIOSize sizes[2] = {{bitmap.Width(), bitmap.Height()}, {16, 16}};
      // Formats other than vk1g, including native ones, become vk24RGB before writing.
      if (bitmap.PixelFormat() != vk1g) bitmap.SetPixelFormat(vk24RGB);
      ICOWriteStream(out, bitmap, params, bits, sizes, writing.rec);
      if (writing.aborting) fuzz::Violation("the icon writer failed on a decoded image");
    }
  }
  return 0;
}
