/*
 * Exercises operations that rewrite alpha or colour inside a rectangle: making a colour range
 * transparent, and filling with a given opacity. The cases prepare a plain bitmap, change it in
 * place and compare single pixels, in several pixel formats because bit depth and alpha storage
 * affect the result. Rectangles passed to the free functions exclude their right and bottom edges.
 * The last case adds shadow and rotation, with an alpha channel whose size differs from its
 * picture's.
 */
#include <gtest/gtest.h>

#include "ops_test_util.h"
#include "proc/vkfill.h"
#include "proc/vkrotate.h"
#include "proc/vkshadow.h"
#include "proc/vktransparent.h"

namespace tessaly {
namespace {

using testing_ops::Patterned;

constexpr TRGB kWhite{255, 255, 255}, kBlack{0, 0, 0};

TEST(TransparentColors, WhiteFilledLayerBecomesTransparent) {
  TVkBitmap b(6, 5, vk24RGB, clWhite, 255);
  b.SetTransparentColors(kWhite, kWhite, 0);
  ASSERT_TRUE(b.HasAlphaChannel());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Alpha(x, y), 0);
}

// One component outside the box is enough to keep a pixel's alpha: 9 misses the blue minimum 10,
// and 41 exceeds the red maximum 40. The new alpha 0x140 is cut to its low byte.
TEST(TransparentColors, BoxIsInclusiveAndOthersKeepAlpha) {
  TVkBitmap b(4, 1, vk24RGB, clBlack, 200);
  b.SetPixels_vk24RGB(0, 0, TRGB{10, 20, 30});                        // inside (corner of the box)
  b.SetPixels_vk24RGB(1, 0, TRGB{15, 25, 35});                        // inside
  b.SetPixels_vk24RGB(2, 0, TRGB{9, 25, 35});                         // blue below the box
  b.SetPixels_vk24RGB(3, 0, TRGB{15, 25, 41});                        // red above the box
  b.SetTransparentColors(TRGB{10, 20, 30}, TRGB{20, 30, 40}, 0x140);  // low byte 0x40
  EXPECT_EQ(b.Alpha(0, 0), 0x40);
  EXPECT_EQ(b.Alpha(1, 0), 0x40);
  EXPECT_EQ(b.Alpha(2, 0), 200);
  EXPECT_EQ(b.Alpha(3, 0), 200);
}

TEST(TransparentColors, NoMatchChangesNothingAndFullIsRecomputed) {
  TVkBitmap b(3, 3, vk24RGB, clRed, 255);
  b.SetTransparentColors(kWhite, kWhite, 0);
  EXPECT_EQ(b.Alpha(1, 1), 255);
  EXPECT_TRUE(b.AlphaChannel()->Full());
}

TEST(TransparentColors, RgbaImageSyncsFourthBytes) {
  TVkBitmap b(2, 1, vk32RGB, clBlack, 255);
  b.SetPixels_vk32RGB(1, 0, 0xFF00FF00u);  // green
  // This picture holds its alpha twice, in the channel and in the fourth byte of the pixel, and
  // both must read 7 afterwards.
  b.SetTransparentColors(TRGB{0, 255, 0}, TRGB{0, 255, 0}, 7);
  EXPECT_EQ(b.AlphaChannel()->Pixels_vk8(1, 0), 7);
  EXPECT_EQ(b.PPixels_vk32RGB(1, 0)->a, 7);
  EXPECT_EQ(b.AlphaChannel()->Pixels_vk8(0, 0), 255);
}

TEST(TransparentColors, OneBitMatchesByRedOfMinColor) {
  TVkBitmap b(10, 1, vk1g, 0, 255);
  b.SetPixels_vk1g(3, 0, true);
  // Copied while the alpha is still intact. The minimum colour's red chooses the bits to match: 0
  // takes the cleared ones, 1 takes the set one at column 3.
  TVkBitmap w(b);
  b.SetTransparentColors(kBlack, kBlack, 0);         // cleared bits
  w.SetTransparentColors(TRGB{0, 0, 1}, kWhite, 0);  // set bits
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(b.Alpha(x, 0), x == 3 ? 255 : 0) << x;
    EXPECT_EQ(w.Alpha(x, 0), x == 3 ? 0 : 255) << x;
  }
}

TEST(TransparentColors, RegionAndUnsupportedFormat) {
  TVkBitmap b(6, 6, vk24RGB, clWhite, 255);
  // Right 4 and bottom 3 are exclusive, so columns 2 to 3 and rows 1 to 2 change.
  ASSERT_TRUE(SetTransparentColorsInRect(b, kWhite, kWhite, 0, 2, 1, 4, 3));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(b.Alpha(x, y), (x >= 2 && x < 4 && y >= 1 && y < 3) ? 0 : 255);
  TVkBitmap g(3, 3, vk8g, 255, 255);
  // An unsupported format is reported by false, and the refusal must not create an alpha channel.
  EXPECT_FALSE(SetTransparentColorsInRect(g, kWhite, kWhite, 0, 0, 0, 3, 3));
  EXPECT_FALSE(g.HasAlphaChannel());
}

