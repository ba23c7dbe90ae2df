// The PCX reader over arbitrary bytes, with the data size of the whole input or of a part.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/codecs/pcx/pcxfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  // A page of a DCX or a stream header can give less data than the stream holds.
  const int64_t dataSize = fuzz::OptionBit(size, 0) ? int64_t(size) : int64_t(size) * 3 / 4;
  return fuzz::ReadStreamInput(data, size, "the PCX reader let an exception escape",
                               [&](auto& stream, auto& bitmap, auto& params, auto& progress) {
                                 PCXReadStream(stream, bitmap, params, false, progress, dataSize);
                               });
}
