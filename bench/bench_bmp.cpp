// BMP decoding and encoding of a 4000 x 3000 picture through TVarnokeIO, in memory: 24-bit
// rows, 32-bit rows with alpha, and RLE8 (a picture of flat areas, as RLE is used for).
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

enum Kind { k24, k32Alpha, kRle8 };

// A gradient with seeded noise (24 and 32 bits), or 16 flat colour bands with short noisy
// stretches (RLE8).
std::unique_ptr<TVkBitmap> MakePicture(Kind kind) {
  uint32_t seed = 7;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 27) - 16;
  };
  if (kind == kRle8) {
    auto b = std::make_unique<TVkBitmap>(kWidth, kHeight, vk8p, 0);
    for (int i = 0; i < 256; ++i)
      b->SetPalette(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = b->GetScanline(y);
      for (int x = 0; x < kWidth; ++x)
        row[x] = static_cast<uint8_t>((x / 250 + y / 300) % 16 + ((x % 97) < 6 ? noise() & 7 : 0));
    }
    return b;
  }
  return bench::MakePhoto(kWidth, kHeight, {.Alpha = kind == k32Alpha});
}

TMemoryStream Encode(TVkBitmap& bmp, Kind kind) {
  TVarnokeIO io(&bmp);
  io.Params().BMP_HandleTransparency = true;
  if (kind == kRle8) {
    io.Params().SamplesPerPixel = 1;
    io.Params().BMP_Compression = ioBMP_RLE;
  }
  TMemoryStream s;
  io.SaveToStream(s, ftBMP);
  return s;
}

void BM_Encode(benchmark::State& state, Kind kind) {
  auto bmp = MakePicture(kind);
  bench::EncodeLoop(state, int64_t(kWidth) * kHeight, [&] { return Encode(*bmp, kind); });
}

void BM_Decode(benchmark::State& state, Kind kind) {
  auto bmp = MakePicture(kind);
  TMemoryStream file = Encode(*bmp, kind);
  bench::DecodeLoop(state, file, ftBMP, int64_t(kWidth) * kHeight);
}

BENCHMARK_CAPTURE(BM_Decode, bmp24, k24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, bmp24, k24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, bmp32_alpha, k32Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, bmp32_alpha, k32Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle8, kRle8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, rle8, kRle8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
