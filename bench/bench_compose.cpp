// Throughput of the two-layer compositor next to the machine's memory copy rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "layers/vkcompose.h"

using namespace tessaly;

namespace {

constexpr int kSize = 2048;

// An RGBA picture with a smooth colour ramp and a varying alpha, so that every pixel blends.
void MakeLayer(TVkBitmap& b, int seed) {
  b.Allocate(kSize, kSize, vk24RGB);
  TVkBitmap* a = b.AlphaChannel();
  for (int y = 0; y < kSize; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(b.Scanline(y));
    uint8_t* ar = a->Scanline(y);
    for (int x = 0; x < kSize; ++x) {
      row[x] = {static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y),
                static_cast<uint8_t>(x ^ y)};
      ar[x] = static_cast<uint8_t>((x + y + seed) & 0xFF);
    }
  }
  a->SetFull(false);
}

// Arg 0: both layers partly transparent everywhere; 1: an opaque background below.
void BM_ComposeRGBA2048(benchmark::State& state) {
  TVkBitmap lower, upper, dest;
  MakeLayer(lower, 0);
  MakeLayer(upper, 77);
  if (state.range(0) == 1) lower.RemoveAlphaChannel(false);
  for (auto _ : state) {
    TVkComposeSource lo{&lower, 0, 0}, up{&upper, 0, 0};
    up.Opacity = 0.8;
    ComposeBitmaps(lo, up, nullptr, false, clBlack, dest);
    benchmark::DoNotOptimize(dest.Scanline(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}
BENCHMARK(BM_ComposeRGBA2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: copying the same amount of pixel data (two 4-byte sources read, one written).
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

}  // namespace
