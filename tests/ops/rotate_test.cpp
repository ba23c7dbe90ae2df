#include <gtest/gtest.h>

#include <cmath>

#include "ops_test_util.h"
#include "proc/vkrotatecore.h"

namespace tessaly {
namespace {

using testing_ops::AllFormatsAt;
using testing_ops::FormatSizeCase;
using testing_ops::FormatSizeCaseName;
using testing_ops::PatternAlpha;
using testing_ops::Patterned;
using testing_ops::PixelBytes;
using testing_ops::SamePixels;

TRGB Px(TVkBitmap& b, int x, int y) {
  return b.Pixels_vk24RGB(x, y);
}

// A 3 x 2 picture with six different colours, pixel (x, y) = (10x + y, 20 + x, 30 + y).
std::unique_ptr<TVkBitmap> SixColours() {
  auto b = std::make_unique<TVkBitmap>(3, 2, vk24RGB, -1, 255);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      b->SetPixels_vk24RGB(x, y, TRGB{uint8_t(10 * x + y), uint8_t(20 + x), uint8_t(30 + y)});
  return b;
}

TEST(Rotate, QuarterTurnsOfThreeByTwoMoveWholePixels) {
  for (TVkAntialiasMode mode : {vkrFast, vkrNone, vkrBilinear, vkrBicubic}) {
    auto orig = SixColours();
    TVkBitmap ccw(*orig), cw(*orig);
    ccw.Rotate(90, mode, clBlack);
    cw.Rotate(-90, mode, clBlack);
    ASSERT_EQ(ccw.Width(), 2);
    ASSERT_EQ(ccw.Height(), 3);
    ASSERT_EQ(cw.Width(), 2);
    ASSERT_EQ(cw.Height(), 3);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Px(ccw, y, 2 - x), Px(*orig, x, y)) << "mode " << int(mode);
        EXPECT_EQ(Px(cw, 1 - y, x), Px(*orig, x, y)) << "mode " << int(mode);
      }
    }
    EXPECT_EQ(Px(ccw, 0, 0), Px(*orig, 2, 0));  // former top-right
    EXPECT_EQ(Px(cw, 0, 0), Px(*orig, 0, 1));   // former bottom-left
    EXPECT_FALSE(ccw.HasAlphaChannel());
  }
}

TEST(Rotate, AnglesReducingToZeroLeaveThePicture) {
  for (double angle :
       {0.0, 360.0, 720.0, -360.0, 0.0004, double{NAN}, double{INFINITY}, 360.0 * 0x1p60}) {
    auto b = Patterned(7, 5, vk24RGB);
    TVkBitmap orig(*b);
    b->Rotate(angle, vkrFast, clBlack);
    EXPECT_TRUE(SamePixels(*b, orig)) << angle;
  }
}

// A turn of 100 equals a quarter turn followed by a turn of 10; -100 likewise clockwise.
TEST(Rotate, HundredDegreesIsQuarterTurnPlusTen) {
  for (double angle : {100.0, -100.0}) {
    auto a = Patterned(9, 6, vk24RGB);
    TVkBitmap b(*a);
    a->Rotate(angle, vkrFast, clWhite);
    b.Rotate(angle > 0 ? 90 : -90, vkrFast, clWhite);
    b.Rotate(angle > 0 ? 10 : -10, vkrFast, clWhite);
    EXPECT_TRUE(SamePixels(*a, b)) << angle;
  }
}

TEST(Rotate, ThirtyDegreesWithClNoneGrowsTransparentCorners) {
  TVkBitmap b(10, 10, vk24RGB, clRed, 255);
  ASSERT_FALSE(b.HasAlphaChannel());
  b.Rotate(30, vkrFast, clNone);
  ASSERT_TRUE(b.HasAlphaChannel());
  const TShearSizes plan = PlanShearRotation(10, 10, 30);
  ASSERT_EQ(b.Width(), plan.w3);
  ASSERT_EQ(b.Height(), plan.h2);
  TVkBitmap& a = *b.AlphaChannel();
  const int w = b.Width(), h = b.Height();
  EXPECT_EQ(a.Pixels_vk8(0, 0), 0);
  EXPECT_EQ(a.Pixels_vk8(w - 1, 0), 0);
  EXPECT_EQ(a.Pixels_vk8(0, h - 1), 0);
  EXPECT_EQ(a.Pixels_vk8(w - 1, h - 1), 0);
  EXPECT_EQ(a.Pixels_vk8(w / 2, h / 2), 255);
  EXPECT_EQ(Px(b, w / 2, h / 2), (TRGB{0, 0, 255}));
  EXPECT_FALSE(a.Full());
}

