// A header-only load (what `tessaly-cli info` reads) against a whole load of the same bytes:
// where the header-only read answers for the bitmap and the whole load succeeds, both must agree
// on its size, pixel format and alpha. (A whole load may still fail on damaged image data.)
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small, as the codec targets do
  const bool native = fuzz::OptionBit(size, 0);
  const int frame = fuzz::OptionBit(size, 1) ? 1 : 0;
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TVarnokeIO header;
  header.Params().NativePixelFormat = native;
  header.Params().SetImageIndex(frame);
  header.SetParamsOnly(true);
  const bool read = header.LoadFromStream(stream);
  if (read == header.Aborting()) fuzz::Violation("the header answer disagrees with Aborting");
  const TIOParams& h = header.Params();
  if (!read || h.HeaderPixelFormat == vkNull) return 0;
  if (!header.VkBitmap()->IsEmpty()) fuzz::Violation("a header-only read decoded pixels");

  stream.SetPosition(0);
  TVarnokeIO full;
  full.Params().NativePixelFormat = native;
  full.Params().SetImageIndex(frame);
  if (!full.LoadFromStream(stream)) return 0;
  TVkBitmap& bitmap = *full.VkBitmap();
  const TIOParams& f = full.Params();
  if (h.HeaderPixelFormat != bitmap.PixelFormat())
    fuzz::Violation("the header-only pixel format is not the loaded bitmap's");
  if (h.HeaderHasAlpha != bitmap.HasAlphaChannel())
    fuzz::Violation("the header-only alpha is not the loaded bitmap's");
  if (h.Width != f.Width || h.Height != f.Height || h.BitsPerSample != f.BitsPerSample ||
      h.SamplesPerPixel != f.SamplesPerPixel || h.ImageCount() != f.ImageCount() ||
      h.DpiX != f.DpiX || h.DpiY != f.DpiY)
    fuzz::Violation("the header-only parameters are not the whole load's");
  return 0;
}
