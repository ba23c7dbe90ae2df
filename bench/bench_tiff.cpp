// TIFF decoding (LZW with the horizontal predictor, PackBits) and LZW encoding of a 4000 x 3000
// picture in memory, beside libtiff doing the same in the same run (loaded at run time from the
// system's libtiff.so.6, which libtiff-tools brings; its rows are skipped when it is absent).
// Items are pixels: the items_per_second column is pixels per second.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/tiff/tiffilt.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A gradient with seeded noise and stripes, so that the coders see photographic detail.
std::unique_ptr<TVkBitmap> MakePicture() {
  return bench::MakePhoto(kWidth, kHeight, {.NoiseBits = 4, .StripeLift = 40});
}

// Encodes with default parameters apart from the compression. The bytes are copied out because the
// stream ends with this function, and that copy is part of the time BM_EncodeLZW measures.
std::vector<uint8_t> Encode(TVkBitmap& bmp, TIOTIFFCompression c) {
  TIOParams p;
  p.TIFF_Compression = c;
  TMemoryStream s;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  TIFFWriteStream(s, false, bmp, progress, p);
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// The statics are initialised in this order on the first call, so the picture exists before it is
// encoded. Both files are made then, whichever is asked for. Callers fetch the file before their
// loop to keep this work out of the timing.
const std::vector<uint8_t>& File(TIOTIFFCompression c) {
  static std::unique_ptr<TVkBitmap> picture = MakePicture();
  static std::vector<uint8_t> lzw = Encode(*picture, ioTIFF_LZW);
  static std::vector<uint8_t> packbits = Encode(*picture, ioTIFF_PACKBITS);
  return c == ioTIFF_LZW ? lzw : packbits;
}

void BM_Decode(benchmark::State& state, TIOTIFFCompression c) {
  const std::vector<uint8_t>& file = File(c);
  for (auto _ : state) {
    // A new stream for each pass, so that decoding starts at the beginning of the file every time.
    TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
    TVkBitmap bmp;
    TIOParams p;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIOMaskPtr mask;
    int count = 0;
    TIFFReadStream(bmp, s, count, nullptr, false, false, false, false, mask, false, progress, p);
    // The reader signals failure through the flag that progress points to, so the flag has to be a
    // fresh false in each pass.
    if (aborting) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bmp.Scanline(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_EncodeLZW(benchmark::State& state) {
  // Built ahead of the loop, so only the encoding is timed.
  auto bmp = MakePicture();
  size_t bytes = 0;
  for (auto _ : state) bytes = Encode(*bmp, ioTIFF_LZW).size();
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// ---- libtiff, reached through dlopen ----

struct TLibtiff {
  // Null when the library or one of the required functions is missing; Ok() tests nothing else.
  // Check it before calling through the pointers.
  void* handle = nullptr;
  void* (*Open)(const char*, const char*) = nullptr;
  void (*Close)(void*) = nullptr;
  uint32_t (*NumberOfStrips)(void*) = nullptr;
  int64_t (*ReadEncodedStrip)(void*, uint32_t, void*, int64_t) = nullptr;
  int64_t (*StripSize)(void*) = nullptr;
  // Variadic as in libtiff, so the compiler can't convert the arguments: each value must be passed
  // in the type that libtiff reads for that tag.
  int (*SetField)(void*, uint32_t, ...) = nullptr;
  int64_t (*WriteEncodedStrip)(void*, uint32_t, void*, int64_t) = nullptr;
  void* (*SetWarningHandler)(void*) = nullptr;
  bool Ok() const { return handle != nullptr; }
};

// Loads the library and looks up its functions once. It is never closed, so the pointers stay
// valid until the program ends.
const TLibtiff& Libtiff() {
  static TLibtiff t = [] {
    TLibtiff l;
    l.handle = dlopen("libtiff.so.6", RTLD_NOW);
    if (!l.handle) return l;
    auto sym = [&](const char* n) { return dlsym(l.handle, n); };
    l.Open = reinterpret_cast<decltype(l.Open)>(sym("TIFFOpen"));
    l.Close = reinterpret_cast<decltype(l.Close)>(sym("TIFFClose"));
    l.NumberOfStrips = reinterpret_cast<decltype(l.NumberOfStrips)>(sym("TIFFNumberOfStrips"));
    l.ReadEncodedStrip =
        reinterpret_cast<decltype(l.ReadEncodedStrip)>(sym("TIFFReadEncodedStrip"));
    l.StripSize = reinterpret_cast<decltype(l.StripSize)>(sym("TIFFStripSize"));
    l.SetField = reinterpret_cast<decltype(l.SetField)>(sym("TIFFSetField"));
    l.WriteEncodedStrip =
        reinterpret_cast<decltype(l.WriteEncodedStrip)>(sym("TIFFWriteEncodedStrip"));
    l.SetWarningHandler =
        reinterpret_cast<decltype(l.SetWarningHandler)>(sym("TIFFSetWarningHandler"));
    // A library lacking any function the benchmarks call is treated as absent. The warning handler
    // is optional and therefore not in the test.
    if (!l.Open || !l.Close || !l.NumberOfStrips || !l.ReadEncodedStrip || !l.StripSize ||
        !l.SetField || !l.WriteEncodedStrip) {
      l.handle = nullptr;
    } else if (l.SetWarningHandler) {
      // A null handler silences libtiff's warnings, which would otherwise mix with the benchmark's
      // output.
      l.SetWarningHandler(nullptr);
    }
    return l;
  }();
  return t;
}

// The name is fixed, so a later run overwrites the file instead of adding another.
std::string TempFile(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// libtiff decodes every strip of the same file (it reads from the page cache).
void BM_LibtiffDecode(benchmark::State& state, TIOTIFFCompression c) {
  const TLibtiff& t = Libtiff();
  if (!t.Ok()) {
    state.SkipWithError("libtiff.so.6 not found");
    return;
  }
  // Written before the loop, so the timing covers reading and decoding but not the creation of the
  // file.
  const std::string path = TempFile(c == ioTIFF_LZW ? "bench_lzw.tif" : "bench_pb.tif", File(c));
  for (auto _ : state) {
    void* tif = t.Open(path.c_str(), "r");
    if (!tif) {
      state.SkipWithError("libtiff cannot open the file");
      return;
    }
    // Allocated and zero-filled in each pass, so these 36,000,000 bytes are part of the measured
    // time.
    std::vector<uint8_t> image(size_t(kWidth) * kHeight * 3);
    const int64_t strip = t.StripSize(tif);
    const uint32_t n = t.NumberOfStrips(tif);
    // Each strip lands at a multiple of the full strip size, and only the last may be shorter.
    // With strips of 60,000 bytes, strip 2 starts at byte 120,000. The size -1 asks for the whole
    // strip.
    for (uint32_t i = 0; i < n; ++i) t.ReadEncodedStrip(tif, i, image.data() + i * strip, -1);
    benchmark::DoNotOptimize(image.data());
    t.Close(tif);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_LibtiffEncodeLZW(benchmark::State& state) {
  const TLibtiff& t = Libtiff();
  if (!t.Ok()) {
    state.SkipWithError("libtiff.so.6 not found");
    return;
  }
  auto bmp = MakePicture();
  // TRGB starts with blue but libtiff is handed red first, so the picture is reordered once,
  // outside the timed loop.
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    const TRGB* row = reinterpret_cast<const TRGB*>(bmp->Scanline(y));
    for (int x = 0; x < kWidth; ++x) {
      // Widened to size_t before multiplying. For example, x = 2 in row 1 starts at (4000 + 2) * 3
      // = 12,006.
      uint8_t* o = rgb.data() + (size_t(y) * kWidth + x) * 3;
      o[0] = row[x].r, o[1] = row[x].g, o[2] = row[x].b;
    }
  }
  const std::string path = (std::filesystem::temp_directory_path() / "bench_out.tif").string();
  // 5 rows of 4000 pixels at 3 bytes make 60,000 bytes.
  const int rows = 5;  // the same 60 KB strips as ours
  for (auto _ : state) {
    // Mode "w" truncates the file, so each pass writes it from the start, and the time includes
    // file output.
    void* tif = t.Open(path.c_str(), "w");
    t.SetField(tif, 256u, kWidth);
    t.SetField(tif, 257u, kHeight);
    t.SetField(tif, 258u, 8);
    t.SetField(tif, 277u, 3);
    t.SetField(tif, 262u, 2);
    t.SetField(tif, 259u, 5);
    // Must follow tag 259: this tag belongs to the codec selected there and is unknown to libtiff
    // before that.
    t.SetField(tif, 317u, 2);
    t.SetField(tif, 284u, 1);
    t.SetField(tif, 278u, rows);
    // 3000 rows make 600 full strips. The min matters only if the height stops being a multiple of
    // rows; it would then keep the last strip inside the buffer.
    for (int s = 0; s * rows < kHeight; ++s)
      t.WriteEncodedStrip(tif, static_cast<uint32_t>(s), rgb.data() + size_t(s) * rows * kWidth * 3,
                          int64_t(std::min(rows, kHeight - s * rows)) * kWidth * 3);
    // Closing also writes out the file's directory, so it belongs in the timed part.
    t.Close(tif);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// Ours and libtiff's are registered in pairs with the same case name, so that their rows stand
// next to each other.
BENCHMARK_CAPTURE(BM_Decode, lzw_predictor, ioTIFF_LZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibtiffDecode, lzw_predictor, ioTIFF_LZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, packbits, ioTIFF_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibtiffDecode, packbits, ioTIFF_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLZW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffEncodeLZW)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
