// Colour quantizer: every method at 256 colours (network and boxes at 16 too) on a 1024 x 1024
// photograph-like image, with the mean squared error of the reduced image as a counter.
//
// Besides the benchmarks, two commands serve bench/quantizer_vs_peers.sh:
//   bench_quantizer --dump-image=OUT.ppm               writes the synthetic test image
//   bench_quantizer --reduce=IN.ppm,OUT.ppm,N[,METHOD] reduces IN to N colours (METHOD -1 to 2)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/neurquant.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"

using namespace tessaly;

namespace {

// Side of the square test image. BM_Quantize derives its pixel rate from this constant, so it must
// match the image that TestImage builds.
constexpr int kSize = 1024;

// Smooth colour fields, a few soft-edged blobs and a little sensor-like noise; deterministic.
std::unique_ptr<TVkBitmap> PhotoLike(int w, int h) {
  auto bmp = std::make_unique<TVkBitmap>(w, h, vk24RGB);
  uint32_t seed = 0x9E3779B9u;
  // A xorshift generator: a non-zero seed never turns into zero, so the sequence can't get stuck.
  // The remainder 0 to 16 less 8 gives noise from -8 to 8.
  auto noise = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<int>(seed % 17) - 8;
  };
  struct Blob {
    double cx, cy, r;
    int R, G, B;
  } blobs[] = {{0.3, 0.35, 0.12, 230, 60, 40},
               {0.7, 0.6, 0.18, 40, 160, 70},
               {0.55, 0.2, 0.08, 250, 220, 90},
               {0.2, 0.8, 0.15, 60, 80, 200}};
  const double pi = 3.14159265358979;
  for (int y = 0; y < h; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(bmp->GetScanline(y));
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r = 120 + 90 * std::sin(2 * pi * (1.3 * u + 0.2 * std::sin(3 * v)));
      double g = 110 + 80 * std::cos(2 * pi * (1.7 * v + 0.5 * u));
      double b = 130 + 100 * std::sin(2 * pi * 0.9 * (u + v) + 1);
      for (const Blob& o : blobs) {
        const double d = std::hypot(u - o.cx, v - o.cy) / o.r;
        // A logistic edge in units of the blob's radius: the weight is almost 1 at the centre, 0.5
        // at d = 1 and about 0.0025 at d = 1.5.
        const double a = 1 / (1 + std::exp((d - 1) * 12));  // soft edge
        // Each blob is blended over the result of the ones before it, so their order in the array
        // matters where they overlap.
        r += (o.R - r) * a;
        g += (o.G - g) * a;
        b += (o.B - b) * a;
      }
      auto px = [&](double c) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(c) + noise(), 0, 255));
      };
      // Braces evaluate their items from left to right, so the noise is drawn for blue, green and
      // red in that order and the image stays reproducible.
      row[x] = TRGB{px(b), px(g), px(r)};
    }
  }
  return bmp;
}

TVkBitmap& TestImage() {
  // Built on first use and then shared by the benchmarks and --dump-image, so a user that changes
  // pixels or format must work on a copy.
  static std::unique_ptr<TVkBitmap> image = PhotoLike(kSize, kSize);
  return *image;
}

// Builds the palette, maps every pixel and answers the mean squared error per channel sample.
double Reduce(TVkBitmap& src, int colours, int method, TVkBitmap* out) {
  // The quantizer's constructor reads this global setting, so it has to be set first. It stays in
  // force after the return.
  VkGlobalSettings().SetColorReductionAlgorithm(method);
  // The constructor writes up to colours entries through a bare pointer, so the vector must be at
  // least that long.
  std::vector<TRGB> map(std::max(colours, 256));
  TVkQuantizer q(&src, map.data(), colours);
  double sum = 0;
  for (int y = 0; y < src.Height(); ++y) {
    const TRGB* row = reinterpret_cast<const TRGB*>(src.GetScanline(y));
    TRGB* dst = out ? reinterpret_cast<TRGB*>(out->GetScanline(y)) : nullptr;
    for (int x = 0; x < src.Width(); ++x) {
      const int i = q.GetRGBIndex(row[x]);
      // An index of -1 means that an exact palette lacks the colour; black stands in for it.
      const TRGB c = i >= 0 ? map[i] : TRGB{0, 0, 0};
      if (dst) dst[x] = c;
      const double dr = c.r - row[x].r, dg = c.g - row[x].g, db = c.b - row[x].b;
      sum += dr * dr + dg * dg + db * db;
    }
  }
  // Three samples per pixel: if red alone is off by 3 everywhere, the result is 9 / 3 = 3.
  return sum / (3.0 * src.Width() * src.Height());
}

