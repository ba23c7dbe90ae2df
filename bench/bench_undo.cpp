// The processing component: undo snapshots (temporary file against memory) and colour
// reduction with and without error diffusion.
#include <benchmark/benchmark.h>

#include "bitmap/vkxBitmaps.h"
#include "proc/varnokeproc.h"

using namespace tessaly;

namespace {

void FillPattern(TVkBitmap& bmp, int w, int h) {
  bmp.Allocate(w, h, vk24RGB, 0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixels(x, y, TRGB{uint8_t(x * 3 + y), uint8_t(y * 255 / h), uint8_t(x * 255 / w)});
}

// One SaveUndo of a square layer with UndoLimit 99, the editor's setting (state.range(1): 1 file,
// 0 memory).
void BM_SaveUndo(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  TVarnokeProc proc;
  proc.SetUndoLimit(99);
  proc.SetUndoLocation(state.range(1) ? vkFile : vkMemory);
  FillPattern(*proc.VkBitmap(), side, side);
  for (auto _ : state) proc.SaveUndo();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveUndo)->ArgsProduct({{32, 512}, {0, 1}});

void BM_ConvertTo(benchmark::State& state) {
  const auto dither = static_cast<TVkDitherMethod>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TVarnokeProc proc;
    FillPattern(*proc.VkBitmap(), 256, 256);
    state.ResumeTiming();
    proc.ConvertTo(static_cast<int>(state.range(0)), dither);
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_ConvertTo)->ArgsProduct({{16, 256}, {vkOrdered, vkDithering}});

}  // namespace
