#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "layers/vkcompose.h"
#include "layers/vkcompose_kernel.h"

using namespace tessaly;

namespace {

// One row for the kernels: upper and lower colours and alphas, an optional mask and the caps.
struct Row {
  std::vector<TRGB> ct, cb;
  std::vector<uint8_t> at, ab, mask;
  int capUp = 255, capLo = 255;

  void Add(TRGB top, int t, TRGB bottom, int b) {
    ct.push_back(top), at.push_back(static_cast<uint8_t>(t));
    cb.push_back(bottom), ab.push_back(static_cast<uint8_t>(b));
  }
  int Size() const { return static_cast<int>(ct.size()); }
};

// Runs every kernel over the row, into separate rows (with guard pixels behind them) and over
// the lower row itself, and compares each pixel and the answered alpha AND with the double
// formula. Reports at most a few mismatches per kernel.
void ExpectDoubleFormula(const Row& row, const std::string& what) {
  const int n = row.Size();
  std::vector<TRGB> want(n);
  std::vector<uint8_t> wantA(n);
  uint8_t wantAll = 255;
  for (int i = 0; i < n; ++i) {
    int t = std::min<int>(row.at[i], row.capUp);
    if (!row.mask.empty()) t = std::min<int>(t, row.mask[i]);
    ComposeNormalPixel(row.ct[i], t, row.cb[i], std::min<int>(row.ab[i], row.capLo), 1.0, 1.0,
                       want[i], wantA[i]);
    wantAll &= wantA[i];
  }
  const uint8_t* mask = row.mask.empty() ? nullptr : row.mask.data();
  constexpr int kGuard = 9;
  const TRGB guard{1, 2, 3};
  for (const TComposeRowKernel& k : ComposeRowKernels()) {
    std::vector<TRGB> out(n + kGuard, guard), inPlace = row.cb;
    std::vector<uint8_t> outA(n + kGuard, 7), inPlaceA = row.ab;
    const uint8_t all = k.Row(row.ct.data(), row.at.data(), row.capUp, mask, row.cb.data(),
                              row.ab.data(), row.capLo, out.data(), outA.data(), n);
    const uint8_t allInPlace =
        k.Row(row.ct.data(), row.at.data(), row.capUp, mask, inPlace.data(), inPlaceA.data(),
              row.capLo, inPlace.data(), inPlaceA.data(), n);
    EXPECT_EQ(all, wantAll) << what << " " << k.Name;
    EXPECT_EQ(allInPlace, wantAll) << what << " " << k.Name << " in place";
    for (int i = n; i < n + kGuard; ++i)
      ASSERT_TRUE(out[i] == guard && outA[i] == 7) << what << " " << k.Name << " wrote pixel " << i;
    int mismatches = 0;
    for (int i = 0; i < n && mismatches < 5; ++i) {
      if (out[i] == want[i] && outA[i] == wantA[i] && inPlace[i] == want[i] &&
          inPlaceA[i] == wantA[i])
        continue;
      ++mismatches;
      const TRGB g = out[i] == want[i] ? inPlace[i] : out[i];
      ADD_FAILURE() << what << " " << k.Name << " pixel " << i << " (T " << int(row.at[i]) << " B "
                    << int(row.ab[i]) << ", upper " << int(row.ct[i].r) << "," << int(row.ct[i].g)
                    << "," << int(row.ct[i].b) << " lower " << int(row.cb[i].r) << ","
                    << int(row.cb[i].g) << "," << int(row.cb[i].b) << "): got " << int(g.r) << ","
                    << int(g.g) << "," << int(g.b) << "/" << int(outA[i]) << " want "
                    << int(want[i].r) << "," << int(want[i].g) << "," << int(want[i].b) << "/"
                    << int(wantA[i]);
    }
  }
}

// Colour pair number K (0..65535) of one channel: upper K mod 256, lower K div 256.
TRGB Channels(int k0, int k1, int k2, bool upper) {
  auto v = [&](int k) { return static_cast<uint8_t>(upper ? k & 255 : (k >> 8) & 255); };
  return {v(k0), v(k1), v(k2)};
}

// Colour values around the places where results round: both ends, small steps, thirds, halves.
const uint8_t kSpread[] = {0, 1, 2, 3, 5, 17, 51, 85, 100, 127, 128, 129, 170, 200, 254, 255};

}  // namespace

