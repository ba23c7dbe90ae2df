// The layer model: geometry rules, change processing, names, shadows, image-layer operations
// and the rendering of the vector kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"

using namespace tessaly;

namespace {

// A view whose background is w x h, white.
struct ViewFixture : ::testing::Test {
  // gtest builds a new fixture object for each TEST_F, so a test starts with its own view holding
  // just the background layer.
  TVarnokeView view;
  // Reallocates the view's working bitmap, which belongs to the current layer. Call it before
  // AddImage, while layer 0 is still current, or it would resize the added layer instead.
  // ASSERT_TRUE leaves this helper on failure but does not end the calling test.
  void SetBackground(int w, int h, TVkPixelFormat pf = vk24RGB) {
    ASSERT_TRUE(view.VkBitmap()->Allocate(w, h, pf, clWhite, 255));
  }
  // The view keeps ownership of the returned layer, and the layer becomes the current one. The
  // cast holds because the kind passed in is vklkImage; the explicit 0, 0 keeps the view from
  // choosing a position.
  TVkImageLayer* AddImage(int w, int h) {
    const int idx = view.LayersAdd(vklkImage, 0, 0, w, h);
    return static_cast<TVkImageLayer*>(view.Layer(idx));
  }
};

// Reads the scanline as TRGB triples, so the bitmap must be vk24RGB; x and y are not checked. The
// members run blue, green, red, which is why clRed is compared with {0, 0, 255} in the tests
// below.
TRGB PixelAt(TVkBitmap& bmp, int x, int y) {
  return reinterpret_cast<TRGB*>(bmp.GetScanline(y))[x];
}
// A bitmap without an alpha channel reads as 255, so an opaque result does not prove that a
// channel exists; tests that care ask HasAlphaChannel. AlphaChannelOpt is used because
// AlphaChannel would create the missing channel and change the bitmap under test.
uint8_t AlphaAt(TVkBitmap& bmp, int x, int y) {
  TVkBitmap* a = bmp.AlphaChannelOpt();
  return a ? static_cast<uint8_t*>(a->GetScanline(y))[x] : 255;
}

}  // namespace

// The integer readers clamp to 1 while the double keeps the value written: 0.4 would otherwise
// become a width of 0.
TEST(LayerGeometry, WidthAndHeightNeverReadBelowOne) {
  TVkImageLayer image(nullptr, 10, 10);
  image.SetWidthD(0.4);
  image.SetHeightD(0.4);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.Height(), 1);
  EXPECT_DOUBLE_EQ(image.WidthD(), 0.4);  // stored as written

  TVkLineLayer line(nullptr);  // no extent at all
  EXPECT_DOUBLE_EQ(line.WidthD(), 0);
  EXPECT_EQ(line.Width(), 1);
  EXPECT_EQ(line.Height(), 1);
  TVkAngleLayer angle(nullptr);
  EXPECT_EQ(angle.Width(), 1);
}

// The bitmap supplies the size until one is set. SetWidth changes the shown size without touching
// the 12 pixels of the bitmap, so RestoreSize can go back to them.
TEST(LayerGeometry, ImageLayerReadsItsBitmapSizeUntilResized) {
  TVkImageLayer l(nullptr, 12, 7);
  EXPECT_TRUE(l.IsOriginalSize());
  EXPECT_EQ(l.Width(), 12);
  EXPECT_EQ(l.Height(), 7);
  l.SetWidth(24);
  EXPECT_FALSE(l.IsOriginalSize());
  EXPECT_EQ(l.Width(), 24);
  EXPECT_EQ(l.OriginalWidth(), 12);
  l.RestoreSize();
  EXPECT_EQ(l.Width(), 12);
}

// Angles are folded into 0 up to, but not including, 360. A plain remainder is not enough for
// negative input: -450 leaves -90, which needs another turn to read 270.
TEST(LayerGeometry, RotateIsNormalised) {
  struct Case {
    double set, read;
  } cases[] = {{720, 0}, {-90, 270}, {405, 45}, {-450, 270}, {359.5, 359.5}, {-720, 0}};
  for (const Case& c : cases) {
    TVkImageLayer l(nullptr, 2, 2);
    l.SetRotate(c.set);
    EXPECT_DOUBLE_EQ(l.Rotate(), c.read) << c.set;
  }
}

