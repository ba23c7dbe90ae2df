/*
 * Checks mirroring of bitmaps by comparing the flipped picture with a copy taken beforehand. A
 * parameterized test covers each format in the shared list with its alpha channel, and separate
 * tests look at single bits in a 1-bit row and at calls that must change nothing. Flip works in
 * place, so the copy has to be made before the first call.
 */
#include <gtest/gtest.h>

#include "ops_test_util.h"
#include "proc/vkflip.h"

namespace tessaly {
namespace {

using testing_ops::AllFormatsAt;
using testing_ops::FormatSizeCase;
using testing_ops::FormatSizeCaseName;
using testing_ops::PatternAlpha;
using testing_ops::Patterned;
using testing_ops::PixelBytes;
using testing_ops::SamePixels;

class FlipAllFormats : public ::testing::TestWithParam<FormatSizeCase> {};

// Every format and awkward sizes: each pixel lands at its mirrored place, the alpha channel
// follows, and flipping twice restores the picture exactly.
TEST_P(FlipAllFormats, MirrorsPixelsAndAlphaAndRoundTrips) {
  const FormatSizeCase c = GetParam();
  for (TFlipDir dir : {fdHorizontal, fdVertical}) {
    auto bmp = Patterned(c.w, c.h, c.format);
    PatternAlpha(*bmp);
    TVkBitmap orig(*bmp);
    bmp->Flip(dir);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        // Only the coordinate along the flip direction is mirrored: at width 7, x = 2 lands at 7 -
        // 1 - 2 = 4.
        const int mx = dir == fdHorizontal ? c.w - 1 - x : x;
        const int my = dir == fdVertical ? c.h - 1 - y : y;
        ASSERT_EQ(PixelBytes(*bmp, mx, my), PixelBytes(orig, x, y))
            << PixelFormatName(c.format) << " " << c.w << "x" << c.h << " at " << x << "," << y;
        ASSERT_EQ(bmp->AlphaChannel()->Pixels_vk8(mx, my), orig.AlphaChannel()->Pixels_vk8(x, y));
      }
    }
    bmp->Flip(dir);
    EXPECT_TRUE(SamePixels(*bmp, orig)) << PixelFormatName(c.format) << " dir " << int(dir);
  }
}

// Ten formats at six sizes give 60 cases. None of the widths is a multiple of 8, so every 1-bit
// row ends in a partly used byte.
INSTANTIATE_TEST_SUITE_P(
    Ops, FlipAllFormats,
    ::testing::ValuesIn(AllFormatsAt({{1, 1}, {2, 17}, {7, 12}, {10, 9}, {13, 6}, {17, 2}})),
    FormatSizeCaseName);

// Ten pixels take two bytes with six unused bits at the end. Reversing whole bytes would move
// pixel 0 into those unused bits instead of to place 9.
TEST(Flip, OneBitRowOfTenPixelsSwapsEnds) {
  TVkBitmap b(10, 1, vk1g, 0, 255);
  b.SetPixels_vk1g(0, 0, true);
  b.Flip(fdHorizontal);
  EXPECT_TRUE(b.Pixels_vk1g(9, 0));
  for (int x = 0; x < 9; ++x) EXPECT_FALSE(b.Pixels_vk1g(x, 0)) << x;
  // After the first flip only pixel 9 is set, so clearing it leaves a black row for the second
  // check.
  b.SetPixels_vk1g(9, 0, false);
  b.SetPixels_vk1g(8, 0, true);  // pixel 8 must end at 1
  b.Flip(fdHorizontal);
  EXPECT_TRUE(b.Pixels_vk1g(1, 0));
  EXPECT_FALSE(b.Pixels_vk1g(8, 0));
}

TEST(Flip, NoneAndEmptyChangeNothing) {
  auto b = Patterned(5, 4, vk24RGB);
  TVkBitmap orig(*b);
  b->Flip(fdNone);
  EXPECT_TRUE(SamePixels(*b, orig));
  TVkBitmap empty;
  empty.Flip(fdHorizontal);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace tessaly
