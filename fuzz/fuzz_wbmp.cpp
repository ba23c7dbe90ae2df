// The WBMP reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/codecs/wbmp/wbmpfilter.h"

// Passes the input to the WBMP reader through the shared harness, which sets the pixel limit,
// creates the stream and bitmap, and aborts if a standard exception escapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  return fuzz::ReadStreamInput(data, size, "the WBMP reader let an exception escape",
                               [](auto& stream, auto& bitmap, auto& params, auto& progress) {
                                 WBMPReadStream(stream, bitmap, params, false, progress);
                               });
}