// The comparison has to be made after normalising: 270 differs from the -90 passed earlier, yet is
// the angle already held. The flag is cleared in between because the first call was a real change.
TEST(LayerGeometry, RotateToTheSameAngleChangesNothing) {
  TVkImageLayer l(nullptr, 2, 2);
  l.SetRotate(-90);
  l.SetModified(false);
  l.SetRotate(270);  // the same normalised angle
  EXPECT_FALSE(l.Modified());
  l.SetRotate(10);
  EXPECT_TRUE(l.Modified());
}

// Reserved position values stand for alignments and read back as ordinary coordinates.
TEST_F(ViewFixture, SpecialPositionsAlignWithTheBackground) {
  SetBackground(100, 100);
  TVkImageLayer* l = AddImage(40, 20);
  // Centre is half the space left, (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40. End is all of it,
  // 100 - 40 = 60 and 100 - 20 = 80.
  struct Case {
    int32_t set;
    int32_t x, y;
  } cases[] = {
      {kLayerPosAlignCenter, 30, 40}, {kLayerPosAlignStart, 0, 0}, {kLayerPosAlignEnd, 60, 80}};
  for (const Case& c : cases) {
    l->SetPosX(c.set);
    l->SetPosY(c.set);
    EXPECT_EQ(l->PosX(), c.x) << c.set;
    EXPECT_EQ(l->PosY(), c.y) << c.set;
  }
  l->SetPosX(7);
  l->SetPosX(2147483639);  // reserved but meaningless: ignored
  EXPECT_EQ(l->PosX(), 7);

  // The background's offset is added to the centring result: 10 + (100 - 40) / 2 = 40.
  view.Layer(0)->SetPosX(10);  // alignment follows layer 0's position
  l->SetPosX(kLayerPosAlignCenter);
  EXPECT_EQ(l->PosX(), 40);

  // Without an owning view there is no background to align with, so the request gives 0 instead of
  // keeping the earlier 5.
  TVkImageLayer orphan(nullptr, 40, 40);
  orphan.SetPosX(5);
  orphan.SetPosX(kLayerPosAlignCenter);
  EXPECT_EQ(orphan.PosX(), 0);
}

// Rounding down would give -3 for -2.7; dropping the fraction gives -2. The double readers keep
// the fraction.
TEST(LayerGeometry, PositionsTruncateTowardZero) {
  TVkImageLayer l(nullptr, 2, 2);
  l.SetPosXD(-2.7);
  l.SetPosYD(3.9);
  EXPECT_EQ(l.PosX(), -2);
  EXPECT_EQ(l.PosY(), 3);
  EXPECT_DOUBLE_EQ(l.PosXD(), -2.7);
}

// Two scales are chained here, the view's zoom and the ratio of the layer's shown size to its
// bitmap, with the layer's position applied between them.
TEST_F(ViewFixture, ScreenBitmapConversionsRoundTrip) {
  SetBackground(100, 100);
  TVkImageLayer* l = AddImage(10, 10);
  l->SetPosX(10);
  l->SetWidth(20);  // shown twice as wide as its bitmap
  view.SetZoom(200);
  EXPECT_EQ(l->ConvXScr2Bmp(60), 10);  // (60 - 20) screen -> 20 background -> 10 bitmap
  // The same path backwards: 10 bitmap pixels are 20 background pixels, plus the position 10 makes
  // 30, and the 200 percent zoom makes 60.
  EXPECT_EQ(l->ConvXBmp2Scr(10), 60);
  // The scroll offset counts screen pixels, so 8 of them at 200 percent hide 4 background pixels.
  view.SetViewXY(8, 0);  // scrolled by 8 screen pixels
  EXPECT_EQ(view.XScr2Bmp(0), 4);
  EXPECT_EQ(view.XBmp2Scr(4), 0);

  // With no view there is no zoom or scroll to convert with, and both directions return 0.
  TVkImageLayer orphan(nullptr, 10, 10);
  EXPECT_EQ(orphan.ConvXScr2Bmp(50), 0);
  EXPECT_EQ(orphan.ConvYBmp2Scr(5), 0);
}

