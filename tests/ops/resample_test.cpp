/*
 * Checks resizing from the size rule up to the filters. Nearest-pixel tests compare against a copy
 * of the source at computed coordinates, while filter tests use flat pictures, ramps and short
 * rows whose results can be worked out by hand. Some tests resize a bitmap in place through
 * Resample; others call ResampleInto, which leaves the source usable for several targets. Alpha,
 * palette, pixel format and change notification are checked along the way.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ops_test_util.h"
#include "proc/vkresample.h"
#include "proc/vkresamplecore.h"

namespace tessaly {
namespace {

using testing_ops::kAllFormats;
using testing_ops::PatternAlpha;
using testing_ops::Patterned;
using testing_ops::PixelBytes;
using testing_ops::SamePixels;

// Source size, requested size, and the size expected after the rule has been applied.
struct SizeCase {
  int w, h, nw, nh;
  bool keepRatio;
  int ew, eh;
};

// A side of -1 follows the ratio: 64 to 16 is a quarter, so 32 becomes 8. A side of 0 keeps its
// length, other negative values count by magnitude, and two sides of -1 change nothing. With
// keepRatio the picture is fitted into the box, so 100 x 50 in 40 x 40 gives 40 x 20. No side
// falls below 1: 3 x 10 / 100 = 0.3 still gives 1.
TEST(Resample, TargetSizeRule) {
  const SizeCase cases[] = {
      {32, 64, -1, 16, false, 8, 16},  {32, 64, 16, -1, false, 16, 32},
      {32, 64, 0, 10, false, 32, 10},  {32, 64, 10, 0, false, 10, 64},
      {32, 64, -5, -7, false, 5, 7},   {32, 64, -1, -1, false, 32, 64},
      {3, 100, -1, 10, false, 1, 10},  {100, 50, 40, 40, true, 40, 20},
      {50, 100, 40, 40, true, 20, 40}, {1000, 1, 10, 10, true, 10, 1},
      {32, 64, -1, 16, true, 8, 16},   {32, 64, 16, 16, false, 16, 16},
  };
  for (const SizeCase& c : cases) {
    int w, h;
    ResampleTargetSize(c.w, c.h, c.nw, c.nh, c.keepRatio, w, h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " -> " << c.nw << "," << c.nh;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " -> " << c.nw << "," << c.nh;
  }
}

TEST(Resample, EightToSixteenDuplicatesIntoBlocks) {
  auto b = Patterned(8, 8, vk24RGB);
  PatternAlpha(*b);
  TVkBitmap orig(*b);
  b->Resample(16, 16, rfNone, false);
  ASSERT_EQ(b->Width(), 16);
  ASSERT_EQ(b->Height(), 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(PixelBytes(*b, x, y), PixelBytes(orig, x / 2, y / 2));
      ASSERT_EQ(b->AlphaChannel()->Pixels_vk8(x, y), orig.AlphaChannel()->Pixels_vk8(x / 2, y / 2));
    }
  }
}

// Nearest scaling picks the same source pixels in every format (1-bit by bit, vk8p with its
// palette) and the 32 -> 16 halving keeps the pixels at even coordinates.
TEST(Resample, HalvingKeepsEvenPixelsInEveryFormat) {
  for (TVkPixelFormat f : kAllFormats) {
    auto b = Patterned(32, 32, f);
    // Entry 9 gets a recognisable colour to show that the palette travels with the indices.
    if (f == vk8p) b->SetPalette(9, TRGB{1, 2, 3});
    TVkBitmap orig(*b);
    b->Resample(16, 16, rfNone, false);
    ASSERT_EQ(b->PixelFormat(), f);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(PixelBytes(*b, x, y), PixelBytes(orig, 2 * x, 2 * y)) << PixelFormatName(f);
    if (f == vk8p) {
      EXPECT_EQ(b->Palette(9), (TRGB{1, 2, 3}));
    }
    EXPECT_FALSE(b->HasAlphaChannel());
  }
}

TEST(Resample, TwentyFourToSixteenTakesListedColumns) {
  auto b = Patterned(24, 24, vk8g);
  TVkBitmap orig(*b);
  b->Resample(16, 16, rfNone, false);
  // Column i comes from 1.5 x i cut to an integer, so columns 2, 5, 8 and so on of the source are
  // skipped.
  const int cols[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b->Pixels_vk8(i, 0), orig.Pixels_vk8(cols[i], 0)) << i;
}

TEST(Resample, FollowingRatioAndNoChangeCases) {
  TVkBitmap b(32, 64, vk24RGB, clRed, 255);
  b.Resample(-1, 16, rfNone, false);
  EXPECT_EQ(b.Width(), 8);
  EXPECT_EQ(b.Height(), 16);
  bool changed = false;
  // The handler is set after the first, real resize, so the flag only reports on the calls that
  // must leave b alone: its own size and factor 0.
  b.OnChanged = [&](TVkBitmap*) { changed = true; };
  b.Resample(8, 16, rfLanczos3, false);  // own size
  TVkBitmap empty;
  empty.Resample(5, 5, rfNone, false);
  EXPECT_TRUE(empty.IsEmpty());
  b.Resample(0.0, rfNone);  // factor 0
  EXPECT_FALSE(changed);
  b.Resample(1.5, rfNone);
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.Height(), 24);
  // The request is larger than 12 x 24, so with the last argument true it is ignored.
  b.Resample(100, 100, rfNone, false, true);  // shrink only
  EXPECT_EQ(b.Width(), 12);
  int w, h;
  // Results are held within 1 and INT_MAX, since converting a double like 1.2e301 to int would be
  // undefined; 12 x -0.01 ends at the lower limit.
  ScaledSize(12, 24, 1e300, w, h);
  EXPECT_EQ(w, INT_MAX);
  ScaledSize(12, 24, -0.01, w, h);
  EXPECT_EQ(w, 1);
  b.Resample(1e12, rfNone);  // far too large: the allocation fails and nothing changes
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.Height(), 24);
}

// Every kernel is normalised: a flat picture stays flat in every filterable format, growing
// and shrinking, alpha included.
TEST(Resample, FiltersKeepFlatPicturesFlat) {
  const TResampleFilter filters[] = {rfTriangle, rfHermite,  rfBell,      rfBSpline,
                                     rfLanczos3, rfMitchell, rfLinear,    rfFastLinear,
                                     rfBilinear, rfBicubic,  rfProjectBW, rfWICLinear,
                                     rfWICCubic, rfWICFant,  rfWICCubicHQ};
  for (TResampleFilter filter : filters) {
    // Palette pictures and float gray are left out here because they have tests of their own
    // below.
    for (TVkPixelFormat f : {vk24RGB, vk8g, vk16g, vk48RGB, vk32RGB, vkCMYK, vk1g}) {
      TVkBitmap b(37, 23, f, f == vk1g ? 1.0 : 0x405060, 255);
      b.AlphaChannel()->Fill(77);
      const std::vector<uint8_t> px = PixelBytes(b, 3, 3);
      // The three targets shrink both sides, grow both sides, and change the height alone, with
      // the width kept at 37.
      for (auto [w, h] : {std::pair{11, 7}, {80, 50}, {37, 9}}) {
        TVkBitmap t;
        ASSERT_TRUE(ResampleInto(b, t, w, h, filter));
        ASSERT_EQ(t.Width(), w);
        for (int y = 0; y < h; y += 3)
          for (int x = 0; x < w; x += 2) {
            ASSERT_EQ(PixelBytes(t, x, y), px) << int(filter) << " " << PixelFormatName(f);
            ASSERT_EQ(t.AlphaChannel()->Pixels_vk8(x, y), 77);
          }
      }
    }
  }
}

// One-pixel and two-pixel sides in both directions, every filter: the right size and the one
// colour of the source.
TEST(Resample, TinySidesEveryFilter) {
  // The loop runs over the numeric enum values, so it reaches a new filter only if its value lies
  // between these two ends.
  for (int f = rfNone; f <= rfWICCubicHQ; ++f) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {2, 1}, {5, 2}}) {
      TVkBitmap b(w, h, vk24RGB, 0x102030, 255);
      for (auto [tw, th] : {std::pair{1, 1}, {3, 1}, {1, 4}, {9, 2}}) {
        TVkBitmap t;
        ASSERT_TRUE(ResampleInto(b, t, tw, th, static_cast<TResampleFilter>(f)));
        ASSERT_EQ(t.Width(), tw);
        ASSERT_EQ(t.Height(), th);
        // The last pixel is the one most exposed to reading past a side that is only one or two
        // pixels long.
        EXPECT_EQ(t.Pixels_vk24RGB(tw - 1, th - 1), (TRGB{0x10, 0x20, 0x30})) << f;
      }
    }
  }
}

TEST(Resample, FloatGrayIsFilteredWithoutClamping) {
  TVkBitmap b(4, 1, vk32f, -1, 255);
  for (int x = 0; x < 4; ++x) b.SetPixels_vk32f(x, 0, x < 2 ? 0.0f : 1.0f);
  TVkBitmap t;
  ASSERT_TRUE(ResampleInto(b, t, 2, 1, rfTriangle));
  // The wide tolerance leaves room for the triangle to reach a little across the step between the
  // second and third pixel.
  EXPECT_NEAR(t.Pixels_vk32f(0, 0), 0.0f, 0.2f);
  EXPECT_NEAR(t.Pixels_vk32f(1, 0), 1.0f, 0.2f);
}

// Halving with the triangle averages neighbouring pixels; Lanczos keeps a smooth ramp a ramp.
TEST(Resample, KernelsAverageAndFollowRamps) {
  TVkBitmap b(8, 1, vk8g, -1, 255);
  // Each target pixel is the mean of one pair: 0 and 100 give 50, and 200 and 200 give 200. The
  // third pair stays 0 although a 200 lies next to it, so nothing may leak in from neighbouring
  // pairs.
  const uint8_t v[8] = {0, 100, 200, 200, 0, 0, 50, 50};
  for (int x = 0; x < 8; ++x) b.SetPixels_vk8(x, 0, v[x]);
  TVkBitmap t;
  ASSERT_TRUE(ResampleInto(b, t, 4, 1, rfWICFant));
  EXPECT_EQ(t.Pixels_vk8(0, 0), 50);
  EXPECT_EQ(t.Pixels_vk8(1, 0), 200);
  EXPECT_EQ(t.Pixels_vk8(2, 0), 0);
  EXPECT_EQ(t.Pixels_vk8(3, 0), 50);

  TVkBitmap ramp(64, 2, vk8g, -1, 255);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 64; ++x) ramp.SetPixels_vk8(x, y, static_cast<uint8_t>(x * 4));
  TVkBitmap r;
  ASSERT_TRUE(ResampleInto(ramp, r, 16, 2, rfLanczos3));
  // Target pixel x covers source pixels 4x to 4x + 3, whose centre is 4x + 1.5; for x = 2 that is
  // 9.5, and the ramp value is 38. Two pixels at either end are skipped because the kernel reaches
  // over the border there.
  for (int x = 2; x < 14; ++x)  // away from the edges, sample 4x + 1.5 of the ramp
    EXPECT_NEAR(r.Pixels_vk8(x, 0), (4 * x + 1.5) * 4, 1.0) << x;
}

// Palette bytes are indices, and the mean of two indices would name an unrelated colour. The
// Lanczos request therefore gives the same result as nearest-pixel scaling, taking every second
// pixel.
TEST(Resample, PaletteImagesUseNearestPixels) {
  auto b = Patterned(10, 10, vk8p);
  TVkBitmap orig(*b);
  TVkBitmap t;
  ASSERT_TRUE(ResampleInto(*b, t, 5, 5, rfLanczos3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(t.Pixels_vk8(x, y), orig.Pixels_vk8(2 * x, 2 * y));
}

TEST(Resample, AlphaFullFlagFollowsSource) {
  TVkBitmap b(10, 10, vk24RGB, clWhite, 255);
  b.AlphaChannel()->Fill(255);
  ASSERT_TRUE(b.AlphaChannel()->Full());
  TVkBitmap t;
  ASSERT_TRUE(ResampleInto(b, t, 4, 4, rfNone));
  EXPECT_TRUE(t.AlphaChannel()->Full());
  // A target that had an alpha channel loses it when the source has none.
  b.RemoveAlphaChannel();
  // The target t is reused on purpose, as it still has the alpha channel from the call above.
  ASSERT_TRUE(ResampleInto(b, t, 3, 3, rfNone));
  EXPECT_FALSE(t.HasAlphaChannel());
}

TEST(Resample, AlphaInFourthBytesStaysThere) {
  auto b = Patterned(6, 4, vk32RGB);
  b->SetAlphaLocation(iaRGBA);
  TVkBitmap orig(*b);
  b->Resample(12, 8, rfNone, false);
  EXPECT_EQ(b->AlphaLocation(), iaRGBA);
  EXPECT_FALSE(b->HasAlphaChannel());
  // Doubling maps (5, 3) back to (2, 1), each coordinate halved and cut.
  EXPECT_EQ(b->Alpha(5, 3), orig.Alpha(2, 1));
  b->Rotate(90, vkrNone, clBlack);
  EXPECT_EQ(b->AlphaLocation(), iaRGBA);
  // The quarter turn brings (11, 3) of the 12 x 8 picture to (3, 0), and (11, 3) came from (5, 1)
  // of the original.
  EXPECT_EQ(b->Alpha(3, 0), orig.Alpha(5, 1));
}

TEST(Resample, GetAtSizeCachesOneCopy) {
  auto b = Patterned(20, 10, vk24RGB);
  // A request for the bitmap's own size returns the bitmap itself, not a copy. Asking twice for 10
  // x 5 must return the same pointer, and the source keeps its width of 20 throughout.
  EXPECT_EQ(b->GetAtSize(20, 10), b.get());
  TVkBitmap* c = b->GetAtSize(10, 5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Width(), 10);
  EXPECT_EQ(b->GetAtSize(10, 5), c);
  TVkBitmap* g = b->GetAtSize(10, 5, vk8g);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->PixelFormat(), vk8g);
  EXPECT_EQ(b->Width(), 20);
}

}  // namespace
}  // namespace tessaly
