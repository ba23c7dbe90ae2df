// libFuzzer target for the PNG reader (not part of the default build). Build with clang:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. fuzz/fuzz_png.cpp
//     build/libtessaly_engine.a -lpng -ljpeg -lz -llcms2 -o fuzz_png
// (for instrumented engine code, build the engine with CXX=clang++ and TESSALY_SANITIZE=ON).
// Seed it with the PngSuite: ./fuzz_png ../shared/corpus/pngsuite/png
#include <cstddef>
#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/pngfilt.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  SetMaxImagePixels(int64_t(1) << 22);  // keep each run small
  for (bool native : {false, true}) {
    TBufferStream stream(data, static_cast<int64_t>(size));
    TVkBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = native;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    PNGReadStream(stream, bitmap, params, false, progress);
  }
  return 0;
}
