// Pictures and loops shared by the codec benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly::bench {

struct TPhotoOptions {
  int NoiseBits = 5;   // noise of -2^(NoiseBits-1) .. 2^(NoiseBits-1) - 1 on every channel
  int StripeLift = 0;  // added to red in every other 50-pixel column band
  bool Alpha = false;  // an alpha channel ramping along the diagonals
};

// A w x h 24-bit picture with photographic detail: blue runs left to right, green top to bottom,
// red around 128, all with seeded noise (the same picture on every run).
inline std::unique_ptr<TVkBitmap> MakePhoto(int w, int h, const TPhotoOptions& o = {}) {
  auto b = std::make_unique<TVkBitmap>(w, h, vk24RGB, -1, 255);
  uint32_t seed = 7;
  const int shift = 32 - o.NoiseBits, centre = 1 << (o.NoiseBits - 1);
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> shift) - centre;
  };
  auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->GetScanline(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = clamp(x * 255 / w + noise());
      row[3 * x + 1] = clamp(y * 255 / h + noise());
      row[3 * x + 2] = clamp(128 + (x / 50 % 2) * o.StripeLift + noise());
    }
  }
  if (o.Alpha) {
    TVkBitmap* a = b->AlphaChannel();
    for (int y = 0; y < h; ++y) {
      uint8_t* row = a->GetScanline(y);
      for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>((x + y) & 0xFF);
    }
    a->SetFull(false);
  }
  return b;
}

// Times encode() (answering the file as a TMemoryStream) over a picture of the given pixels;
// the last file's size is reported in MB.
template <class Encode>
void EncodeLoop(benchmark::State& state, int64_t pixels, Encode&& encode) {
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s = encode();
    bytes = s.Size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * pixels);
}

// Times reading file as type through TVarnokeIO.
inline void DecodeLoop(benchmark::State& state, TMemoryStream& file, TIOFileType type,
                       int64_t pixels) {
  TVkBitmap target;
  for (auto _ : state) {
    file.SetPosition(0);
    TVarnokeIO io(&target);
    if (!io.LoadFromStream(file, type)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(target.GetScanline(0));
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

}  // namespace tessaly::bench