// At 200 percent the layer, 10 pixels wide from 20, covers screen 40 up to 60. Screen 41 falls on
// background 20, bitmap pixel 0; screen 51 falls on 25, bitmap pixel 5.
TEST_F(ViewFixture, PointOverLayerHonoursTransparency) {
  SetBackground(100, 100);
  TVkImageLayer* l = AddImage(10, 10);
  l->SetPosX(20);
  l->SetPosY(20);
  view.SetZoom(200);
  // AlphaChannel creates the channel on demand. Clearing it and then setting one pixel leaves a
  // single opaque spot to hit.
  l->Bitmap()->AlphaChannel()->Fill(0);
  l->Bitmap()->SetAlpha(5, 5, 255);
  EXPECT_TRUE(l->PointOverLayer(41, 41));  // bitmap pixel 0, 0
  // Passing false for the third argument makes a transparent pixel count as a miss, although the
  // point lies inside the box.
  EXPECT_FALSE(l->PointOverLayer(41, 41, false));
  EXPECT_TRUE(l->PointOverLayer(51, 51, false));  // pixel 5, 5 is opaque
  EXPECT_FALSE(l->PointOverLayer(61, 41));        // right of the layer
  // The last argument widens the hit area: 61 is just past the edge at 60 and within the tolerance
  // of 4.
  EXPECT_TRUE(l->PointOverLayer(61, 41, true, 4));
}

// With loAllowMultiSelect off, Selected answers whether the layer is current, and setting it by
// hand has no effect and raises no event.
TEST_F(ViewFixture, SelectedFollowsTheCurrentLayerWithoutMultipleSelection) {
  SetBackground(16, 16);
  TVkLayerOptions opts = view.LayerOptions();
  view.SetLayerOptions(opts.Exclude(loAllowMultiSelect));
  // The second layer added becomes current, which leaves l1 unselected for the checks that follow.
  TVkImageLayer* l1 = AddImage(4, 4);
  AddImage(4, 4);
  int changes = 0;
  view.OnLayerSelectionChange = [&](void*) { ++changes; };
  l1->SetSelected(true);
  EXPECT_FALSE(l1->Selected());
  EXPECT_FALSE(l1->SelectedFlag());
  EXPECT_EQ(changes, 0);
  // The background is layer 0, so index 1 is l1.
  view.SetLayersCurrent(1);
  EXPECT_TRUE(l1->Selected());

  view.SetLayerOptions(kDefaultLayerOptions);
  void* sender = nullptr;
  view.OnLayerSelectionChange = [&](void* s) { sender = s; };
  l1->SetSelected(true);
  EXPECT_TRUE(l1->Selected());
  EXPECT_EQ(sender, l1);  // the layer reports itself
}

// SetUpdating brackets changes that must not mark the layer as modified. The date is compared with
// GE because the clock may not advance between two calls.
TEST(LayerModel, ChangesSetModifiedUnlessUpdating) {
  TVkShapeLayer l(nullptr);
  EXPECT_FALSE(l.Modified());
  l.SetUpdating(true);
  l.SetName("quiet");
  EXPECT_FALSE(l.Modified());
  l.SetUpdating(false);
  const TDateTime before = l.ModifiedDate();
  l.SetOpacity(0.5);
  EXPECT_TRUE(l.Modified());
  EXPECT_GE(l.ModifiedDate(), before);
}

TEST(LayerModel, EveryKindHasItsDefaults) {
  // Walks the enumeration by number, so the kinds must stay contiguous from vklkImage to
  // vklkAngle; one placed outside that range would not be tested.
  for (int k = vklkImage; k <= vklkAngle; ++k) {
    auto l = TVkLayer::CreateLayer(static_cast<TVkLayerKind>(k), nullptr);
    EXPECT_EQ(l->Kind(), k);
    EXPECT_TRUE(l->Visible());
    EXPECT_EQ(l->Transparency(), 255);
    EXPECT_DOUBLE_EQ(l->RotateCenterX(), 0.5);
    EXPECT_FALSE(l->SoftShadow().Enabled);
    EXPECT_EQ(l->SoftShadow().OffsetX(), 0);  // layer defaults, not the shadow's own 3, 3
    EXPECT_EQ(l->InnerGlow().Intensity, 0);
    EXPECT_EQ(l->InnerGlow().ShadowColor, (TRGB{255, 255, 255}));
    // Filling in the defaults must not count as a change.
    EXPECT_FALSE(l->Modified());
  }
  TVkShapeLayer shape(nullptr);
  EXPECT_EQ(shape.Shape(), vksEllipse);
  EXPECT_EQ(shape.FillColor(), clRed);
  EXPECT_EQ(shape.BorderColor(), clBlack);
  EXPECT_EQ(shape.FillGradient(), gpgVertical);
  TVkLineLayer line(nullptr);
  ASSERT_NE(line.LabelFont(), nullptr);
  EXPECT_EQ(line.LabelFont()->Size(), 12);
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels, stored as a negative height.
  EXPECT_EQ(line.LabelFont()->Height, -16);
  EXPECT_EQ(line.ShapeSize(), 20);
  EXPECT_EQ(line.LabelPosition(), vklpAtEnd);
  TVkTextLayer text(nullptr);
  EXPECT_EQ(text.Font()->Height, -19);  // 14 points at 96 pixels per inch
  EXPECT_EQ(text.BorderColor(), clNone);
  TVkAngleLayer angle(nullptr);
  EXPECT_TRUE(angle.AspectRatioLocked());
  EXPECT_EQ(angle.LabelDecimalPlaces(), 1);
  TVkImageLayer image(nullptr);
  EXPECT_EQ(image.BorderColor(), clNone);
  EXPECT_EQ(image.ResampleFilter(), rfFastLinear);
  EXPECT_DOUBLE_EQ(image.Magnify().Rate, 2.0);
  // An image layer has no font, so code that handles layers of mixed kinds must expect null here.
  EXPECT_EQ(image.Font(), nullptr);
}

