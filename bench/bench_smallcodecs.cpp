// Decoding a 4000 x 3000 picture with the small codecs, in memory: Targa RLE (24 bits), PCX RLE
// (24 bits in three planes) and PPM, and their writers. The picture is the PPM named by
// $TESSALY_BENCH_PHOTO (bench/smallcodecs_vs_peers.sh passes its photo, so that Pillow decodes
// the same files), else a synthetic one: a smooth sky, gradients and a noisy ground.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Answers the picture named by the environment variable if it loads. When the variable is unset or
// loading fails, the same bitmap is allocated anew and filled with the synthetic scene.
std::unique_ptr<TVkBitmap> MakePhoto() {
  auto b = std::make_unique<TVkBitmap>();
  if (const char* path = std::getenv("TESSALY_BENCH_PHOTO")) {
    TVarnokeIO io(b.get());
    if (io.LoadFromFile(path, ftPXM)) return b;
  }
  b->Allocate(kWidth, kHeight, vk24RGB);
  uint32_t seed = 7;
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<TRGB*>(b->GetScanline(y));
    for (int x = 0; x < kWidth; ++x) {
      // Advanced for every pixel, even where the noise goes unused, so the ground's texture
      // depends on the position alone. The product wraps at 32 bits.
      seed = seed * 1664525u + 1013904223u;
      if (y < kHeight / 3) {  // sky: bands of equal colour
        // The colour depends on y alone, so each sky row is a single long run for the RLE coders.
        row[x] = TRGB{uint8_t(230 - y / 20), uint8_t(190 - y / 25), uint8_t(150 - y / 30)};
      } else if (y < 2 * kHeight / 3) {  // smooth shapes
        row[x] = TRGB{uint8_t((x / 16) & 0xFF), uint8_t((y / 12) & 0xFF), uint8_t((x + y) / 40)};
      } else {  // textured ground
        // The top four bits give 0 to 15; the low bits of such a generator repeat after short
        // periods.
        const uint8_t n = uint8_t(seed >> 28);
        row[x] = TRGB{uint8_t(40 + n), uint8_t(90 + n), uint8_t(60 + (x & 15))};
      }
    }
  }
  return b;
}

TVkBitmap& Photo() {
  static std::unique_ptr<TVkBitmap> photo = MakePhoto();
  return *photo;
}

// Encodes each format once, on first request, and keeps the file; an empty stream marks one not
// made yet. Any type other than ftTGA and ftPCX shares the ppm stream.
TMemoryStream& Encoded(TIOFileType type) {
  static TMemoryStream tga, pcx, ppm;
  TMemoryStream& s = type == ftTGA ? tga : type == ftPCX ? pcx : ppm;
  if (s.Size() == 0) {
    TVkBitmap copy(Photo());
    TVarnokeIO io(&copy);
    io.Params().BitsPerSample = 8, io.Params().SamplesPerPixel = 3;
    io.Params().TGA_Compressed = true;
    io.Params().PCX_Compression = ioPCX_RLE;
    io.SaveToStream(s, type);
  }
  return s;
}

struct TProgress {
  bool aborting = false;
  TProgressRec rec;
  // The record points into this very object, so a copied TProgress would still refer to the flag
  // of the original.
  TProgress() { rec.Aborting = &aborting; }
};

void Decode(benchmark::State& state, TIOFileType type) {
  TMemoryStream& s = Encoded(type);
  for (auto _ : state) {
    // The stream is shared between passes and the previous one has moved its position, so it must
    // be rewound.
    s.SetPosition(0);
    TVkBitmap b;
    TIOParams p;
    TProgress progress;
    TIOMaskPtr mask;
    if (type == ftTGA) TGAReadStream(s, b, p, false, mask, false, progress.rec);
    if (type == ftPCX) PCXReadStream(s, b, p, false, progress.rec, s.Size());
    if (type == ftPXM) PXMReadStream(s, b, p, false, progress.rec);
    // These direct calls return no result that is checked here; failure is seen through the flag
    // behind progress.rec.
    if (progress.aborting) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(b.GetScanline(0));
  }
  // Taken from the picture and not from kWidth and kHeight, since a photo from the environment may
  // have another size.
  const double pixels = double(Photo().Width()) * Photo().Height();
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = double(s.Size()) / 1e6;
}

void Encode(benchmark::State& state, TIOFileType type) {
  for (auto _ : state) {
    // The copy is made inside the timed loop and so counts towards the encoding time.
    TVkBitmap copy(Photo());
    TVarnokeIO io(&copy);
    io.Params().BitsPerSample = 8, io.Params().SamplesPerPixel = 3;
    TMemoryStream s;
    io.SaveToStream(s, type);
    benchmark::DoNotOptimize(s.Memory());
  }
  const double pixels = double(Photo().Width()) * Photo().Height();
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(Decode, TgaRle24, ftTGA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, PcxRle24, ftPCX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Ppm, ftPXM)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, TgaRle24, ftTGA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, PcxRle24, ftPCX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Ppm, ftPXM)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
