/*
 * Checks the soft shadow that is cast from a bitmap's alpha channel: blur, shift, intensity,
 * threshold, colour and growth of the canvas. The cases build a layer with known opaque pixels,
 * let AddSoftShadowToBitmap change it in place, then read colour and alpha back pixel by pixel.
 * Because the call overwrites its input, a case that needs the earlier state copies it first. One
 * case works out the expected alpha separately, by blurring the whole canvas and reading it at
 * shifted positions.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ops_test_util.h"
#include "proc/vkbitmapraster.h"
#include "proc/vkblur.h"
#include "proc/vkshadow.h"

namespace tessaly {
namespace {

using testing_ops::PatternAlpha;
using testing_ops::Patterned;

// A transparent 32 x 32 layer with an opaque red 16 x 16 square at (8, 8)-(23, 23).
std::unique_ptr<TVkBitmap> SquareLayer(TVkPixelFormat f = vk24RGB) {
  auto b = std::make_unique<TVkBitmap>(32, 32, f, 0xFFFFFF, 0);
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      // TRGB is ordered blue, green, red, so this is red.
      if (f == vk24RGB) b->SetPixels_vk24RGB(x, y, TRGB{0, 0, 255});
      b->SetAlpha(x, y, 255);
    }
  return b;
}

TEST(Shadow, CentredSquareGetsBlackShadowBelowRight) {
  auto b = SquareLayer();
  AddSoftShadowToBitmap(*b, 1.0, 1, 1, false, clBlack, 5, 128);
  TVkBitmap& a = *b->AlphaChannel();
  int shadowPixels = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
      const uint8_t alpha = a.Pixels_vk8(x, y);
      if (inside) {
        ASSERT_EQ(alpha, 255);
        ASSERT_EQ(b->Pixels_vk24RGB(x, y), (TRGB{0, 0, 255}));
      } else {
        // At intensity 5 the blurred alpha is divided by 2.9 and truncated, so even a full 255
        // gives no more than 87 (87.93 cut).
        ASSERT_LE(alpha, 87);
        if (alpha > 0) {
          ++shadowPixels;
          ASSERT_EQ(b->Pixels_vk24RGB(x, y), (TRGB{0, 0, 0}));
        }
      }
    }
  }
  EXPECT_GT(a.Pixels_vk8(24, 16), 60);  // right of the square, over the shifted edge
  EXPECT_GT(a.Pixels_vk8(16, 24), 60);
  // The shifted shadow covers columns 9 to 24. Column 24 lies in it, while column 7 gets only what
  // the blur spreads two columns out.
  EXPECT_GT(a.Pixels_vk8(24, 16), a.Pixels_vk8(7, 16));  // the shadow lies right, not left
  EXPECT_EQ(a.Pixels_vk8(0, 0), 0);
  // A shift by (1, 1) alone would uncover 31 pixels (256 - 15 * 15), so more than 60 needs the
  // blur to spread past the edge.
  EXPECT_GT(shadowPixels, 60);
  EXPECT_FALSE(a.Full());
}

TEST(Shadow, IntensityHundredKeepsBlurredAlpha) {
  auto weak = SquareLayer(), full = SquareLayer();
  AddSoftShadowToBitmap(*weak, 1.0, 1, 1, false, clBlack, 5, 128);
  AddSoftShadowToBitmap(*full, 1.0, 1, 1, false, clBlack, 250, 128);  // clamped to 100
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int f = full->AlphaChannel()->Pixels_vk8(x, y);
      const int w = weak->AlphaChannel()->Pixels_vk8(x, y);
      // The opaque square keeps 255 in both results and is skipped. Elsewhere a strong alpha of
      // 200, for example, must become 68.
      if (f != 255) {
        ASSERT_EQ(w, static_cast<int>(f / 2.9)) << x << "," << y;
      }
    }
  EXPECT_GT(full->AlphaChannel()->Pixels_vk8(24, 16), 87);
}

// The white pixel at (24, 24) has alpha 100 and lies under the shadow's corner. With threshold 128
// it is background and turns pure blue; with 0 it belongs to the picture.
TEST(Shadow, FaintPixelsBelowThresholdCountAsBackground) {
  for (int threshold : {128, 0}) {
    auto b = SquareLayer();
    b->SetPixels_vk24RGB(24, 24, TRGB{255, 255, 255});
    b->SetAlpha(24, 24, 100);
    AddSoftShadowToBitmap(*b, 1.0, 1, 1, false, clBlue, 100, threshold);
    const TRGB px = b->Pixels_vk24RGB(24, 24);
    if (threshold == 128) {
      EXPECT_EQ(px, (TRGB{255, 0, 0})) << "takes the shadow colour";
    } else {
      EXPECT_NE(px, (TRGB{255, 0, 0}));
      EXPECT_GT(b->AlphaChannel()->Pixels_vk8(24, 24), 100);  // the shadow adds cover
    }
  }
}

TEST(Shadow, SemiTransparentPixelsWithoutShadowKeepColourAndTruncateAlpha) {
  TVkBitmap b(8, 2, vk24RGB, 0x336699, 0);
  const uint8_t in[4] = {128, 100, 1, 254}, out[4] = {127, 99, 0, 254};
  for (int i = 0; i < 4; ++i) b.SetAlpha(2 * i, 0, in[i]);
  // With radius 0 and an offset of one row down, the shadow of row 0 falls on row 1, so row 0
  // shows only what happens to the source pixels themselves.
  AddSoftShadowToBitmap(b, 0.0, 0, 1, false, clBlack, 5, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.AlphaChannel()->Pixels_vk8(2 * i, 0), out[i]) << int(in[i]);
    EXPECT_EQ(b.Pixels_vk24RGB(2 * i, 0), (TRGB{0x33, 0x66, 0x99}));
  }
}

TEST(Shadow, OtherFormatsGetBlurredShiftedAlphaOnly) {
  auto b = Patterned(20, 20, vk32RGB);
  b->AlphaChannel()->Fill(0);
  for (int y = 5; y < 10; ++y)
    for (int x = 5; x < 10; ++x) b->SetAlpha(x, y, 255);
  TVkBitmap colours(*b);
  AddSoftShadowToBitmap(*b, 0.0, 3, -2, false, clBlack, 5, 128);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // The square at 5 to 9 moves by (3, -2) to columns 8 to 12 and rows 3 to 7. The rest of its
      // old place must read 0, since the shifted alpha replaces the original here instead of
      // joining it.
      const bool moved = x >= 8 && x < 13 && y >= 3 && y < 8;
      ASSERT_EQ(b->AlphaChannel()->Pixels_vk8(x, y), moved ? 255 : 0) << x << "," << y;
      ASSERT_EQ(b->Pixels_vk32RGB(x, y) & 0xFFFFFF, colours.Pixels_vk32RGB(x, y) & 0xFFFFFF);
    }
}

TEST(Shadow, AdaptSizeGrowsCentred) {
  auto b = SquareLayer();
  AddSoftShadowToBitmap(*b, 1.0, 1, 1, true, clBlack, 5, 128);
  ASSERT_EQ(b->Width(), 39);  // 2 * 1 + trunc(5 * 1.0)
  ASSERT_EQ(b->Height(), 39);
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(11, 11), 255);  // old (8, 8) moved by 3
  EXPECT_EQ(b->Pixels_vk24RGB(11, 11), (TRGB{0, 0, 255}));
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(10, 10), 0);
}

// The blur skips the zeros far from the shape; the alpha must still be that of the whole canvas
// blurred and shifted (a 32-bit picture keeps exactly that alpha). Cases: a grown canvas much
// wider than the kernel, and a shape against the left edge of a wide picture.
TEST(Shadow, AlphaEqualsTheWholeCanvasBlurred) {
  struct Case {
    int w, h, shapeX, shapeW;
    double radius;
    int dx, dy;
    bool adapt;
  } cases[] = {{20, 12, 0, 20, 60.0, 7, -3, true}, {300, 40, 0, 20, 20.0, 0, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    TVkBitmap b(c.w, c.h, vk32RGB, 0, 0);
    TVkBitmap shape(c.shapeW, c.h, vk32RGB, 0, 255);
    PatternAlpha(shape);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.shapeW; ++x)
        b.SetAlpha(c.shapeX + x, y, shape.AlphaChannel()->Pixels_vk8(x, y));
    TVkBitmap expected;
    expected.AssignEx(b, false);
    if (c.adapt) {
      // Repeats the growth and centring expected of the tested call, so that both canvases have
      // the same size and origin.
      const int g = static_cast<int>(SoftShadowGrowth(c.radius, c.dx, c.dy));
      expected.Resize(c.w + g, c.h + g, 0.0, 0, vkhCenter, vkvCenter);
    }
    TRaster blurred = RasterFromBitmap(*expected.AlphaChannel());
    GaussBlur(blurred, c.radius);

    AddSoftShadowToBitmap(b, c.radius, c.dx, c.dy, c.adapt, clBlack, 5, 0);
    ASSERT_EQ(b.Width(), blurred.width);
    ASSERT_EQ(b.Height(), blurred.height);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        // A shadow pixel comes from the blurred pixel one offset back. With dy = 2, rows 0 and 1
        // have no source and must be 0.
        const int sx = x - c.dx, sy = y - c.dy;
        const bool in = sx >= 0 && sx < blurred.width && sy >= 0 && sy < blurred.height;
        ASSERT_EQ(b.AlphaChannel()->Pixels_vk8(x, y), in ? blurred.Row(sy)[sx] : 0)
            << x << "," << y;
      }
  }
}

// Without growth the shadow just falls outside and the square survives. With growth the canvas
// would have to follow the offset, so the call throws and must leave the size as it was.
TEST(Shadow, ExtremeOffsetsAreClippedOrRefused) {
  auto b = SquareLayer();
  AddSoftShadowToBitmap(*b, 1.0, INT_MAX, INT_MIN, false, clBlack, 5, 128);
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(16, 16), 255);
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(30, 30), 0);  // the shadow left the picture
  EXPECT_THROW(AddSoftShadowToBitmap(*b, 1.0, INT_MIN, 0, true, clBlack, 5, 128), EVkException);
  EXPECT_EQ(b->Width(), 32);
}

// The square at 4 to 7 casts its shadow at 6 to 9, so (9, 9) is shadow only. Its bit is cleared
// although red was asked for, while the square and the far background keep their set bits.
TEST(Shadow, OneBitPictureTurnsShadowBlack) {
  TVkBitmap b(16, 16, vk1g, 1.0, 0);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) b.SetAlpha(x, y, 255);
  AddSoftShadowToBitmap(b, 1.0, 2, 2, false, clRed, 5, 128);
  EXPECT_FALSE(b.Pixels_vk1g(9, 9));
  EXPECT_GT(b.AlphaChannel()->Pixels_vk8(9, 9), 0);
  EXPECT_TRUE(b.Pixels_vk1g(5, 5));
  EXPECT_EQ(b.AlphaChannel()->Pixels_vk8(5, 5), 255);
  EXPECT_TRUE(b.Pixels_vk1g(0, 15));
}

}  // namespace
}  // namespace tessaly
