// Content detection over arbitrary bytes: never crashes, never leaves the stream moved.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/vkdetect.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  TBufferStream stream(data, static_cast<int64_t>(size));
  (void)DetectStreamFormat(stream);
  if (stream.Position() != 0) fuzz::Violation("detection moved the stream");
  return 0;
}
