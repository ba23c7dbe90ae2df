// Frame editing on damaged GIF files: inserting, replacing and deleting a frame either fails
// with a reason or writes a file that reads back with the expected number of frames.
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "fuzz/fuzz_support.h"
#include "io/codecs/gif/giffilter.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);
  TBufferStream in(data, static_cast<int64_t>(size));
  const int before = GIFFrameCount(in);
  const int index = int(size % 3);
  const int op = int((size / 3) % 3);  // insert, replace, delete
  TVkBitmap frame(3, 2, vk24RGB, 0.0);
  frame.SetPixels(1, 1, TRGB{10, 200, 30});
  if (fuzz::OptionBit(size, 5)) frame.AlphaChannel()->Scanline(0)[0] = 0;
  TIOParams params;
  params.GIF_XPos = int(size % 5);
  params.BitsPerSample = 1 + int(size % 8);
  TMemoryStream out;
  tessaly::testing::TTestProgress progress;
  try {
    if (op == 0)
      GIFInsertFrame(in, out, frame, params, index, progress.rec);
    else if (op == 1)
      GIFReplaceFrame(in, out, frame, params, index, progress.rec);
    else
      GIFDeleteFrame(in, out, index, progress.rec);
  } catch (const std::exception&) {
    fuzz::Violation("GIF frame editing let an exception escape");
  }
  if (progress.aborting) {
    if (progress.error.empty()) fuzz::Violation("GIF frame editing failed without a reason");
    return 0;
  }
  out.SetPosition(0);
  const int after = GIFFrameCount(out);
  const int expected = op == 0 ? before + 1 : op == 1 ? before : before - 1;
  if (after != expected) fuzz::Violation("the edited GIF holds another number of frames");
  return 0;
}
