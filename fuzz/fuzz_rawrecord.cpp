// The raw bitmap record read from a stream over arbitrary bytes. A record may be refused
// (False) or end early; it must never read past the data or allocate out of proportion to it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  try {
    if (bitmap.LoadRawFromBufferOrStream(nullptr, &stream)) {
      // What was read must be a usable bitmap.
      (void)bitmap.GetHash();
      (void)bitmap.CalcRawSize();
    }
  } catch (const std::bad_alloc&) {
    fuzz::Violation("the raw record made an allocation fail");
  } catch (const std::exception&) {
    // A clear refusal is a valid outcome for a bad record.
  }
  if (stream.Position() > static_cast<int64_t>(size)) fuzz::Violation("read past the end");
  return 0;
}