// Fresh layers must differ, whereas an image layer converted from another layer takes over its
// Guid, as TemplateConstructors checks.
TEST(LayerModel, LayersGetDistinctIdentities) {
  TVkImageLayer a(nullptr), b(nullptr);
  EXPECT_FALSE(a.Guid() == b.Guid());
}

TEST(SoftShadow, ConstructionDefaultsAndPolarRoundTrip) {
  TVkVSoftShadow s;
  EXPECT_EQ(s.OffsetX(), 3);
  EXPECT_EQ(s.OffsetY(), 3);
  EXPECT_DOUBLE_EQ(s.Radius, 3.0);
  EXPECT_EQ(s.Intensity, 100);
  // The axes and angles in each quadrant are covered, since recovering a direction from two
  // offsets depends on both signs. GetAngleAndDist may return a negative angle; adding 720 before
  // fmod folds it back to 0 up to 360.
  for (double angle : {0.0, 30.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0}) {
    s.SetByAngleAndDist(angle, 5);
    double a = 0, d = 0;
    s.GetAngleAndDist(a, d);
    EXPECT_NEAR(std::fmod(a + 720, 360), angle, 1e-9) << angle;
    EXPECT_NEAR(d, 5, 1e-9) << angle;
  }
  // A distance of 4 * sqrt(2) at 45 degrees splits evenly into 4 and 4. Since y grows downwards, a
  // positive angle gives a negative OffsetY.
  s.SetByAngleAndDist(45, std::sqrt(2.0) * 4);
  EXPECT_EQ(s.OffsetX(), 4);   // cos(-45) * d
  EXPECT_EQ(s.OffsetY(), -4);  // d * sin(-45): up the screen
  s.SetOffsetXD(0);
  s.SetOffsetYD(0);
  // Both start at 1 so that the zeros below prove the call wrote them.
  double a = 1, d = 1;
  s.GetAngleAndDist(a, d);  // no offset: no direction, no division by zero
  EXPECT_EQ(a, 0);
  EXPECT_EQ(d, 0);
}

// The first argument asks for a description of the content, the second for the kind. When both are
// set the description wins, and the kind is the fallback if there is none.
TEST_F(ViewFixture, KindNamesAndDefaultNames) {
  SetBackground(16, 16);
  EXPECT_EQ(view.Layer(0)->GetDefaultName(false, false), "Background");
  const int s = view.LayersAdd(vklkShape, 0, 0, 4, 4);
  const int t = view.LayersAdd(vklkText, 0, 0, 4, 4);
  TVkLayer* shape = view.Layer(s);
  auto* text = static_cast<TVkTextLayer*>(view.Layer(t));
  EXPECT_EQ(shape->GetDefaultName(false, false), "Layer 1");
  EXPECT_EQ(shape->GetDefaultName(false, true), "Layer 1: Shape");
  EXPECT_EQ(shape->GetDefaultName(true, true), "Layer 1: Ellipse");
  text->SetText("abcd");  // 4 characters are not enough for a description
  EXPECT_EQ(text->GetDefaultName(true, true), "Layer 2: Text");
  // The caption is cut after 16 characters, "A rather long ca", and the dots are appended.
  text->SetText("A rather long caption here");
  EXPECT_EQ(text->GetDefaultName(true, false), "Layer 2: A rather long ca...");
  // A vector mask keeps its kind in front of the suffix, while an image mask is just called
  // "Mask".
  text->SetIsMask(true);
  EXPECT_EQ(text->KindStr(), "Text (Mask)");
  view.Layer(0)->SetIsMask(true);
  EXPECT_EQ(view.Layer(0)->KindStr(), "Mask");
}

