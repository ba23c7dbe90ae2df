/*
 * Merges stacks of layers and checks what is left: the size, pixels, alpha and position of layer
 * 0, and the number of layers. The fixture tests start from a 16 x 16 opaque blue background, put
 * solid layers on top, adjust them through the returned pointers, merge, and then read layer 0
 * again. Tests that loop over cases build a new view for each one, because a merge uses up the
 * stack. Expected pixels are written blue, green, red, so {0, 0, 255} is red and {255, 0, 0} is
 * the blue background.
 */
#include <gtest/gtest.h>

#include "layers/varnokeview.h"

using namespace tessaly;

namespace {

// A view whose background is an opaque 16 x 16 blue picture.
struct MergeFixture : ::testing::Test {
  TVarnokeView view;
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs on a background that
    // was not allocated.
    ASSERT_TRUE(view.Layer(0)->Bitmap()->Allocate(16, 16, vk24RGB, clBlue, 255));
  }
  // Use the returned pointer only to adjust the layer before a merge. Once the layer is merged
  // away, the pointer must not be touched.
  TVkLayer* AddSolid(int w, int h, TColor c, int x, int y) {
    TVkBitmap b(w, h, c, 255);
    const int32_t i = view.LayersAdd(&b, true, x, y);
    TVkLayer* l = view.Layer(i);
    l->SetPosXD(x);
    l->SetPosYD(y);
    return l;
  }
  TVkBitmap& Result() { return *view.Layer(0)->Bitmap(); }
};

}  // namespace

TEST_F(MergeFixture, OpaqueLayerInsideGivesOneOpaqueLayer) {
  // The red square covers 4 to 11 in both directions, so (4, 4) is its first pixel and (3, 3) is
  // still background.
  AddSolid(8, 8, clRed, 4, 4);
  view.LayersMerge(0, 1, true);
  ASSERT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(view.LayersCurrent(), 0);
  ASSERT_EQ(Result().Width(), 16);
  EXPECT_FALSE(Result().HasAlphaChannel());
  EXPECT_EQ(Result().Pixels(4, 4), (TRGB{0, 0, 255}));
  EXPECT_EQ(Result().Pixels(3, 3), (TRGB{255, 0, 0}));
  EXPECT_EQ(view.VkBitmap(), view.Layer(0)->Bitmap());
}

// The result spans the union of both rectangles: 12 + 8 = 20 when the layer sticks out at the
// right and bottom, 16 when it is cropped. At x = -3 the left edge moves out by 3, giving 16 + 3 =
// 19, and layer 0 takes position -3 so that the picture stays in place.
TEST_F(MergeFixture, OverhangGrowsUnlessCroppedAndNegativePositionsMoveLayer0) {
  struct Case {
    int x, y;
    bool cropped;
    int w, h;
    double posX, posY;
  } cases[] = {
      {12, 12, false, 20, 20, 0, 0},
      {12, 12, true, 16, 16, 0, 0},
      {-3, 0, false, 19, 16, -3, 0},
  };
  for (const auto& c : cases) {
    TVarnokeView v;
    ASSERT_TRUE(v.Layer(0)->Bitmap()->Allocate(16, 16, vk24RGB, clBlue, 255));
    TVkBitmap b(8, 8, clRed, 255);
    TVkLayer* l = v.Layer(v.LayersAdd(&b, true, 0, 0));
    l->SetPosXD(c.x);
    l->SetPosYD(c.y);
    l->SetCropped(c.cropped);
    v.LayersMerge(0, 1, true);
    ASSERT_EQ(v.LayersCount(), 1);
    TVkBitmap& r = *v.Layer(0)->Bitmap();
    EXPECT_EQ(r.Width(), c.w) << c.x;
    EXPECT_EQ(r.Height(), c.h) << c.x;
    EXPECT_EQ(v.Layer(0)->PosXD(), c.posX) << c.x;
    EXPECT_EQ(v.Layer(0)->PosYD(), c.posY) << c.x;
  }
}

TEST_F(MergeFixture, OpacityTransparencyAndHiddenLayers) {
  TVkLayer* half = AddSolid(4, 4, RGBToColor(200, 0, 0), 0, 0);
  half->SetOpacity(0.5);
  TVkLayer* capped = AddSolid(4, 4, RGBToColor(200, 0, 0), 8, 0);
  // An alpha of 100 leaves 255 - 100 = 155 of the blue and adds 200 x 100 / 255 = 78.4, rounded to
  // 78, of red.
  capped->SetTransparency(100);
  TVkLayer* hidden = AddSolid(4, 4, clLime, 0, 8);
  hidden->SetVisible(false);
  view.LayersMergeAll(true);
  ASSERT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(Result().Pixels(1, 1), (TRGB{128, 0, 100}));  // round(0.5 x 255), 0.5 x 200
  EXPECT_EQ(Result().Pixels(9, 1), (TRGB{155, 0, 78}));   // alpha capped at 100 first
  EXPECT_EQ(Result().Pixels(1, 9), (TRGB{255, 0, 0}));    // hidden: background untouched
  EXPECT_FALSE(Result().HasAlphaChannel());
}

