/*
 * Checks the layer compositor on small single-colour pictures whose results can be worked out by
 * hand, and the per-pixel blend function on chosen colour triples. Each compositor test wraps a
 * lower and an upper picture in positioned sources, composes them into an empty destination, then
 * probes pixels on both sides of an edge. The compositor may rewrite the positions in the sources
 * it is given, so sources are built anew for each call.
 */
#include <gtest/gtest.h>

#include "layers/vkblend.h"
#include "layers/vkcompose.h"

using namespace tessaly;

namespace {

std::unique_ptr<TVkBitmap> Solid(int w, int h, TColor colour) {
  auto b = std::make_unique<TVkBitmap>();
  EXPECT_TRUE(b->Allocate(w, h, vk24RGB, colour, 255));
  return b;
}

// The source holds a pointer to the picture, not a copy, so the picture has to outlive it. Fields
// other than the position keep their defaults until a test sets them.
TVkComposeSource At(TVkBitmap& b, int x, int y) {
  TVkComposeSource s;
  s.Bitmap = &b;
  s.X = x;
  s.Y = y;
  return s;
}

}  // namespace

TEST(ComposeBitmaps, OpaqueLayerInsideTheBackgroundGivesAnOpaqueResult) {
  auto bg = Solid(16, 16, clBlue), layer = Solid(8, 8, clRed);
  auto lo = At(*bg, 0, 0), up = At(*layer, 4, 4);
  TVkBitmap dest;
  ComposeBitmaps(lo, up, nullptr, false, clBlack, dest);
  ASSERT_EQ(dest.Width(), 16);
  ASSERT_EQ(dest.Height(), 16);
  EXPECT_FALSE(dest.HasAlphaChannel());
  // TRGB lists blue first, so {0, 0, 255} is red. The layer covers columns and rows 4 to 11; the
  // four probes are its two end corners and a pixel just outside each.
  EXPECT_EQ(dest.Pixels(4, 4), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.Pixels(11, 11), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.Pixels(3, 4), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.Pixels(12, 12), (TRGB{255, 0, 0}));
}

TEST(ComposeBitmaps, OverhangGrowsTheResultUnlessCropped) {
  auto bg = Solid(16, 16, clBlue), layer = Solid(8, 8, clRed);
  {
    auto lo = At(*bg, 0, 0), up = At(*layer, 12, 12);
    TVkBitmap dest;
    ComposeBitmaps(lo, up, nullptr, false, clLime, dest);
    // The layer ends at 12 + 8 = 20, four pixels past the background. That leaves two corners
    // covered by neither picture, which is why the result needs an alpha channel.
    ASSERT_EQ(dest.Width(), 20);
    ASSERT_EQ(dest.Height(), 20);
    ASSERT_TRUE(dest.HasAlphaChannel());
    // Outside both pictures: the background colour, fully transparent.
    EXPECT_EQ(dest.Pixels(18, 2), (TRGB{0, 255, 0}));
    EXPECT_EQ(dest.Alpha(18, 2), 0);
    EXPECT_EQ(dest.Alpha(2, 18), 0);
    EXPECT_EQ(dest.Pixels(19, 19), (TRGB{0, 0, 255}));
    EXPECT_EQ(dest.Alpha(19, 19), 255);
    EXPECT_EQ(dest.Alpha(0, 0), 255);
  }
  {
    auto lo = At(*bg, 0, 0), up = At(*layer, 12, 12);
    TVkBitmap dest;
    ComposeBitmaps(lo, up, nullptr, true, clLime, dest);
    EXPECT_EQ(dest.Width(), 16);
    EXPECT_EQ(dest.Height(), 16);
    // After cropping, the opaque background covers the whole result, so no alpha channel is
    // needed.
    EXPECT_FALSE(dest.HasAlphaChannel());
    EXPECT_EQ(dest.Pixels(15, 15), (TRGB{0, 0, 255}));
  }
}

TEST(ComposeBitmaps, NegativePositionShiftsTheLowerPicture) {
  auto bg = Solid(16, 16, clBlue), layer = Solid(8, 8, clRed);
  auto lo = At(*bg, 0, 0), up = At(*layer, -3, 0);
  TVkBitmap dest;
  ComposeBitmaps(lo, up, nullptr, false, clBlack, dest);
  // The union runs from -3 to 16, hence 19 columns. Both sources are moved by 3 so that the union
  // starts at 0.
  EXPECT_EQ(dest.Width(), 19);
  EXPECT_EQ(dest.Height(), 16);
  EXPECT_EQ(lo.X, 3);  // the background now starts 3 pixels in
  EXPECT_EQ(up.X, 0);
  EXPECT_EQ(dest.Pixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.Alpha(0, 10), 0);  // under the layer's column range, below it
}