// Inverting an image mask rewrites its stored pixels, 255 - 10 = 245, so flag and pixels have to
// change together. Dropping the mask role must restore them, or the ordinary image would be left
// as a negative.
TEST(LayerModel, MaskInversionOnlyForMasksAndNegatesImagePixels) {
  TVkImageLayer l(nullptr);
  l.Bitmap()->Allocate(2, 1, vk8g, 10, 255);
  l.SetMaskInverted(true);
  EXPECT_FALSE(l.MaskInverted());
  EXPECT_EQ(static_cast<uint8_t*>(l.Bitmap()->GetScanline(0))[0], 10);
  l.SetIsMask(true);
  l.SetMaskInverted(true);
  EXPECT_TRUE(l.MaskInverted());
  EXPECT_EQ(static_cast<uint8_t*>(l.Bitmap()->GetScanline(0))[0], 245);
  l.SetIsMask(false);  // un-inverts first
  EXPECT_FALSE(l.MaskInverted());
  EXPECT_EQ(static_cast<uint8_t*>(l.Bitmap()->GetScanline(0))[0], 10);
}

// A mask belongs to the layer directly below it: m at index 2 masks a at index 1. Lookups that
// find nothing give -1, as does LayerIndex on a layer without a view.
TEST_F(ViewFixture, MaskIndexAndLayerIndex) {
  SetBackground(16, 16);
  TVkImageLayer* a = AddImage(4, 4);
  TVkImageLayer* m = AddImage(4, 4);
  m->SetIsMask(true);
  EXPECT_EQ(a->LayerIndex(), 1);
  EXPECT_EQ(a->GetLayerMaskIndex(), 2);
  EXPECT_EQ(a->GetLayerMask(), m);
  EXPECT_EQ(m->GetLayerMaskIndex(), -1);
  TVkImageLayer orphan(nullptr);
  EXPECT_EQ(orphan.LayerIndex(), -1);
  EXPECT_FALSE(orphan.Selected());
}

TEST_F(ViewFixture, GroupIndexSelectsTheGroup) {
  SetBackground(16, 16);
  TVkImageLayer* a = AddImage(4, 4);
  TVkImageLayer* b = AddImage(4, 4);
  TVkImageLayer* c = AddImage(4, 4);  // current, selected
  // Joining a group while unselected leaves the selection alone, so a and b can be grouped first
  // without being selected.
  a->SetGroupIndex(7);
  b->SetGroupIndex(7);
  EXPECT_FALSE(a->SelectedFlag());
  c->SetGroupIndex(7);  // a selected layer pulls its group in
  EXPECT_TRUE(a->SelectedFlag());
  EXPECT_TRUE(b->SelectedFlag());
}

// Each axis is handled by itself: a new width of 1 moves PosX to 1, and a new height of 1 moves
// PosY to 1. The stretched width set beforehand shows that Clear also returns the layer to its
// bitmap's size.
TEST(ImageLayer, ClearToOnePixelMovesToOneOne) {
  TVkImageLayer l(nullptr, 8, 8);
  l.SetPosX(5);
  l.SetPosY(6);
  l.SetWidth(20);
  l.Clear(clWhite, 1, 1);
  EXPECT_EQ(l.Bitmap()->Width(), 1);
  EXPECT_EQ(l.Bitmap()->Height(), 1);
  EXPECT_EQ(l.PosX(), 1);
  EXPECT_EQ(l.PosY(), 1);
  EXPECT_TRUE(l.IsOriginalSize());
  EXPECT_EQ(PixelAt(*l.Bitmap(), 0, 0), (TRGB{255, 255, 255}));

  l.SetPosX(5);
  l.SetPosY(6);
  l.Clear(clRed, 3, 1);  // wider than 1: keeps PosX
  EXPECT_EQ(l.PosX(), 5);
  EXPECT_EQ(l.PosY(), 1);
  EXPECT_EQ(PixelAt(*l.Bitmap(), 2, 0), (TRGB{0, 0, 255}));
}

