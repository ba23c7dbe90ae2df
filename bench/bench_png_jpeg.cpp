// PNG and JPEG encoding and decoding of a 4000 x 3000 picture through TVarnokeIO, in memory.
// The picture is a gradient with seeded noise, so that the codecs see photographic detail.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::unique_ptr<TVkBitmap> MakePicture(bool alpha) {
  auto b = std::make_unique<TVkBitmap>(kWidth, kHeight, vk24RGB, -1, 255);
  uint32_t seed = 7;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 27) - 16;  // -16..15
  };
  auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = b->GetScanline(y);
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = clamp(x * 255 / kWidth + noise());
      row[3 * x + 1] = clamp(y * 255 / kHeight + noise());
      row[3 * x + 2] = clamp(128 + noise());
    }
  }
  if (alpha) {
    TVkBitmap* a = b->AlphaChannel();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = a->GetScanline(y);
      for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>((x + y) & 0xFF);
    }
    a->SetFull(false);
  }
  return b;
}

TMemoryStream Encode(TVkBitmap& bmp, TIOFileType type) {
  TVarnokeIO io(&bmp);
  io.Params().SamplesPerPixel = bmp.AlphaChannelOpt() ? 4 : 3;
  TMemoryStream s;
  io.SaveToStream(s, type);
  return s;
}

void BM_Encode(benchmark::State& state, TIOFileType type, bool alpha) {
  auto bmp = MakePicture(alpha);
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s = Encode(*bmp, type);
    bytes = s.Size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Decode(benchmark::State& state, TIOFileType type, bool alpha) {
  auto bmp = MakePicture(alpha);
  TMemoryStream file = Encode(*bmp, type);
  TVkBitmap target;
  for (auto _ : state) {
    file.SetPosition(0);
    TVarnokeIO io(&target);
    if (!io.LoadFromStream(file, type)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(target.GetScanline(0));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(BM_Encode, png_rgb, ftPNG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgb, ftPNG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, png_rgba, ftPNG, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgba, ftPNG, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, jpeg, ftJPEG, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, ftJPEG, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
