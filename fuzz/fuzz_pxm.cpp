// The Netpbm reader over arbitrary bytes: the first or a later image, converted or native.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/codecs/pxm/pxmfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  return fuzz::ReadStreamInput(data, size, "the PNM reader let an exception escape",
                               [size](auto& stream, auto& bitmap, auto& params, auto& progress) {
                                 params.NativePixelFormat = fuzz::OptionBit(size, 0);
                                 params.SetImageIndex(fuzz::OptionBit(size, 1) ? 1 : 0);
                                 PXMReadStream(stream, bitmap, params, false, progress);
                               });
}