TEST(Fill, OpaqueWhiteKeepsTransparentAlpha) {
  auto b = Patterned(7, 4, vk24RGB);
  b->AlphaChannel()->Fill(0);
  FillBitmapRect(*b, kWhite, 1.0, 0, 0, 7, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(b->Pixels_vk24RGB(x, y), kWhite);
      EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(x, y), 0);
    }
}

TEST(Fill, OpaqueFillKeepsAlphaInFourthBytes) {
  TVkBitmap b(3, 2, vk32RGB, clBlack, 255);
  b.SetAlphaLocation(iaRGBA);
  // 40 is 0x28, the top byte expected after the fill. A fill that wrote whole 32-bit words would
  // lose it.
  b.PPixels_vk32RGB(1, 1)->a = 40;
  FillBitmapRect(b, kWhite, 1.0, 0, 0, 3, 2);
  EXPECT_EQ(b.Pixels_vk32RGB(1, 1), 0x28FFFFFFu);
  EXPECT_EQ(b.Pixels_vk32RGB(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Fill, HalfBlackOverWhiteGives127) {
  for (TVkPixelFormat f : {vk24RGB, vk32RGB, vk8g, vk48RGB}) {
    TVkBitmap b(5, 3, f, clWhite, 255);
    // Half of 255 is 127.5 and must end as 127, also for 48-bit pixels, which Pixels reads back as
    // 8-bit components.
    FillBitmapRect(b, kBlack, 0.5, 0, 0, 5, 3);
    EXPECT_EQ(b.Pixels(2, 1), (TRGB{127, 127, 127})) << PixelFormatName(f);
  }
  TVkBitmap q(2, 2, vk24RGB, clWhite, 255);
  FillBitmapRect(q, TRGB{0, 0, 255}, 0.25, 0, 0, 2, 2);  // a = 64: red 255, others 191
  EXPECT_EQ(q.Pixels_vk24RGB(0, 0), (TRGB{191, 191, 255}));
}

TEST(Fill, OpaquePerFormatAndClippedRegion) {
  TVkBitmap one(12, 2, vk1g, 0, 255);
  // The right edge 20 is clipped to the width 12, and row 1 lies outside. A red of 9 is enough to
  // set the bits.
  FillBitmapRect(one, TRGB{0, 0, 9}, 1.0, 3, 0, 20, 1);
  for (int x = 0; x < 12; ++x) {
    EXPECT_EQ(one.Pixels_vk1g(x, 0), x >= 3) << x;
    EXPECT_FALSE(one.Pixels_vk1g(x, 1));
  }
  TVkBitmap gray(3, 1, vk8g, 0, 255);
  // Clipping leaves columns 0 and 1. TRGB lists blue first, so red is 200, and 8550 / 100 = 85.5
  // is cut to 85.
  FillBitmapRect(gray, TRGB{100, 50, 200}, 1.0, -5, -5, 2, 9);  // (200*21 + 50*71 + 100*8) / 100
  EXPECT_EQ(gray.Pixels_vk8(0, 0), 85);
  EXPECT_EQ(gray.Pixels_vk8(2, 0), 0);
  TVkBitmap deep(2, 2, vk16g, 0, 255);
  FillBitmapRect(deep, kWhite, 1.0, 0, 0, 2, 2);
  EXPECT_EQ(deep.Pixels_vk16g(1, 1), 65535);
}

TEST(Fill, ProgressReachesHundred) {
  TVkBitmap b(4, 9, vk24RGB, clWhite, 255);
  // -1 is no percentage, so it tells whether the callback ran at all for a region of a single row.
  int last = -1;
  FillBitmapRect(b, kBlack, 1.0, 0, 2, 4, 3, [&](int p) { last = p; });  // one row
  EXPECT_EQ(last, 100);
  FillBitmapRect(b, kBlack, 0.5, 0, 0, 4, 9, [&](int p) { last = p; });
  EXPECT_EQ(last, 100);
}

// An alpha channel left at another size (a caller resized only the picture) is brought to the
// picture's size before the alpha operations read it.
TEST(AlphaOperations, MismatchedAlphaIsBroughtToPictureSize) {
  for (int op = 0; op < 3; ++op) {
    TVkBitmap b(20, 10, vk24RGB, clWhite, 255);
    b.AlphaChannel()->Allocate(4, 3, vk8g, 200, 255);
    if (op == 0) SetTransparentColorsInRect(b, kWhite, kWhite, 0, 0, 0, 20, 10);
    if (op == 1) AddSoftShadowToBitmap(b, 1.0, 1, 1, false, clBlack, 5, 128);
    // A rotation can change the picture's size, so the checks below compare with the size after
    // the call and not with 20 x 10.
    if (op == 2) RotateBitmap(b, 15, vkrFast, clNone);
    EXPECT_EQ(b.AlphaChannel()->Width(), b.Width()) << op;
    EXPECT_EQ(b.AlphaChannel()->Height(), b.Height()) << op;
  }
}

}  // namespace
}  // namespace tessaly
