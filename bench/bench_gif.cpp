// GIF decoding of a 256-colour 4000 x 3000 file to indices (vk8p) and to RGB, and writing a
// 4000 x 3000 photo-like picture (quantizer and LZW), all in memory through the codec.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/gif/giffilter.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

// Times the GIF reader and writer on a generated photo-like picture. Both decode benchmarks share
// one file, encoded on first use and kept in memory, and differ only in the flag that asks for the
// native pixel format. The codec reports failure through an abort flag, which the timed loops
// check after each call.
constexpr int kWidth = 4000, kHeight = 3000;

// Photographic detail with far more than 256 colours.
std::unique_ptr<TVkBitmap> MakePhoto() {
  return bench::MakePhoto(kWidth, kHeight);
}

struct TProgress {
  bool aborting = false;
  TProgressRec rec;
  // The record points at this object's own flag, so a copied TProgress would still point at the
  // flag of the original; build a new one in place for each codec call.
  TProgress() { rec.Aborting = &aborting; }
};

TMemoryStream& PhotoGif() {
  static TMemoryStream gif = [] {
    TMemoryStream s;
    auto photo = MakePhoto();
    TIOParams p;
    TProgress progress;
    GIFWriteStream(s, *photo, p, progress.rec);
    return s;
  }();
  return gif;
}

void Decode(benchmark::State& state, bool native) {
  TMemoryStream& gif = PhotoGif();
  for (auto _ : state) {
    // Stream, bitmap, parameters and abort flag are new in each pass, so nothing carries over from
    // the previous decode.
    TBufferStream s(gif.Memory(), gif.Size());
    TVkBitmap bmp;
    TIOParams p;
    p.NativePixelFormat = native;
    TProgress progress;
    benchmark::DoNotOptimize(GIFReadStream(s, bmp, p, false, progress.rec));
    if (progress.aborting) state.SkipWithError("decoding failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_GifDecodeToIndices(benchmark::State& state) {
  Decode(state, true);
}
BENCHMARK(BM_GifDecodeToIndices)->Unit(benchmark::kMillisecond);

void BM_GifDecodeToRGB(benchmark::State& state) {
  Decode(state, false);
}
BENCHMARK(BM_GifDecodeToRGB)->Unit(benchmark::kMillisecond);

void BM_GifWritePhoto(benchmark::State& state) {
  auto photo = MakePhoto();
  for (auto _ : state) {
    // Starting with an empty stream makes the growth of the output buffer part of the measured
    // time.
    TMemoryStream s;
    TIOParams p;
    TProgress progress;
    GIFWriteStream(s, *photo, p, progress.rec);
    if (progress.aborting) state.SkipWithError("writing failed");
    benchmark::DoNotOptimize(s.Size());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_GifWritePhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