TEST(ImageLayer, CropAlphaMovesAndScales) {
  TVkImageLayer l(nullptr, 10, 10);
  TVkBitmap* alpha = l.Bitmap()->AlphaChannel();
  alpha->Fill(0);
  // The visible block spans columns 2 to 4 and rows 3 to 6, so the crop must leave 3 x 4 pixels.
  for (int y = 3; y <= 6; ++y)
    for (int x = 2; x <= 4; ++x) static_cast<uint8_t*>(alpha->GetScanline(y))[x] = 200;
  l.SetPosX(100);
  l.SetPosY(100);
  l.SetWidth(20);  // shown at twice the width, natural height
  // Cropping must not shift the picture on the page. The position moves by the pixels cut off
  // times the scale of that axis: 100 + 2 * 2 = 104 across and 100 + 3 * 1 = 103 down. The shown
  // width becomes 3 * 2 = 6.
  ASSERT_TRUE(l.CropAlpha());
  EXPECT_EQ(l.Bitmap()->Width(), 3);
  EXPECT_EQ(l.Bitmap()->Height(), 4);
  EXPECT_DOUBLE_EQ(l.PosXD(), 104);  // 2 bitmap pixels at scale 2
  EXPECT_DOUBLE_EQ(l.PosYD(), 103);
  EXPECT_DOUBLE_EQ(l.WidthD(), 6);
  EXPECT_DOUBLE_EQ(l.HeightD(), 4);  // natural size stays natural
  EXPECT_EQ(AlphaAt(*l.Bitmap(), 0, 0), 200);

  // With no visible pixel there is nothing to crop to, and the call reports false.
  l.Bitmap()->AlphaChannel()->Fill(0);
  EXPECT_FALSE(l.CropAlpha());
}

// The second argument decides ownership. With true the caller keeps its bitmap, which may live on
// the stack; with false the layer takes the pointer, so it must come from new and must not be
// deleted by the caller.
TEST(ImageLayer, SetBitmapExCopiesOrAdopts) {
  TVkImageLayer l(nullptr, 2, 2);
  TVkBitmap src;
  src.Allocate(5, 3, vk8g, 77, 255);
  l.SetBitmapEx(&src, true);
  EXPECT_NE(l.Bitmap(), &src);
  EXPECT_EQ(l.Bitmap()->Width(), 5);
  EXPECT_EQ(l.Bitmap()->PixelFormat(), vk8g);
  auto* adopted = new TVkBitmap();
  adopted->Allocate(4, 4, vk24RGB, clBlack, 255);
  l.SetBitmapEx(adopted, false);  // the layer now owns it
  EXPECT_EQ(l.Bitmap(), adopted);
}

// The first form builds a separate bitmap with the template's size and format. The second turns a
// vector layer into an image and carries over its position, name and Guid, so it can take that
// layer's place.
TEST(ImageLayer, TemplateConstructors) {
  TVkBitmap tmpl;
  tmpl.Allocate(6, 5, vk8g, 9, 255);
  TVkImageLayer shaped(nullptr, &tmpl, false);
  EXPECT_NE(shaped.Bitmap(), &tmpl);
  EXPECT_EQ(shaped.Bitmap()->Width(), 6);
  EXPECT_EQ(shaped.Bitmap()->PixelFormat(), vk8g);

  TVkShapeLayer shape(nullptr);
  shape.SetBounds(3, 4, 10, 6);
  shape.SetName("disc");
  TVkImageLayer converted(nullptr, &shape, 1.0, false);
  EXPECT_EQ(converted.Bitmap()->Width(), 10);
  EXPECT_EQ(converted.Bitmap()->Height(), 6);
  EXPECT_EQ(converted.PosX(), 3);
  EXPECT_EQ(converted.Name(), "disc");
  EXPECT_EQ(converted.Guid(), shape.Guid());
  // The alpha channel is needed because the corners outside the ellipse are transparent.
  EXPECT_TRUE(converted.Bitmap()->HasAlphaChannel());
}