// Every (upper alpha, lower alpha) pair with every pairing of the spread's colours in each
// channel; neighbouring pixels have other alphas, so the eight-pixel blocks mix pairs.
TEST(ComposeNormalRowExact, EqualsTheDoubleFormulaForEveryAlphaPair) {
  for (int r = 0; r < 256; ++r) {
    Row row;
    for (int j = 0; j < 86; ++j)
      for (int b = 0; b < 256; ++b) {
        const int k = 3 * j;
        auto spread = [&](int m, bool upper) { return kSpread[upper ? m % 16 : (m / 16) % 16]; };
        row.Add({spread(k, true), spread(k + 1, true), spread(k + 2, true)}, (r + b) & 255,
                {spread(k, false), spread(k + 1, false), spread(k + 2, false)}, b);
      }
    ExpectDoubleFormula(row, "row " + std::to_string(r));
  }
}

// Where a channel's exact value is a half the double formula's own rounding decides (either
// way), so these are the kernels' hardest inputs. With D = 255 T + (255 - T) B and
// g = gcd(255 T, D), the channel Cb + (C - Cb) 255 T / D is a half exactly when D / g is even
// and C - Cb is an odd multiple of D / 2g. Each such pixel sits among ordinary ones.
TEST(ComposeNormalRowExact, ExactHalvesFollowTheDoubleFormula) {
  Row row;
  for (int t = 1; t < 255; ++t)
    for (int b = 1; b < 256; ++b) {
      const int wt = 255 * t, d = wt + (255 - t) * b, q = d / std::gcd(wt, d);
      if (q % 2 != 0 || q / 2 > 255) continue;
      for (int diff = q / 2; diff <= 255; diff += q)
        for (int sign : {1, -1})
          for (int lower = 0; lower < 256; ++lower) {
            const int upper = lower + sign * diff;
            if (upper < 0 || upper > 255) continue;
            const int ch = row.Size() % 3;
            TRGB top{17, 200, 99}, bottom{230, 4, 128};
            (ch == 0 ? top.b : ch == 1 ? top.g : top.r) = static_cast<uint8_t>(upper);
            (ch == 0 ? bottom.b : ch == 1 ? bottom.g : bottom.r) = static_cast<uint8_t>(lower);
            row.Add(top, t, bottom, b);
            if (row.Size() % 5 == 0) row.Add({40, 41, 42}, 90, {200, 100, 0}, 60);
          }
    }
  ASSERT_GT(row.Size(), 800000);
  ExpectDoubleFormula(row, "halves");
}

// Every pairing of colour values, for alpha pairs at and next to the ends and the middle, and
// for the pairs with the largest denominators (where the exact values come closest to halves
// without being halves).
TEST(ComposeNormalRowExact, EqualsTheDoubleFormulaForEveryColourPair) {
  const int alphas[] = {0, 1, 2, 127, 128, 254, 255};
  std::vector<std::pair<int, int>> pairs{{1, 254}, {2, 253}, {3, 254}, {253, 254}, {128, 253}};
  for (int t : alphas)
    for (int b : alphas) pairs.push_back({t, b});
  for (auto [t, b] : pairs) {
    Row row;
    for (int k = 0; k < 65536; ++k)
      row.Add(Channels(k, k * 3 + 1, k * 7 + 2, true), t, Channels(k, k * 3 + 1, k * 7 + 2, false),
              b);
    ExpectDoubleFormula(row, "T " + std::to_string(t) + " B " + std::to_string(b));
  }
}

