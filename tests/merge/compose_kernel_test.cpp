#include <gtest/gtest.h>

#include <vector>

#include "layers/vkcompose.h"
#include "layers/vkcompose_kernel.h"

using namespace tessaly;

namespace {

// Colour values around the places where results round: both ends, small steps, thirds, halves.
const uint8_t kSpread[] = {0, 1, 2, 3, 5, 17, 51, 85, 100, 127, 128, 129, 170, 200, 254, 255};
constexpr int kN = sizeof(kSpread);

}  // namespace

// The integer kernel against the double formula for every (upper alpha, lower alpha) pair and
// every pairing of the spread's colours, written both to separate rows and over the lower row.
TEST(ComposeNormalRowExact, EqualsTheDoubleFormulaForEveryAlphaPair) {
  std::vector<TRGB> ct(kN * kN), cb(kN * kN), out(kN * kN), inPlace(kN * kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) {
      ct[i * kN + j] = {kSpread[i], kSpread[j], kSpread[(i + j) % kN]};
      cb[i * kN + j] = {kSpread[j], kSpread[i], kSpread[i]};
    }
  std::vector<uint8_t> at(kN * kN), ab(kN * kN), outA(kN * kN), inPlaceA(kN * kN);
  int mismatches = 0;
  for (int t = 0; t < 256 && mismatches < 10; ++t)
    for (int b = 0; b < 256 && mismatches < 10; ++b) {
      std::fill(at.begin(), at.end(), t);
      std::fill(ab.begin(), ab.end(), b);
      ComposeNormalRowExact(ct.data(), at.data(), 255, nullptr, cb.data(), ab.data(), 255,
                            out.data(), outA.data(), kN * kN);
      inPlace = cb;
      inPlaceA = ab;
      ComposeNormalRowExact(ct.data(), at.data(), 255, nullptr, inPlace.data(), inPlaceA.data(),
                            255, inPlace.data(), inPlaceA.data(), kN * kN);
      for (int k = 0; k < kN * kN; ++k) {
        TRGB want;
        uint8_t wantA;
        ComposeNormalPixel(ct[k], t, cb[k], b, 1.0, 1.0, want, wantA);
        if (out[k] == want && outA[k] == wantA && inPlace[k] == want && inPlaceA[k] == wantA)
          continue;
        ++mismatches;
        ADD_FAILURE() << "t " << t << " b " << b << " pixel " << k << ": got " << int(out[k].r)
                      << "," << int(out[k].g) << "," << int(out[k].b) << "/" << int(outA[k])
                      << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b) << "/"
                      << int(wantA);
      }
    }
}

// Caps and the mask only lower the alphas the kernel looks up; the answer is the AND of the
// alphas written.
TEST(ComposeNormalRowExact, AppliesCapsAndMaskAndAnswersTheAlphaAnd) {
  const TRGB ct[3] = {{200, 10, 90}, {0, 255, 3}, {9, 9, 9}},
             cb[3] = {{5, 77, 250}, {255, 0, 128}, {1, 2, 3}};
  const uint8_t at[3] = {255, 180, 90}, ab[3] = {255, 255, 40}, mask[3] = {70, 255, 200};
  TRGB out[3];
  uint8_t outA[3];
  const uint8_t all = ComposeNormalRowExact(ct, at, 150, mask, cb, ab, 200, out, outA, 3);
  uint8_t expectAll = 255;
  for (int k = 0; k < 3; ++k) {
    const int t = std::min<int>({at[k], 150, mask[k]}), b = std::min<int>(ab[k], 200);
    TRGB want;
    uint8_t wantA;
    ComposeNormalPixel(ct[k], t, cb[k], b, 1.0, 1.0, want, wantA);
    EXPECT_EQ(out[k], want) << k;
    EXPECT_EQ(outA[k], wantA) << k;
    expectAll &= wantA;
  }
  EXPECT_EQ(all, expectAll);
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