TEST_F(MergeFixture, ShadowedLayerExtendsTheResultButNotLayer0) {
  // Without a shadow the union would end at 12 + 8 = 20, so any size above 20 comes from the
  // shadow. The enlarged area is not fully covered, hence the alpha channel.
  TVkLayer* l = AddSolid(8, 8, clRed, 12, 12);
  l->SoftShadow().Enabled = true;
  l->SoftShadow().Radius = 3;
  l->SoftShadow().SetOffsetXD(3);
  l->SoftShadow().SetOffsetYD(3);
  view.LayersMerge(0, 1, true);
  TVkBitmap& r = Result();
  EXPECT_GT(r.Width(), 20);
  EXPECT_GT(r.Height(), 20);
  ASSERT_TRUE(r.HasAlphaChannel());
  EXPECT_EQ(r.Alpha(0, 0), 255);
  EXPECT_EQ(r.Pixels(0, 0), (TRGB{255, 0, 0}));  // no shadow on layer 0 itself
}

TEST_F(MergeFixture, SaveMergedToLeavesTheStackAlone) {
  AddSolid(8, 8, clRed, 12, 12);
  TVkBitmap out;
  // The merged picture is 20 wide, while the view must still hold both layers with their old size
  // and position.
  EXPECT_TRUE(view.LayersSaveMergedTo(&out));
  EXPECT_EQ(out.Width(), 20);
  EXPECT_EQ(view.LayersCount(), 2);
  EXPECT_EQ(Result().Width(), 16);
  EXPECT_EQ(view.Layer(1)->PosXD(), 12);
}

TEST_F(MergeFixture, RotatedLayerIsBakedBeforeMerging) {
  TVkLayer* l = AddSolid(6, 2, clRed, 4, 4);
  l->SetRotate(90);
  view.LayersMerge(0, 1, true);
  ASSERT_EQ(view.LayersCount(), 1);
  // A quarter turn of a 6 x 2 bar about its centre (7, 5): it now stands 2 wide, 6 high.
  EXPECT_EQ(Result().Pixels(6, 2), (TRGB{0, 0, 255}));
  // The bar covered x 4 to 9 and y 4 to 5; turned, it covers x 6 to 7 and y 2 to 7. The two red
  // checks are opposite corners of the turned bar, and (4, 4) was red only before the turn.
  EXPECT_EQ(Result().Pixels(7, 7), (TRGB{0, 0, 255}));
  EXPECT_EQ(Result().Pixels(4, 4), (TRGB{255, 0, 0}));
}

TEST_F(MergeFixture, InvalidIndexRaises) {
  EXPECT_THROW(view.LayersMerge(0, 3, true), EVkException);
}

TEST_F(MergeFixture, ALayerFarAwayFailsCleanlyAndKeepsTheStack) {
  // All three positions lie outside the 32-bit integer range, and 1e30 outside the 64-bit range
  // too. The error has to come before anything in the stack is changed.
  for (double pos : {3e9, -1e12, 1e30}) {
    TVarnokeView v;
    ASSERT_TRUE(v.Layer(0)->Bitmap()->Allocate(16, 16, vk24RGB, clBlue, 255));
    TVkBitmap b(4, 4, clRed, 255);
    v.Layer(v.LayersAdd(&b, true, 0, 0))->SetPosXD(pos);
    EXPECT_THROW(v.LayersMerge(0, 1, true), EVkException) << pos;
    EXPECT_EQ(v.LayersCount(), 2) << pos;
    EXPECT_EQ(v.Layer(0)->Bitmap()->Width(), 16) << pos;
  }
}

// A layer inside the background is composed into the background's own pixels; the result is
// the one LayersMergeTo builds in a new picture, also where the background's alpha is 0.
TEST_F(MergeFixture, MergingInsideTheBackgroundMatchesANewComposition) {
  TVkBitmap* base = view.Layer(0)->Bitmap();
  TVkBitmap* a = base->AlphaChannel();
  // The largest value is 15 x 16 + 15 = 255, so nothing wraps. The glyph covers columns 2 to 7 and
  // therefore lies over both fully transparent and partly opaque background.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) a->Scanline(y)[x] = uint8_t(x < 4 ? 0 : x * 16 + y);
  // The bytes were written straight into the rows, so the flag for an all-255 channel is cleared
  // by hand.
  a->SetFull(false);
  TVkBitmap glyph(6, 5, RGBToColor(200, 30, 90), 255);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) glyph.AlphaChannel()->Scanline(y)[x] = uint8_t(40 * x + y);
  view.Layer(view.LayersAdd(&glyph, true, 2, 7))->SetPosXD(2);
  view.Layer(1)->SetPosYD(7);
  TVkBitmap want;
  // This has to run first, because LayersMerge reduces the stack to one layer.
  view.LayersMergeTo(0, 1, &want);
  view.LayersMerge(0, 1, true);
  ASSERT_EQ(view.LayersCount(), 1);
  TVkBitmap& got = Result();
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  ASSERT_TRUE(got.HasAlphaChannel());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(got.Pixels(x, y), want.Pixels(x, y)) << x << "," << y;
      ASSERT_EQ(got.Alpha(x, y), want.Alpha(x, y)) << x << "," << y;
    }
}

TEST_F(MergeFixture, MergeAllReportsRoundedProgress) {
  AddSolid(4, 4, clRed, 1, 1);
  AddSolid(4, 4, clLime, 6, 6);
  std::vector<int> seen;
  bool finished = false;
  view.OnProgress = [&](void*, int p) { seen.push_back(p); };
  view.OnFinishWork = [&](void*) { finished = true; };
  view.LayersMergeAll(true);
  // Three layers need two merge steps: 33.3 gives 33 and 66.7 rounds up to 67. No 100 is reported;
  // the end is signalled by OnFinishWork.
  EXPECT_EQ(seen, (std::vector<int>{33, 67}));  // MulDiv(k, 100, 3)
  EXPECT_TRUE(finished);
}
