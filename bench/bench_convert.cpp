// Pixel format conversion on a 1024 x 1024 image: the common pairs of the conversion matrix.
#include <benchmark/benchmark.h>

#include <memory>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"

using namespace tessaly;

namespace {

// Measures in-place changes of pixel format, one benchmark run per line of the argument table. A
// shared RGB picture is built on first use, copied and brought to the starting format outside the
// timing, and each pass then converts a fresh copy of that. The CMYK profile switch is global, so
// runs set it at the start and turn it on at the end.
constexpr int kSize = 1024;

// A smooth colourful vk24RGB field, deterministic.
const TVkBitmap& Source() {
  static const std::unique_ptr<TVkBitmap> image = [] {
    auto bmp = std::make_unique<TVkBitmap>(kSize, kSize, vk24RGB);
    for (int y = 0; y < kSize; ++y) {
      TRGB* row = reinterpret_cast<TRGB*>(bmp->GetScanline(y));
      // The divisors keep each channel within a byte without wrapping: x = 1023 gives 255, and x +
      // y = 2046 also gives 255.
      for (int x = 0; x < kSize; ++x)
        row[x] = TRGB{uint8_t(x / 4), uint8_t(y / 4), uint8_t((x + y) / 8)};
    }
    return bmp;
  }();
  return *image;
}

// Converts a copy of the source, first brought to `from`, to `to` on every iteration.
void BM_Convert(benchmark::State& state) {
  const auto from = static_cast<TVkPixelFormat>(state.range(0));
  const auto to = static_cast<TVkPixelFormat>(state.range(1));
  const auto method = static_cast<TVkDitherMethod>(state.range(2));
  const bool profile = state.range(3) != 0;
  // Set before the start picture is prepared, so that a CMYK start is made under the same setting
  // as the timed conversion.
  VkGlobalSettings().SetUseCMYKProfile(profile);
  TVkBitmap start(Source());
  start.SetPixelFormat(from);
  for (auto _ : state) {
    state.PauseTiming();
    // The conversion changes the bitmap itself; without a new copy, the second pass would start
    // from a picture already in the target format.
    TVkBitmap bmp(start);
    bmp.SetDefaultDitherMethod(method);
    state.ResumeTiming();
    bmp.SetPixelFormat(to);
    benchmark::DoNotOptimize(bmp.GetScanline(0));
  }
  state.SetLabel(std::string(PixelFormatName(from)) + " -> " + PixelFormatName(to) +
                 (to == vkCMYK || from == vkCMYK ? (profile ? " (profile)" : " (formula)") : ""));
  // The counter is given per iteration (about 1.05 Mpixel), and the flag makes the library
  // multiply it by the iterations and divide by the time.
  state.counters["Mpixel/s"] = benchmark::Counter(double(kSize) * kSize / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  VkGlobalSettings().SetUseCMYKProfile(true);
}

BENCHMARK(BM_Convert)
    ->ArgNames({"from", "to", "dither", "profile"})
    ->Args({vk24RGB, vk8g, vkThreshold, 0})
    ->Args({vk8g, vk24RGB, vkThreshold, 0})
    ->Args({vk1g, vk24RGB, vkThreshold, 0})
    ->Args({vk24RGB, vk1g, vkThreshold, 0})
    ->Args({vk24RGB, vk1g, vkOrdered, 0})
    ->Args({vk24RGB, vk1g, vkDithering, 0})
    ->Args({vk24RGB, vk32RGB, vkThreshold, 0})
    ->Args({vk24RGB, vk48RGB, vkThreshold, 0})
    ->Args({vk24RGB, vkCIELab, vkThreshold, 0})
    ->Args({vkCIELab, vk24RGB, vkThreshold, 0})
    ->Args({vk24RGB, vkCMYK, vkThreshold, 0})
    ->Args({vk24RGB, vkCMYK, vkThreshold, 1})
    ->Args({vkCMYK, vk24RGB, vkThreshold, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