void BM_Quantize(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const int colours = static_cast<int>(state.range(1));
  TVkBitmap& image = TestImage();
  double mse = 0;
  // The timed part covers building the palette, mapping each pixel and summing the error; the
  // value of the last pass is reported.
  for (auto _ : state) mse = Reduce(image, colours, method, nullptr);
  state.counters["mse"] = mse;
  state.counters["Mpixel/s"] = benchmark::Counter(double(kSize) * kSize / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(method == 0 ? "network" : method == 1 ? "boxes" : "network + Lloyd passes");
  // Back to the automatic choice, because the setting is global and would otherwise outlive this
  // benchmark.
  VkGlobalSettings().SetColorReductionAlgorithm(-1);
}
BENCHMARK(BM_Quantize)
    ->ArgNames({"method", "colours"})
    ->Args({0, 256})
    ->Args({0, 16})
    ->Args({1, 256})
    ->Args({1, 16})
    ->Args({2, 256})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertTo8p(benchmark::State& state) {
  TVkBitmap& image = TestImage();
  for (auto _ : state) {
    // The conversion happens in place, so it needs a new copy each time to keep the shared image
    // at 24 bits. The time includes that copy.
    TVkBitmap copy(image);
    copy.SetPixelFormat(vk8p);
    benchmark::DoNotOptimize(copy.GetScanline(0));
  }
}
BENCHMARK(BM_ConvertTo8p)->Unit(benchmark::kMillisecond);

// ---- the commands of quantizer_vs_peers.sh ----

bool WritePPM(const std::string& path, TVkBitmap& bmp) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << bmp.Width() << " " << bmp.Height() << "\n255\n";
  std::vector<char> line(size_t(bmp.Width()) * 3);
  for (int y = 0; y < bmp.Height(); ++y) {
    const TRGB* row = reinterpret_cast<const TRGB*>(bmp.GetScanline(y));
    for (int x = 0; x < bmp.Width(); ++x) {
      // PPM wants red first while TRGB starts with blue, so the rows can't be written as they lie
      // in memory.
      line[x * 3] = char(row[x].r);
      line[x * 3 + 1] = char(row[x].g);
      line[x * 3 + 2] = char(row[x].b);
    }
    out.write(line.data(), std::streamsize(line.size()));
  }
  return bool(out);
}

std::unique_ptr<TVkBitmap> ReadPPM(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that
  // happen to have the value of a blank.
  in.get();
  if (!in || magic != "P6" || maxval != 255 || w <= 0 || h <= 0 || w > 65536 || h > 65536)
    return nullptr;
  auto bmp = std::make_unique<TVkBitmap>(w, h, vk24RGB);
  std::vector<unsigned char> line(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    if (!in.read(reinterpret_cast<char*>(line.data()), std::streamsize(line.size())))
      return nullptr;
    TRGB* row = reinterpret_cast<TRGB*>(bmp->GetScanline(y));
    for (int x = 0; x < w; ++x) row[x] = TRGB{line[x * 3 + 2], line[x * 3 + 1], line[x * 3]};
  }
  return bmp;
}

// Expects an argument that main has already matched to one of the two prefixes; 13 and 9 are their
// lengths.
int Command(const char* arg) {
  if (std::strncmp(arg, "--dump-image=", 13) == 0) return WritePPM(arg + 13, TestImage()) ? 0 : 1;
  std::string spec(arg + 9), in, out, n, method = "-1";
  std::stringstream parts(spec);
  std::getline(parts, in, ',');
  std::getline(parts, out, ',');
  std::getline(parts, n, ',');
  // With "a.ppm,b.ppm,16" the stream is already at its end here, so getline fails without touching
  // method and the default "-1" remains.
  std::getline(parts, method, ',');
  auto src = ReadPPM(in);
  if (!src) {
    std::fprintf(stderr, "bench_quantizer: cannot read %s\n", in.c_str());
    return 1;
  }
  TVkBitmap dst(src->Width(), src->Height(), vk24RGB);
  const double mse = Reduce(*src, std::stoi(n), std::stoi(method), &dst);
  // The error goes alone to standard output and messages go to stderr, so a script can read the
  // number directly.
  std::printf("%.4f\n", mse);
  return WritePPM(out, dst) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments, and only when the command is the sole
  // argument.
  if (argc == 2 && (std::strncmp(argv[1], "--dump-image=", 13) == 0 ||
                    std::strncmp(argv[1], "--reduce=", 9) == 0))
    return Command(argv[1]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