TEST(Rotate, NearestPixelFortyFiveGivesFourteenSquare) {
  auto b = Patterned(10, 10, vk24RGB);
  b->Rotate(45, vkrNone, clBlack);
  EXPECT_EQ(b->Width(), 14);
  EXPECT_EQ(b->Height(), 14);
  EXPECT_EQ(Px(*b, 0, 0), (TRGB{0, 0, 0}));
}

// The uncovered area of every rotation mode becomes transparent and the middle keeps the
// picture's colour; the three interpolating modes agree in the middle of a flat picture.
TEST(Rotate, EveryModeKeepsFlatMiddleAndClearsCorners) {
  for (TVkAntialiasMode mode : {vkrNone, vkrFast, vkrBilinear, vkrBicubic}) {
    TVkBitmap b(21, 15, vk24RGB, clBlue, 255);
    b.Rotate(30, mode, clNone);
    TVkBitmap& a = *b.AlphaChannel();
    EXPECT_EQ(a.Pixels_vk8(0, 0), 0) << int(mode);
    EXPECT_EQ(a.Pixels_vk8(b.Width() - 1, b.Height() - 1), 0) << int(mode);
    EXPECT_EQ(a.Pixels_vk8(b.Width() / 2, b.Height() / 2), 255) << int(mode);
    EXPECT_EQ(Px(b, b.Width() / 2, b.Height() / 2), (TRGB{255, 0, 0})) << int(mode);
    EXPECT_GE(b.Width(), 21 * std::cos(M_PI / 6) + 15 * 0.5 - 1) << int(mode);
  }
}

// An interpolating turn leaves soft edges: some alpha values lie strictly between 0 and 255.
TEST(Rotate, InterpolatingModesAntialiasTheEdge) {
  for (TVkAntialiasMode mode : {vkrFast, vkrBilinear, vkrBicubic}) {
    TVkBitmap b(16, 16, vk24RGB, clWhite, 255);
    b.Rotate(20, mode, clNone);
    TVkBitmap& a = *b.AlphaChannel();
    int partial = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) partial += a.Pixels_vk8(x, y) % 255 != 0;
    EXPECT_GT(partial, 10) << int(mode);
  }
}

// Centre of the red pixels.
std::pair<double, double> RedCentroid(TVkBitmap& b) {
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = b.Pixels_vk24RGB(x, y);
      if (p.r > 200 && p.g < 60 && p.b < 60) sx += x, sy += y, ++n;
    }
  return {sx / n, sy / n};
}

// Every mode turns the same way by the same amount: a red block near the top-right corner of a
// 40 x 30 picture ends where the exact rotation of its centre puts it (counter-clockwise).
TEST(Rotate, AllModesTurnCounterClockwiseAlike) {
  for (double angle : {30.0, -40.0, 120.0}) {
    for (TVkAntialiasMode mode : {vkrNone, vkrFast, vkrBilinear, vkrBicubic}) {
      TVkBitmap b(40, 30, vk24RGB, clWhite, 255);
      for (int y = 3; y < 8; ++y)
        for (int x = 30; x < 35; ++x) b.SetPixels_vk24RGB(x, y, TRGB{0, 0, 255});
      b.Rotate(angle, mode, clWhite);
      const auto [cx, cy] = RedCentroid(b);
      // Block centre (32, 5) relative to the picture centre, turned on screen (y down).
      const double t = angle * M_PI / 180, dx = 32 - 19.5, dy = 5 - 14.5;
      const double ex = (b.Width() - 1) / 2.0 + dx * std::cos(t) + dy * std::sin(t);
      const double ey = (b.Height() - 1) / 2.0 - dx * std::sin(t) + dy * std::cos(t);
      EXPECT_NEAR(cx, ex, 1.5) << angle << " mode " << int(mode);
      EXPECT_NEAR(cy, ey, 1.5) << angle << " mode " << int(mode);
    }
  }
}

