// The layers file read into a view from arbitrary bytes. A bad file may be refused (False or a
// clear exception, which the I/O component turns into Aborting); it must never crash, read past
// the data or allocate out of proportion to it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz/fuzz_support.h"
#include "io/vkiolimits.h"
#include "layers/varnokeview.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small, as the codec targets do
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVarnokeView view;
  try {
    (void)view.LayersLoadFromStream(stream, fuzz::OptionBit(size, 0));
  } catch (const std::bad_alloc&) {
    fuzz::Violation("the layers file made an allocation fail");
  } catch (const std::exception&) {
    // A clear refusal is a valid outcome for a bad file.
  }
  return 0;
}