// These cases stay at scale 1 so that they do not depend on resampling, which CopyToBitmapResizes
// covers.
TEST(ImageLayer, CopyToBitmapAtTheOriginalScale) {
  TVkImageLayer l(nullptr);
  l.Bitmap()->Allocate(4, 2, vk24RGB, clRed, 255);
  TVkBitmap dest;
  // The picture fits at its own size, leaving (4 - 2) / 2 = 1 empty row above and below. Rows 1
  // and 2 are opaque red.
  l.CopyToBitmap(dest, 4, 4, true, true);  // 4 x 2 picture centred on transparent white
  ASSERT_EQ(dest.Width(), 4);
  ASSERT_EQ(dest.Height(), 4);
  EXPECT_EQ(AlphaAt(dest, 0, 0), 0);
  EXPECT_EQ(PixelAt(dest, 0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(AlphaAt(dest, 2, 1), 255);
  EXPECT_EQ(PixelAt(dest, 2, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(AlphaAt(dest, 2, 3), 0);

  // The same destination is reused on purpose: its old size and alpha channel must be replaced.
  l.CopyToBitmap(dest);  // original size, no alpha asked for
  EXPECT_EQ(dest.Width(), 4);
  EXPECT_EQ(dest.Height(), 2);
  EXPECT_FALSE(dest.HasAlphaChannel());

  l.Bitmap()->Allocate(8, 8, vk24RGB, clRed, 255);
  // The one pixel border covers column 0, and the picture shows again from 1, 1.
  l.SetBorderColor(clBlack);
  l.CopyToBitmap(dest, -1, -1, false, false);
  EXPECT_EQ(PixelAt(dest, 0, 5), (TRGB{0, 0, 0}));
  EXPECT_EQ(PixelAt(dest, 1, 1), (TRGB{0, 0, 255}));

  // A layer without pixels empties the destination, so a caller does not mistake the previous
  // picture for the result.
  TVkImageLayer empty(nullptr);
  empty.CopyToBitmap(dest, 4, 4);
  EXPECT_EQ(dest.Width(), 0);
}

TEST(ImageLayer, CopyToBitmapResizes) {
  // Tries one tiny resample first, so that a library that throws for it skips this test instead of
  // failing it.
  TVkBitmap probe(2, 2, vk24RGB);
  try {
    probe.Resample(1, 1, rfNone);
  } catch (const EVkException& e) {
    GTEST_SKIP() << "resampling is not built yet: " << e.what();
  }
  TVkImageLayer l(nullptr);
  l.Bitmap()->Allocate(4, 2, vk24RGB, clRed, 255);
  TVkBitmap dest;
  // The smaller ratio of 8 / 4 and 8 / 2 gives a scale of 2, so the picture fills rows 2 to 5 and
  // row 6 is empty.
  l.CopyToBitmap(dest, 8, 8, true, true);  // 8 x 4 picture centred on transparent white
  ASSERT_EQ(dest.Width(), 8);
  ASSERT_EQ(dest.Height(), 8);
  EXPECT_EQ(AlphaAt(dest, 0, 0), 0);
  EXPECT_EQ(AlphaAt(dest, 3, 2), 255);
  EXPECT_EQ(PixelAt(dest, 3, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(AlphaAt(dest, 3, 6), 0);

  // With both flags off the picture is stretched over the whole 8 x 8 area, so even the last
  // corner is red.
  l.CopyToBitmap(dest, 8, 8, false, false);
  EXPECT_EQ(dest.Height(), 8);
  EXPECT_FALSE(dest.HasAlphaChannel());
  EXPECT_EQ(PixelAt(dest, 7, 7), (TRGB{0, 0, 255}));

  l.Bitmap()->Allocate(8, 8, vk24RGB, clRed, 255);
  l.SetBorderColor(clBlack);  // width 1, drawn 2 wide at twice the size
  l.CopyToBitmap(dest, 16, 16, false, false);
  EXPECT_EQ(PixelAt(dest, 1, 1), (TRGB{0, 0, 0}));
  EXPECT_EQ(PixelAt(dest, 2, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(PixelAt(dest, 14, 8), (TRGB{0, 0, 0}));
}

// Feathering softens edges through opacity, so the setter itself adds the channel.
TEST(ImageLayer, AlphaEdgeFeatheringGivesTheBitmapAnAlphaChannel) {
  TVkImageLayer l(nullptr, 3, 3);
  EXPECT_FALSE(l.Bitmap()->HasAlphaChannel());
  l.SetAlphaEdgeFeathering(2);
  EXPECT_TRUE(l.Bitmap()->HasAlphaChannel());
}

// Locking stores the ratio of the size at that moment. Unlocking fits the stored ratio into the
// box set since: 40 x 40 at 2:1 becomes 40 x 20.
TEST(ImageLayer, AspectRatioUnlockRefitsTheBox) {
  TVkImageLayer l(nullptr, 20, 10);
  l.SetAspectRatioLocked(true);  // records 2:1
  l.SetWidth(40);
  l.SetHeight(40);
  l.SetAspectRatioLocked(false);
  EXPECT_EQ(l.Width(), 40);
  EXPECT_EQ(l.Height(), 20);
}

TEST(VectorLayers, RenderFilledFramedShapesAndLines) {
  TVkShapeLayer shape(nullptr);
  // An odd size puts a true centre pixel at 5, 5.
  shape.SetBounds(0, 0, 11, 11);
  TVkBitmap* r = shape.Bitmap();
  ASSERT_EQ(r->Width(), 11);
  EXPECT_EQ(PixelAt(*r, 5, 5), (TRGB{0, 0, 255}));  // red interior
  EXPECT_EQ(AlphaAt(*r, 5, 5), 255);
  EXPECT_EQ(PixelAt(*r, 5, 0), (TRGB{0, 0, 0}));  // black frame at the top
  EXPECT_EQ(AlphaAt(*r, 0, 0), 0);                // outside the ellipse
  shape.SetShape(vksRectangle);
  // Fetched again because a vector layer's bitmap is a rendering of its properties, and the shape
  // has just changed.
  r = shape.Bitmap();
  EXPECT_EQ(AlphaAt(*r, 0, 0), 255);

  TVkLineLayer line(nullptr);
  // The box comes from the points: from x 2 to 12 gives a position of 2 and a width of 10.
  line.SetLinePoints({2, 2}, {12, 2});
  line.SetLineWidth(3);
  EXPECT_EQ(line.PosX(), 2);
  EXPECT_EQ(line.Width(), 10);
  line.SetPosX(5);  // moving carries the points
  EXPECT_DOUBLE_EQ(line.StartPoint().X, 5);
  EXPECT_DOUBLE_EQ(line.EndPoint().X, 15);
  r = line.Bitmap();
  EXPECT_EQ(AlphaAt(*r, 5, 0), 255);

  TVkPolylineLayer poly(nullptr);
  poly.SetPoints({{0, 0}, {8, 0}, {8, 8}});
  EXPECT_EQ(poly.Width(), 8);
  // Moving adds the offset to the points, 8 + 10 = 18. Doubling the width then scales them about
  // the left edge, 10 + 8 * 2 = 26.
  poly.SetPosX(10);
  EXPECT_DOUBLE_EQ(poly.Points()[1].X, 18);
  poly.SetWidth(16);  // points are rescaled
  EXPECT_DOUBLE_EQ(poly.Points()[1].X, 26);
  r = poly.Bitmap();
  EXPECT_EQ(AlphaAt(*r, 4, 0), 255);

  // Checks the size of the bitmap and one clear pixel; no glyphs are examined.
  TVkTextLayer text(nullptr);
  text.SetText("unrendered");
  text.SetBounds(0, 0, 6, 4);
  r = text.Bitmap();
  EXPECT_EQ(r->Width(), 6);
  EXPECT_EQ(AlphaAt(*r, 2, 2), 0);
}

// A vector mask renders to grey, where white becomes 255. Inversion shows up in the rendering, so
// the bitmap is asked for again after each change.
TEST(VectorLayers, MaskRenderingIsGrey) {
  TVkShapeLayer shape(nullptr);
  shape.SetShape(vksRectangle);
  shape.SetFillColor(clWhite);
  shape.SetBorderColor(clNone);
  shape.SetBounds(0, 0, 4, 4);
  shape.SetIsMask(true);
  EXPECT_EQ(shape.Bitmap()->PixelFormat(), vk8g);
  EXPECT_EQ(static_cast<uint8_t*>(shape.Bitmap()->GetScanline(1))[1], 255);
  shape.SetMaskInverted(true);
  EXPECT_EQ(static_cast<uint8_t*>(shape.Bitmap()->GetScanline(1))[1], 0);
}

TEST(VectorLayers, AngleSweepAndRotation) {
  TVkAngleLayer angle(nullptr);
  // Since y grows downwards, the point 10, 0 lies above the vertex, and angles count anticlockwise
  // from the right arm: 0 to 90.
  const TPoint pts[3] = {{20, 10}, {10, 10}, {10, 0}};  // right arm, vertex, upward arm
  angle.SetAnglePoints(pts, 3);
  EXPECT_DOUBLE_EQ(angle.StartAngle(), 0);
  EXPECT_DOUBLE_EQ(angle.EndAngle(), 90);
  EXPECT_DOUBLE_EQ(angle.SweepAngle(), 90);
  // The inverted mode measures the other way round, 360 - 90 = 270.
  angle.SetAngleMode(vkaInverted);
  EXPECT_DOUBLE_EQ(angle.SweepAngle(), 270);
  angle.SetAngleMode(vkaNormal);
  // The arms now point up and left, from 90 to 180, so the box reaches from x 0 to 10. The
  // comparison allows a small error because the points are computed with trigonometry.
  angle.SetRotate(90);  // both arms turn about the vertex
  EXPECT_NEAR(angle.StartAngle(), 90, 1e-9);
  EXPECT_NEAR(angle.EndAngle(), 180, 1e-9);
  EXPECT_EQ(angle.Width(), 10);
}