TEST(Rotate, OneBitPicture) {
  auto b = Patterned(13, 6, vk1g);
  TVkBitmap orig(*b);
  b->Rotate(90, vkrFast, clWhite);
  ASSERT_EQ(b->Width(), 6);
  ASSERT_EQ(b->Height(), 13);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(b->Pixels_vk1g(y, 12 - x), orig.Pixels_vk1g(x, y));
  // Other angles take the nearest pixel, the background white for a white colour.
  TVkBitmap black(8, 8, vk1g, 0, 255);
  black.Rotate(45, vkrFast, clWhite);
  EXPECT_EQ(black.Width(), 11);
  EXPECT_TRUE(black.Pixels_vk1g(0, 0));
  EXPECT_FALSE(black.Pixels_vk1g(5, 5));
}

class RotateAllFormats : public ::testing::TestWithParam<FormatSizeCase> {};

// Right angles are exact in every format: four quarter turns and two half turns restore the
// picture with its alpha, and a half turn equals flipping both ways.
TEST_P(RotateAllFormats, RightAnglesAreExact) {
  const FormatSizeCase c = GetParam();
  for (TVkAntialiasMode mode : {vkrNone, vkrFast}) {
    auto b = Patterned(c.w, c.h, c.format);
    PatternAlpha(*b);
    TVkBitmap orig(*b);
    for (int i = 0; i < 4; ++i) {
      b->Rotate(90, mode, clBlack);
      ASSERT_EQ(b->Width(), i % 2 ? c.w : c.h);
    }
    EXPECT_TRUE(SamePixels(*b, orig)) << PixelFormatName(c.format) << " " << c.w << "x" << c.h;
    TVkBitmap flipped(orig);
    flipped.Flip(fdHorizontal);
    flipped.Flip(fdVertical);
    b->Rotate(180, mode, clBlack);
    EXPECT_TRUE(SamePixels(*b, flipped)) << PixelFormatName(c.format);
    TVkBitmap twice(orig);  // -90 and 270 are both clockwise quarters
    twice.Rotate(-90, mode, clBlack);
    twice.Rotate(270, mode, clBlack);
    EXPECT_TRUE(SamePixels(twice, flipped)) << PixelFormatName(c.format);
  }
}

// Any other angle keeps the format and the palette and turns the alpha to the same size.
TEST_P(RotateAllFormats, OtherAnglesKeepFormatAndAlphaSize) {
  const FormatSizeCase c = GetParam();
  auto b = Patterned(c.w, c.h, c.format);
  b->Rotate(33.3, vkrFast, clNone);
  EXPECT_EQ(b->PixelFormat(), c.format);
  ASSERT_TRUE(b->AlphaChannelOpt());
  EXPECT_EQ(b->AlphaChannel()->Width(), b->Width());
  EXPECT_EQ(b->AlphaChannel()->Height(), b->Height());
  EXPECT_GE(b->Width(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, RotateAllFormats,
    ::testing::ValuesIn(AllFormatsAt({{1, 1}, {1, 5}, {3, 2}, {7, 11}, {16, 13}})),
    FormatSizeCaseName);

TEST(Rotate, PaletteOfEightBitPictureIsKept) {
  auto b = Patterned(6, 4, vk8p);
  for (int i = 0; i < 256; ++i) b->SetPalette(i, TRGB{uint8_t(i), uint8_t(255 - i), 7});
  b->Rotate(17, vkrFast, clBlack);
  EXPECT_EQ(b->Palette(200), (TRGB{200, 55, 7}));
}

TEST(Rotate, ProgressRisesToTheEnd) {
  auto b = Patterned(40, 30, vk24RGB);
  std::vector<int> seen;
  b->OnProgress = [&](void* sender, int pct) {
    EXPECT_EQ(sender, b.get());
    seen.push_back(pct);
  };
  b->Rotate(30, vkrFast, clBlack);
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_GE(seen.back(), 99);
  EXPECT_LE(seen.back(), 100);
}

// One step per row or column of the three shears, an event whenever the percentage changes: a
// wide, low picture has far more columns in its second shear than rows.
TEST(Rotate, ProgressCountsEveryColumnOfTheSecondShear) {
  auto b = Patterned(200, 10, vk24RGB);
  std::vector<int> seen;
  b->OnProgress = [&](void*, int pct) { seen.push_back(pct); };
  b->Rotate(30, vkrFast, clBlack);
  const TShearSizes plan = PlanShearRotation(200, 10, 30);
  const int64_t total = 10 + int64_t(plan.w1) + plan.h2;
  std::vector<int> want;
  for (int64_t n = 1; n <= total; ++n) {
    const int v = static_cast<int>(n * 100 / total);
    if (want.empty() || want.back() != v) want.push_back(v);
  }
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace tessaly
