// Fill, CopyRectTo and row access of a 4096 x 4096 vk24RGB bitmap, in memory and in a file.
#include <benchmark/benchmark.h>

#include <memory>

#include "bitmap/vkxBitmaps.h"

using namespace tessaly;

namespace {

// Times whole-bitmap work and single-byte row reads on a square bitmap whose storage the benchmark
// argument picks. Each benchmark gets its bitmaps from MakeBitmap before its loop, so creating
// them is not measured.
constexpr int kSize = 4096;

std::unique_ptr<TVkBitmap> MakeBitmap(bool inFile) {
  // The size threshold is a global setting, so it is changed just for the constructor call and put
  // back at once; otherwise bitmaps made later would inherit this choice.
  const int64_t old = VkGlobalSettings().DefMinFileSize();
  VkGlobalSettings().SetDefMinFileSize(inFile ? 0 : -1);
  auto b = std::make_unique<TVkBitmap>(kSize, kSize, vk24RGB, 0);
  VkGlobalSettings().SetDefMinFileSize(old);
  return b;
}

void BM_Fill(benchmark::State& state) {
  auto b = MakeBitmap(state.range(0) != 0);
  for (auto _ : state) b->Fill(static_cast<double>(clRed));
  state.SetBytesProcessed(state.iterations() * b->RowLen() * kSize);
}

void BM_CopyRectTo(benchmark::State& state) {
  auto src = MakeBitmap(state.range(0) != 0);
  auto dst = MakeBitmap(state.range(0) != 0);
  for (auto _ : state) src->CopyRectTo(*dst, 0, 0, 0, 0, kSize, kSize);
  state.SetBytesProcessed(state.iterations() * src->RowLen() * kSize);
}

void BM_RowAccess(benchmark::State& state) {
  auto b = MakeBitmap(state.range(0) != 0);
  for (auto _ : state) {
    uint64_t sum = 0;
    // Reads one byte per row, so reaching the row dominates; the column moves with y, row 70
    // giving byte 6.
    for (int y = 0; y < kSize; ++y) sum += b->GetScanline(y)[y % 64];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSize);
}

}  // namespace

// Argument 0: memory; 1: temporary file.
BENCHMARK(BM_Fill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRectTo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowAccess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
