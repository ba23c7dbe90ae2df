// PNG and JPEG encoding and decoding of a 4000 x 3000 picture through TVarnokeIO, in memory.
// The picture is a gradient with seeded noise, so that the codecs see photographic detail.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

TMemoryStream Encode(TVkBitmap& bmp, TIOFileType type) {
  TVarnokeIO io(&bmp);
  io.Params().SamplesPerPixel = bmp.AlphaChannelOpt() ? 4 : 3;
  TMemoryStream s;
  io.SaveToStream(s, type);
  return s;
}

void BM_Encode(benchmark::State& state, TIOFileType type, bool alpha) {
  auto bmp = bench::MakePhoto(kWidth, kHeight, {.Alpha = alpha});
  bench::EncodeLoop(state, int64_t(kWidth) * kHeight, [&] { return Encode(*bmp, type); });
}

void BM_Decode(benchmark::State& state, TIOFileType type, bool alpha) {
  auto bmp = bench::MakePhoto(kWidth, kHeight, {.Alpha = alpha});
  TMemoryStream file = Encode(*bmp, type);
  bench::DecodeLoop(state, file, type, int64_t(kWidth) * kHeight);
}

BENCHMARK_CAPTURE(BM_Encode, png_rgb, ftPNG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgb, ftPNG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, png_rgba, ftPNG, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgba, ftPNG, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, jpeg, ftJPEG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, ftJPEG, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
