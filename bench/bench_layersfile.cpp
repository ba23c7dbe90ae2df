// The layers file: saving and loading a stack of 20 image layers of 256 x 256 with alpha, the
// pixels as zlib raw records (-1) or plain raw records (-2), and PNG streams for comparison.
#include <benchmark/benchmark.h>

#include "bitmap/vkxBitmaps.h"
#include "layers/varnokeview.h"
#include "platform/vkstreams.h"

using namespace tessaly;

namespace {

constexpr int kSide = 256;
constexpr int kLayers = 20;

// A picture with gradients and some noise, so that compression has real work.
void Paint(TVkBitmap& b, int seed) {
  b.Allocate(kSide, kSide, vk24RGB, clBlack, 255);
  uint32_t r = 2463534242u + seed;
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<TRGB*>(b.GetScanline(y));
    uint8_t* a = b.AlphaChannel()->GetScanline(y);
    for (int x = 0; x < kSide; ++x) {
      r ^= r << 13, r ^= r >> 17, r ^= r << 5;
      row[x] = {static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y),
                static_cast<uint8_t>(r & 15)};
      a[x] = static_cast<uint8_t>((x + y) / 2);
    }
  }
}

void BuildStack(TVarnokeView& v) {
  Paint(*v.Layer(0)->Bitmap(), 0);
  for (int i = 1; i < kLayers; ++i) {
    auto* bmp = new TVkBitmap();
    Paint(*bmp, i);
    v.LayersAdd(bmp, false, i, i);
  }
}

void BM_LayersSave(benchmark::State& state) {
  const int32_t fmt = static_cast<int32_t>(state.range(0));
  TVarnokeView v;
  BuildStack(v);
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream s;
    v.LayersSaveToStream(s, fmt, false, false, false, false, nullptr, 13600);
    size = s.Size();
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(state.iterations() * int64_t{kLayers} * kSide * kSide * 4);
}
BENCHMARK(BM_LayersSave)->Arg(-1)->Arg(-2)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LayersLoad(benchmark::State& state) {
  const int32_t fmt = static_cast<int32_t>(state.range(0));
  TVarnokeView v;
  BuildStack(v);
  TMemoryStream s;
  v.LayersSaveToStream(s, fmt, false, false, false, false, nullptr, 13600);
  TVarnokeView back;
  for (auto _ : state) {
    s.SetPosition(0);
    back.LayersLoadFromStream(s, false, nullptr);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kLayers} * kSide * kSide * 4);
}
BENCHMARK(BM_LayersLoad)->Arg(-1)->Arg(-2)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
