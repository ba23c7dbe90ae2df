// Throughput of the two-layer compositor next to the machine's memory copy rate, and the cost
// of merging small layers into a large base.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "layers/varnokeview.h"
#include "layers/vkcompose.h"

using namespace tessaly;

namespace {

constexpr int kSize = 2048;

// An RGBA picture with a smooth colour ramp. Its alpha varies everywhere, so that every pixel
// blends, or (Glyph) is that of glyph pictures: discs of 255 on 0 with soft edges a pixel or
// two wide, so that about 9 in 10 pixels are 0 or 255.
void MakeLayer(TVkBitmap& b, int size, int seed, bool glyph = false) {
  b.Allocate(size, size, vk24RGB);
  TVkBitmap* a = b.AlphaChannel();
  for (int y = 0; y < size; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(b.Scanline(y));
    uint8_t* ar = a->Scanline(y);
    for (int x = 0; x < size; ++x) {
      row[x] = {static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y),
                static_cast<uint8_t>(x ^ y)};
      if (glyph) {
        const int dx = (x + seed) % 32 - 16, dy = y % 32 - 16;
        const double edge = 12.0 - std::sqrt(dx * dx + dy * dy);  // > 0 inside the disc
        ar[x] = static_cast<uint8_t>(std::clamp(edge * 0.6 + 0.5, 0.0, 1.0) * 255);
      } else {
        ar[x] = static_cast<uint8_t>((x + y + seed) & 0xFF);
      }
    }
  }
  a->SetFull(false);
}

// Pixels per second of a memory copy of the same bytes (two 4-byte sources read, one written),
// timed here so that the ratio comes from the same run.
double MemcpyPixelsPerSecond() {
  const size_t bytes = size_t(kSize) * kSize * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  double best = 1e30;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return double(kSize) * kSize / best;
}

void ReportRates(benchmark::State& state, double seconds, double copyRate) {
  state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
  const double rate = double(state.iterations()) * kSize * kSize / seconds;
  state.counters["Mpix_per_s"] = rate / 1e6;
  state.counters["memcpy_Mpix_per_s"] = copyRate / 1e6;
  state.counters["ratio_to_memcpy"] = rate / copyRate;
}

// Arg 0: base alpha (0 partly transparent, 1 opaque); arg 1: upper opacity in percent (100 runs
// the exact integer kernel, anything else the double formula); arg 2: upper alpha (0 partial
// everywhere, 1 glyph discs).
void BM_ComposeRGBA2048(benchmark::State& state) {
  TVkBitmap lower, upper, dest;
  MakeLayer(lower, kSize, 0);
  MakeLayer(upper, kSize, 77, state.range(2) == 1);
  if (state.range(0) == 1) lower.RemoveAlphaChannel(false);
  const double copyRate = MemcpyPixelsPerSecond();
  double seconds = 0;
  for (auto _ : state) {
    TVkComposeSource lo, up;
    lo.Bitmap = &lower, up.Bitmap = &upper;
    up.Opacity = state.range(1) / 100.0;
    const auto t0 = std::chrono::steady_clock::now();
    ComposeBitmaps(lo, up, nullptr, false, clBlack, dest);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(dest.Scanline(0));
  }
  ReportRates(state, seconds, copyRate);
}
BENCHMARK(BM_ComposeRGBA2048)
    ->Args({0, 100, 0})
    ->Args({1, 100, 0})
    ->Args({0, 100, 1})
    ->Args({1, 100, 1})
    ->Args({0, 80, 0})
    ->Args({1, 80, 0})
    ->Unit(benchmark::kMillisecond);

// The merge's in-place path: the upper picture composed into the lower one over its own
// rectangle (the lower picture is restored, untimed, before each pass). Arg: upper alpha as
// above.
void BM_ComposeInPlaceRGBA2048(benchmark::State& state) {
  TVkBitmap original, lower, upper;
  MakeLayer(original, kSize, 0);
  MakeLayer(upper, kSize, 77, state.range(0) == 1);
  const double copyRate = MemcpyPixelsPerSecond();
  double seconds = 0;
  for (auto _ : state) {
    lower.AssignEx(original, false);
    TVkComposeSource lo, up;
    lo.Bitmap = &lower, up.Bitmap = &upper;
    const auto t0 = std::chrono::steady_clock::now();
    const bool inPlace = ComposeBitmapsInPlace(lo, up, nullptr, false, clBlack);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!inPlace) state.SkipWithError("not composed in place");
    benchmark::DoNotOptimize(lower.Scanline(0));
  }
  ReportRates(state, seconds, copyRate);
}
BENCHMARK(BM_ComposeInPlaceRGBA2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: copying the same amount of pixel data.
void BM_MemcpyReference(benchmark::State& state) {
  const size_t bytes = size_t(kSize) * kSize * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond);

// Merging Arg 32 x 32 RGBA layers, one after the other, into a 4096 x 4096 RGBA base, as the
// editor's Merge does (LayersMerge(0, 1, true)); the time is per layer and should not depend on
// the number of layers.
void BM_MergeSmallLayersInto4096(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  TVarnokeView view;
  MakeLayer(*view.Layer(0)->Bitmap(), 4096, 5);
  TVkBitmap glyph;
  MakeLayer(glyph, 32, 40);
  int placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < layers; ++i) {
      const int p = (placed++ * 97) % 4000;
      view.Layer(view.LayersAdd(&glyph, true, p, 4000 - p))->SetPosXD(p);
    }
    state.ResumeTiming();
    while (view.LayersCount() > 1) view.LayersMerge(0, 1, true);
  }
  state.SetItemsProcessed(state.iterations() * layers);
}
BENCHMARK(BM_MergeSmallLayersInto4096)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMicrosecond);

}  // namespace
