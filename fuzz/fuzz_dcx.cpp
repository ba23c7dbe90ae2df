// The DCX reader over arbitrary bytes (a page chosen by the input's length), and inserting and
// deleting pages of what it reads.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/dcx/dcxfilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);
  const int page = int(size % 3);
  try {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.SetImageIndex(page);
    tessaly::testing::TTestProgress progress;
    DCXReadStream(stream, bitmap, params, false, progress.rec);
    TVkBitmap small(2, 2, vk24RGB);
    TIOParams p;
    tessaly::testing::TTestProgress insert, remove;
    TBufferStream in(data, static_cast<int64_t>(size));
    TMemoryStream out;
    if (fuzz::OptionBit(size, 2))
      DCXInsertPage(in, out, small, p, page, insert.rec);
    else
      DCXDeletePage(in, out, page, remove.rec);
  } catch (const std::exception&) {
    fuzz::Violation("the DCX codec let an exception escape");
  }
  return 0;
}