// Upper alphas of 0 and 255 only (a glyph's inside and outside) over every lower alpha, with
// every colour value on both sides: the upper colour where T is 255 or both alphas are 0, the
// lower pixel where T is 0.
TEST(ComposeNormalRowExact, EqualsTheDoubleFormulaForBinaryUpperAlphas) {
  for (int t : {0, 255})
    for (int b = 0; b < 256; ++b) {
      Row row;
      for (int k = 0; k < 256; ++k)
        row.Add({uint8_t(k), uint8_t(255 - k), uint8_t(k * 7)}, t,
                {uint8_t(255 - k), uint8_t(k), uint8_t(k * 13)}, b);
      ExpectDoubleFormula(row, "T " + std::to_string(t) + " B " + std::to_string(b));
    }
}

// Rows of every length up to a few blocks, starting at every position of a block, whose blocks
// take each path (alphas of 0 and 255 only, partial alphas, a mixture), with caps and a mask.
TEST(ComposeNormalRowExact, HandlesEveryLaneAndRowTail) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 24; };
  struct Mix {
    const char* what;
    int binaryPercent;  // share of alphas drawn from {0, 255}
  } mixes[] = {{"partial", 0}, {"binary", 100}, {"mostly binary", 90}};
  for (const Mix& m : mixes)
    for (int capUp : {255, 150})
      for (bool masked : {false, true}) {
        Row pool;
        for (int i = 0; i < 64; ++i) {
          auto alpha = [&] {
            return int(next() % 100) < m.binaryPercent ? (next() & 1) * 255 : int(next());
          };
          pool.Add({uint8_t(next()), uint8_t(next()), uint8_t(next())}, alpha(),
                   {uint8_t(next()), uint8_t(next()), uint8_t(next())}, alpha());
          pool.mask.push_back(int(next() % 100) < m.binaryPercent ? 255 : uint8_t(next()));
        }
        for (int start = 0; start < 8; ++start)
          for (int n = 0; n <= 40; ++n) {
            Row row;
            row.capUp = capUp, row.capLo = capUp == 255 ? 255 : 200;
            for (int i = start; i < start + n; ++i) {
              row.Add(pool.ct[i], pool.at[i], pool.cb[i], pool.ab[i]);
              if (masked) row.mask.push_back(pool.mask[i]);
            }
            ExpectDoubleFormula(row, std::string(m.what) + " cap " + std::to_string(capUp) +
                                         (masked ? " masked" : "") + " from " +
                                         std::to_string(start) + " n " + std::to_string(n));
          }
      }
}

// The whole input space, (T, B, C, Cb) for every value of each: 2^32 channels, tens of seconds.
// Run it after changing a kernel: --gtest_also_run_disabled_tests.
TEST(ComposeNormalRowExact, DISABLED_EqualsTheDoubleFormulaForEveryInput) {
  for (int t = 0; t < 256; ++t)
    for (int b = 0; b < 256; ++b) {
      Row row;
      for (int k = 0; k < 65536; k += 3)
        row.Add(Channels(k, k + 1, k + 2, true), t, Channels(k, k + 1, k + 2, false), b);
      ExpectDoubleFormula(row, "T " + std::to_string(t) + " B " + std::to_string(b));
    }
}

namespace {

// A picture with a colour ramp; alpha (when wanted) varies over the whole range.
TVkBitmap Ramp(int w, int h, int seed, bool alpha) {
  TVkBitmap b;
  EXPECT_TRUE(b.Allocate(w, h, vk24RGB));
  for (int y = 0; y < h; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(b.Scanline(y));
    for (int x = 0; x < w; ++x)
      row[x] = {uint8_t(x * 7 + seed), uint8_t(y * 13 + seed), uint8_t((x ^ y) * 5)};
  }
  if (alpha) {
    TVkBitmap* a = b.AlphaChannel();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a->Scanline(y)[x] = uint8_t((x * 31 + y * 17 + seed) & 0xFF);
    a->SetFull(false);
  }
  return b;
}

void ExpectSamePicture(TVkBitmap& got, TVkBitmap& want, const char* what) {
  ASSERT_EQ(got.Width(), want.Width()) << what;
  ASSERT_EQ(got.Height(), want.Height()) << what;
  ASSERT_EQ(got.HasAlphaChannel(), want.HasAlphaChannel()) << what;
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x) {
      ASSERT_EQ(got.Pixels(x, y), want.Pixels(x, y)) << what << " at " << x << "," << y;
      if (want.HasAlphaChannel()) {
        ASSERT_EQ(got.Alpha(x, y), want.Alpha(x, y)) << what;
      }
    }
}

}  // namespace

