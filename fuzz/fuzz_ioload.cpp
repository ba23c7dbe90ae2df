// A whole load through the I/O component from a memory stream: detection picks the reader.
// Every outcome must be a success or Aborting with a reason.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TVarnokeIO io;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small, as the codec targets do
  io.Params().NativePixelFormat = fuzz::OptionBit(size, 0);
  const bool ok = io.LoadFromStream(stream);
  if (ok == io.Aborting()) fuzz::Violation("the answer disagrees with Aborting");
  return 0;
}
