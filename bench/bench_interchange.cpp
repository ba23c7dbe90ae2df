// The raw bitmap record and the framework bitmap exchange on a 2048 x 2048 picture with alpha,
// each beside a plain copy of the same bytes (the floor any serialisation has to pay).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

// Compares saving and loading a raw bitmap record with a memcpy of equal length, and times the
// exchange with TBitmap. The benchmarks that need a filled picture share one that is built on
// first use and not changed afterwards. The raw and plain copy runs count the same bytes, so their
// rates compare directly; the TBitmap runs report time alone.
constexpr int kSide = 2048;

TVkBitmap& Picture() {
  static TVkBitmap bmp = [] {
    TVkBitmap b(kSide, kSide, vk24RGB, 0.0, 128);
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = b.GetScanline(y);
      // The cast keeps the low 8 bits, so the pattern wraps: y = 10, i = 0 gives 310, stored as
      // 54.
      for (int64_t i = 0; i < b.RowLen(); ++i) row[i] = static_cast<uint8_t>(y * 31 + i * 7);
    }
    return b;
  }();
  return bmp;
}

void BM_RawSave(benchmark::State& state) {
  TVkBitmap& bmp = Picture();
  TMemoryStream ms;
  for (auto _ : state) {
    // Rewinding makes each pass write over the same record; otherwise the stream would grow by one
    // record per pass.
    ms.SetPosition(0);
    benchmark::DoNotOptimize(bmp.SaveRawToBufferOrStream(nullptr, &ms, true));
  }
  state.SetBytesProcessed(state.iterations() * bmp.CalcRawSize());
}
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond);

void BM_RawLoad(benchmark::State& state) {
  TVkBitmap& bmp = Picture();
  TMemoryStream ms;
  bmp.SaveRawToBufferOrStream(nullptr, &ms, true);
  TVkBitmap target;
  for (auto _ : state) {
    // Saving left the position at the end of the record, and so does each load, so it must return
    // to the start before reading.
    ms.SetPosition(0);
    benchmark::DoNotOptimize(target.LoadRawFromBufferOrStream(nullptr, &ms));
  }
  state.SetBytesProcessed(state.iterations() * bmp.CalcRawSize());
}
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(Picture().CalcRawSize());
  // Both vectors are filled here, so their memory has been written once before the timing starts.
  std::vector<uint8_t> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_CopyToTBitmap(benchmark::State& state) {
  TVkBitmap& bmp = Picture();
  TBitmap dest;
  for (auto _ : state) bmp.CopyToTBitmap(dest, false);
}
BENCHMARK(BM_CopyToTBitmap)->Unit(benchmark::kMillisecond);

void BM_CopyFromTBitmap16(benchmark::State& state) {
  // The source is 16 bits per pixel and the target 24 or more is not requested here, so the cost
  // is that of taking in this source format into a reused bitmap.
  TBitmap src(kSide, kSide, pf16bit);
  TVkBitmap bmp;
  for (auto _ : state) bmp.CopyFromTBitmap(src, true);
}
BENCHMARK(BM_CopyFromTBitmap16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