// Composing into the lower picture itself gives what a new picture would hold, and refuses
// (changing nothing) where the result would not keep the lower rectangle or pixels.
TEST(ComposeBitmapsInPlace, GivesTheNewPictureOrRefuses) {
  struct Case {
    const char* what;
    bool baseAlpha, layerAlpha;
    int x, y;
    bool crop;
    double opacity, lowerOpacity;
    int transparency;
    TVkRenderOperation op;
    bool visible;
    int maskValue;  // -1: none
    bool expectInPlace;
    bool picture = true;  // false: the upper source is an extent without a picture
  } cases[] = {
      {"rgba over rgba", true, true, 5, 3, false, 1, 1, 255, vklNormal, true, -1, true},
      {"rgba over opaque", false, true, 0, 0, false, 1, 1, 255, vklNormal, true, -1, true},
      {"opaque over rgba at the far corner", true, false, 24, 18, false, 1, 1, 255, vklNormal, true,
       -1, true},
      {"opacity and cap", true, true, 7, 7, false, 0.6, 1, 120, vklNormal, true, -1, true},
      {"multiply", true, true, 2, 9, false, 1, 1, 255, vklMul, true, -1, true},
      {"mask", true, true, 4, 4, false, 1, 1, 255, vklNormal, true, 90, true},
      {"hidden layer", true, true, 4, 4, false, 1, 1, 255, vklNormal, false, -1, true},
      {"cropped overhang", true, true, 30, -6, true, 1, 1, 255, vklNormal, true, -1, true},
      {"overhang", true, true, 30, 2, false, 1, 1, 255, vklNormal, true, -1, false},
      {"lower opacity", true, true, 4, 4, false, 1, 0.5, 255, vklNormal, true, -1, false},
      {"no picture", true, true, 4, 4, false, 1, 1, 255, vklNormal, false, -1, true, false},
  };
  for (const auto& c : cases) {
    TVkBitmap base = Ramp(32, 24, 3, c.baseAlpha), layer = Ramp(8, 6, 90, c.layerAlpha);
    TVkBitmap maskBmp;
    TVkComposeMask mask{&maskBmp, c.x + 2, c.y + 1};
    if (c.maskValue >= 0) {
      ASSERT_TRUE(maskBmp.Allocate(8, 6, vk8g, c.maskValue, 255));
    }
    TVkComposeMask* m = c.maskValue >= 0 ? &mask : nullptr;
    auto sources = [&](TVkBitmap& lowerBmp) {
      TVkComposeSource lo, up;
      lo.Bitmap = &lowerBmp, lo.X = 10, lo.Y = 20;
      up.Bitmap = c.picture ? &layer : nullptr, up.X = 10 + c.x, up.Y = 20 + c.y;
      up.Width = 8, up.Height = 6;
      lo.Opacity = c.lowerOpacity;
      up.Opacity = c.opacity;
      up.Transparency = c.transparency;
      up.Operation = c.op;
      up.Visible = c.visible;
      return std::pair{lo, up};
    };
    TVkBitmap want, copy;
    copy.AssignEx(base, false);
    auto [lo1, up1] = sources(copy);
    if (m) mask = {&maskBmp, 10 + c.x + 2, 20 + c.y + 1};
    ComposeBitmaps(lo1, up1, m, c.crop, clLime, want);
    auto [lo2, up2] = sources(base);
    TVkBitmap before;
    before.AssignEx(base, false);
    ASSERT_EQ(ComposeBitmapsInPlace(lo2, up2, m, c.crop, clLime), c.expectInPlace) << c.what;
    ExpectSamePicture(base, c.expectInPlace ? want : before, c.what);
  }
}