TEST(ComposeBitmaps, OpacityTransparencyMaskAndVisibilityFollowTheFormulas) {
  struct Case {
    const char* what;
    double opacity;
    int transparency;
    bool visible;
    int maskValue;       // -1: no mask
    TRGB centre;         // over the opaque background (blue 0,0,255 -> r=0 g=0 b=255)
    uint8_t alphaAlone;  // alpha where only the layer lies (x = 17)
  } cases[] = {
      // 0.5 x 200 + 0.5 x 0 = 100 red, 0.5 x 255 blue = 127.5 -> 128 (halves to even)
      {"opacity 0.5", 0.5, 255, true, -1, {128, 0, 100}, 127},
      // at = 100/255: red 200 x 100/255 = 78.43 -> 78, blue 255 x 155/255 = 155
      {"transparency 100", 1.0, 100, true, -1, {155, 0, 78}, 100},
      {"mask 100", 1.0, 255, true, 100, {155, 0, 78}, 100},
      {"hidden", 1.0, 255, false, -1, {255, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    auto bg = Solid(16, 16, clBlue), layer = Solid(8, 8, RGBToColor(200, 0, 0));
    auto lo = At(*bg, 0, 0), up = At(*layer, 10, 4);
    up.Opacity = c.opacity;
    up.Transparency = c.transparency;
    up.Visible = c.visible;
    TVkBitmap maskBmp;
    TVkComposeMask mask;
    if (c.maskValue >= 0) {
      ASSERT_TRUE(maskBmp.Allocate(8, 8, vk8g, c.maskValue, 255));
      // The mask is placed in the same coordinates as the sources, so 10, 4 lays it exactly over
      // the layer.
      mask = {&maskBmp, 10, 4};
    }
    TVkBitmap dest;
    ComposeBitmaps(lo, up, c.maskValue >= 0 ? &mask : nullptr, false, clBlack, dest);
    // The layer ends at 10 + 8 = 18, and the hidden one still widens the result.
    ASSERT_EQ(dest.Width(), 18) << c.what;
    EXPECT_EQ(dest.Pixels(12, 6), c.centre) << c.what;
    EXPECT_EQ(dest.Alpha(12, 6), 255) << c.what;
    // Column 17 lies beyond the background's last column, 15. At opacity 0.5 the alpha 127.5
    // becomes 127 here, although the same half in the colour channel becomes 128.
    EXPECT_EQ(dest.Alpha(17, 6), c.alphaAlone) << c.what;
    EXPECT_EQ(dest.Pixels(2, 2), (TRGB{255, 0, 0})) << c.what;  // background untouched
  }
}

TEST(ComposeBitmaps, ReadsEveryCompositorSourceFormat) {
  struct Case {
    TVkPixelFormat format;
    double fill;
    TRGB expect;
  } cases[] = {
      {vk1g, 1, {255, 255, 255}},
      {vk8g, 77, {77, 77, 77}},
      {vk16g, 0x4D00, {77, 77, 77}},
  };
  // The 16-bit fill 0x4D00 is 77 x 256, so it must give the same gray as the 8-bit 77.
  for (const auto& c : cases) {
    auto bg = Solid(4, 4, clBlack);
    TVkBitmap layer;
    ASSERT_TRUE(layer.Allocate(3, 3, c.format, c.fill, 255));
    auto lo = At(*bg, 0, 0), up = At(layer, 1, 1);
    TVkBitmap dest;
    ComposeBitmaps(lo, up, nullptr, false, clBlack, dest);
    EXPECT_EQ(dest.Pixels(2, 2), c.expect) << PixelFormatName(c.format);
    EXPECT_EQ(dest.Pixels(0, 0), (TRGB{0, 0, 0})) << PixelFormatName(c.format);
  }
}

TEST(BlendColors, CommonOperationsFollowTheirUsualDefinitions) {
  // t is the upper colour and b the lower. Subtraction takes upper from lower and stops at 0: 100
  // - 200 gives 0, 250 - 50 gives 200. Multiplying gives 200 x 100 / 255 = 78.43, so 78.
  const TRGB t{200, 100, 50}, b{100, 200, 250};
  struct Case {
    TVkRenderOperation op;
    TRGB expect;
  } cases[] = {
      {vklNormal, t},           {vklAdd, {255, 255, 255}},     {vklSub, {0, 100, 200}},
      {vklMul, {78, 78, 49}},   {vklScreen, {222, 222, 251}},  {vklMAX, {200, 200, 250}},
      {vklMIN, {100, 100, 50}}, {vklOverlay, {156, 189, 247}}, {vklRed, {100, 200, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(BlendColors(c.op, t, b, 0), c.expect) << int(c.op);
  // Luminosity keeps the lower hue at the upper luminance; gray over colour gives gray.
  const TRGB gray{128, 128, 128};
  EXPECT_EQ(BlendColors(vklColor, gray, gray, 0), gray);
  // The last argument picks the source here: 0 gives the upper colour, 1 the lower.
  EXPECT_EQ(BlendColors(vklStereoEven, t, b, 0), t);
  EXPECT_EQ(BlendColors(vklStereoEven, t, b, 1), b);
}

TEST(BlendColors, ExactHalvesRoundToEven) {
  // Luminosity of red 150 put on blue 150: green and red become 0 + 28.5, exactly half way.
  const TRGB r = BlendColors(vklLuminosity, TRGB{0, 0, 150}, TRGB{150, 0, 0}, 0);
  // Rounding halves upwards would give 29.
  EXPECT_EQ(r.g, 28);
  EXPECT_EQ(r.r, 28);
}

TEST(ComposeBitmaps, LayersTooFarApartFailBeforeAllocating) {
  auto bg = Solid(4, 4, clBlue), layer = Solid(4, 4, clRed);
  struct Case {
    // The last case has modest sides, but 40004 x 40004 pixels at three bytes each come to about
    // 4.8 GB.
    int x, y;
  } cases[] = {{2000000000, 0}, {0, 2147483600}, {-2147483600, 5}, {40000, 40000}};
  for (const auto& c : cases) {
    auto lo = At(*bg, 0, 0), up = At(*layer, c.x, c.y);
    TVkBitmap dest;
    EXPECT_THROW(ComposeBitmaps(lo, up, nullptr, false, clBlack, dest), EVkException) << c.x;
    EXPECT_TRUE(dest.IsEmpty());
  }
}
