/*
 * Passes images through TVarnokeIO in both directions and compares the pixels that come out. A
 * load or save builds its own component, lets Setup change the parameters, runs, and then collects
 * the outcome, so no state passes from one call to the next. Loads end in Finish; saves work on a
 * copy of the caller's bitmap and report failure through Aborting. Pattern supplies repeatable
 * pictures, and SamePixels compares two of them through RGBAAt.
 */
#include "smallcodecs/small_support.h"

#include <cstdlib>
#include <filesystem>

#include "io/varnokeio.h"
#include "platform/vkstreams.h"
#include "support/corpus.h"

namespace tessaly::smalltest {

namespace fs = std::filesystem;

namespace {
// Takes out all that the tests look at while the component still exists, as it is a local of the
// caller. A failed load is filled in the same way, with ok false.
TLoaded Finish(TVarnokeIO& io, bool ok) {
  TLoaded r;
  r.ok = ok;
  r.error = io.LastError();
  r.bitmap.Assign(*io.VkBitmap());
  r.params = io.Params();
  return r;
}
}  // namespace

TLoaded Load(const Bytes& bytes, TIOFileType type, const std::function<void(TIOParams&)>& Setup) {
  TVarnokeIO io;
  // An empty function tests as false; calling it would throw.
  if (Setup) Setup(io.Params());
  TBufferStream s(bytes.data(), int64_t(bytes.size()));
  const bool ok = io.LoadFromStream(s, type);
  return Finish(io, ok);
}

TLoaded LoadFile(const std::string& path, TIOFileType type,
                 const std::function<void(TIOParams&)>& Setup) {
  TVarnokeIO io;
  if (Setup) Setup(io.Params());
  // Without a type: as the editor opens files, by extension and then by content.
  const bool ok = type == ftUnknown ? io.LoadFromFile(path, true) : io.LoadFromFile(path, type);
  return Finish(io, ok);
}

Bytes Save(const TVkBitmap& bitmap, TIOFileType type, const std::function<void(TIOParams&)>& Setup,
           std::string* error) {
  // The copy keeps changes made during the save away from the caller's const bitmap. It is
  // declared before io, so it is destroyed after it.
  TVkBitmap copy;
  copy.Assign(bitmap);
  TVarnokeIO io(&copy);
  if (Setup) Setup(io.Params());
  TMemoryStream m;
  io.SaveToStream(m, type);
  // The reason is stored before the early return, so it reaches the caller together with the empty
  // result.
  if (error) *error = io.LastError();
  if (io.Aborting()) return {};
  return Bytes(m.Memory(), m.Memory() + m.Size());
}

bool SaveFile(const TVkBitmap& bitmap, const std::string& path,
              const std::function<void(TIOParams&)>& Setup, std::string* error) {
  TVkBitmap copy;
  copy.Assign(bitmap);
  TVarnokeIO io(&copy);
  if (Setup) Setup(io.Params());
  io.SaveToFile(path);
  if (error) *error = io.LastError();
  return !io.Aborting();
}

TVkBitmap Pattern(int w, int h, int colours) {
  TVkBitmap b;
  b.Allocate(w, h, vk24RGB);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The generator advances at every pixel, used or not, from a fixed seed, so the same size
      // gives the same noise on each run.
      seed = seed * 1103515245 + 12345;
      TRGB c;
      if (colours > 0) {
        // Blocks are 3 pixels wide and 2 rows high, and each further pair of rows moves on by 7:
        // pixel 7,4 with 16 colours gives (2 + 14) % 16 = 0.
        const int k = ((x / 3) + (y / 2) * 7) % colours;
        c = TRGB{uint8_t(k * 37), uint8_t(255 - k * 23), uint8_t(k * 91)};
      } else if (x < w / 3) {
        c = TRGB{200, 10, 10};  // a long run
      } else if (x < 2 * w / 3) {
        // Red is 0xC7, whose two top bits are set, so a run-length PCX row must put a count byte
        // before it even for a single pixel.
        c = TRGB{uint8_t(x * 255 / w), uint8_t(y * 255 / std::max(h, 1)), 0xC7};
      } else {
        c = TRGB{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
      }
      b.SetPixels(x, y, c);
    }
  return b;
}

TRGBA RGBAAt(TVkBitmap& b, int x, int y) {
  const TRGB c = b.Pixels(x, y);
  // A picture without an alpha channel counts as opaque, so it equals an RGBA one whose alpha is
  // 255 throughout.
  const uint8_t a = b.HasAlphaChannel() ? b.Alpha(x, y) : 255;
  return TRGBA{c.b, c.g, c.r, a};
}

std::string SamePixels(TVkBitmap& actual, TVkBitmap& expected,
                       const std::function<TRGBA(TRGBA)>& Map, int Tolerance) {
  auto near = [Tolerance](TRGBA a, TRGBA e) {
    auto d = [](int u, int v) { return u > v ? u - v : v - u; };
    return d(a.r, e.r) <= Tolerance && d(a.g, e.g) <= Tolerance && d(a.b, e.b) <= Tolerance &&
           d(a.a, e.a) <= Tolerance;
  };
  // Sizes must agree first, since the loops read the expected image by the actual one's
  // coordinates.
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) +
           " instead of " + std::to_string(expected.Width()) + "x" +
           std::to_string(expected.Height());
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x) {
      const TRGBA a = RGBAAt(actual, x, y);
      TRGBA e = RGBAAt(expected, x, y);
      if (Map) e = Map(e);
      if (!near(a, e)) {
        auto s = [](TRGBA c) {
          return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                 "," + std::to_string(c.a) + ")";
        };
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + s(a) +
               " instead of " + s(e);
      }
    }
  return "";
}

std::string CorpusRoot() {
  const fs::path dir = testing::CorpusDir();
  return fs::is_directory(dir) ? dir.string() : "";
}

bool HavePillow() {
  // The import's exit status is the answer, and its output is discarded to keep the test log
  // readable.
  return RunCommand("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") == 0;
}

}  // namespace tessaly::smalltest
