// Processing operations on large pictures: resampling, soft shadow, rotation.
// TESSALY_BENCH_PPM=file.ppm (binary P6) replaces the generated 4000 x 3000 picture, and
// TESSALY_BENCH_ROTATE_PPM the 2048 x 2048 one, so that peer tools can be timed on the same data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "proc/vkresample.h"
#include "proc/vkrotate.h"
#include "proc/vkshadow.h"

namespace tessaly {
namespace {

// A binary PPM (P6, maxval 255) as vk24RGB, or nullptr.
std::unique_ptr<TVkBitmap> ReadPpm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  int dims[3] = {0, 0, 0};
  // Reads width, height and maximum value in that order, dropping any lines that start with '#'
  // before each number.
  for (int& d : dims) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> d;
  }
  // Exactly one whitespace byte separates the header from the pixels; leaving it unread would
  // shift every colour byte by one.
  in.get();
  // A number that failed to parse leaves the stream in a failed state, so this one test covers bad
  // headers as well as sizes and depths that are not handled.
  if (!in || magic != "P6" || dims[0] <= 0 || dims[1] <= 0 || dims[2] != 255) return nullptr;
  auto b = std::make_unique<TVkBitmap>(dims[0], dims[1], vk24RGB, -1, 255);
  std::string row(static_cast<size_t>(dims[0]) * 3, '\0');
  for (int y = 0; y < dims[1]; ++y) {
    // A file that ends early gives nullptr, and the partly filled bitmap is freed with its
    // unique_ptr.
    if (!in.read(row.data(), row.size())) return nullptr;
    uint8_t* out = b->GetScanline(y);
    for (int x = 0; x < dims[0]; ++x) {  // file order is red, green, blue
      // The bitmap stores blue first, so file bytes 10, 20, 30 become 30, 20, 10.
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  return b;
}

// A readable file named by the environment variable wins over w and h, so callers must take the
// size from the returned bitmap. An unreadable one is reported on stderr and the generated pattern
// is used instead.
std::unique_ptr<TVkBitmap> Picture(int w, int h, const char* env) {
  if (const char* path = std::getenv(env)) {
    if (auto b = ReadPpm(path)) return b;
    std::fprintf(stderr, "cannot read %s, using a generated picture\n", path);
  }
  auto b = std::make_unique<TVkBitmap>(w, h, vk24RGB, -1, 255);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->GetScanline(y);
    for (int x = 0; x < w; ++x) {
      // Each channel keeps the low 8 bits of its formula: x = 100, y = 50 gives 86, 156 and 200.
      row[3 * x] = static_cast<uint8_t>(x ^ y);
      row[3 * x + 1] = static_cast<uint8_t>((x * y) >> 5);
      row[3 * x + 2] = static_cast<uint8_t>(x + 2 * y);
    }
  }
  return b;
}

TVkBitmap& Large() {
  static std::unique_ptr<TVkBitmap> b = Picture(4000, 3000, "TESSALY_BENCH_PPM");
  return *b;
}

TVkBitmap& Square() {
  static std::unique_ptr<TVkBitmap> b = Picture(2048, 2048, "TESSALY_BENCH_ROTATE_PPM");
  return *b;
}

void BM_Resample(benchmark::State& state) {
  const auto filter = static_cast<TResampleFilter>(state.range(0));
  TVkBitmap& src = Large();
  // A quarter of each side, so 4000 x 3000 becomes 1000 x 750, one sixteenth of the pixels.
  const int w = src.Width() / 4, h = src.Height() / 4;
  for (auto _ : state) {
    TVkBitmap dst;
    ResampleInto(src, dst, w, h, filter);
    benchmark::DoNotOptimize(dst.GetScanline(0));
  }
  state.SetLabel(std::to_string(src.Width()) + "x" + std::to_string(src.Height()) + " -> " +
                 std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_Resample)
    ->Arg(rfNone)
    ->Arg(rfBilinear)
    ->Arg(rfLanczos3)
    ->Unit(benchmark::kMillisecond);

void BM_SoftShadow(benchmark::State& state) {
  TVkBitmap base(1024, 1024, vk24RGB, clRed, 0);
  TVkBitmap& a = *base.AlphaChannel();
  // Makes a centred 512 x 512 square opaque, a quarter of the picture, while the alpha around it
  // stays at 0.
  for (int y = 256; y < 768; ++y)
    for (int x = 256; x < 768; ++x) a.SetPixels_vk8(x, y, 255);
  for (auto _ : state) {
    state.PauseTiming();
    // The shadow is added to the bitmap itself, so each pass needs an untouched copy, made while
    // the clock is stopped.
    TVkBitmap b(base);
    state.ResumeTiming();
    AddSoftShadowToBitmap(b, state.range(0), 4, 4, false, clBlack, 5, 128);
    benchmark::DoNotOptimize(b.GetScanline(0));
  }
}
BENCHMARK(BM_SoftShadow)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Rotate30(benchmark::State& state) {
  const auto mode = static_cast<TVkAntialiasMode>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Rotation replaces the bitmap's contents; reusing it would turn an already rotated picture by
    // another 30 degrees.
    TVkBitmap b(Square());
    state.ResumeTiming();
    RotateBitmap(b, 30, mode, clBlack);
    benchmark::DoNotOptimize(b.GetScanline(0));
  }
}
BENCHMARK(BM_Rotate30)
    ->Arg(vkrNone)
    ->Arg(vkrFast)
    ->Arg(vkrBilinear)
    ->Arg(vkrBicubic)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
