/*
 * Drives the component through its operations and checks the bitmap, the undo list and the
 * notifications together. The fixture hands it a bitmap owned by the test, so results show up
 * directly in that bitmap. An operation that changes the picture saves an undo entry tagged with
 * an operation code, while one with nothing to do saves none. The last case attaches a framework
 * bitmap instead and expects the scaled result there.
 */
#include <gtest/gtest.h>

#include "ops_test_util.h"
#include "platform/vkgraphics.h"
#include "proc/varnokeproc.h"

namespace tessaly {
namespace {

using testing_ops::Patterned;
using testing_ops::SamePixels;

// A component working on a caller's bitmap with automatic undo kept in memory.
struct ProcFixture : ::testing::Test {
  void SetUp() override {
    proc.SetVkBitmap(&bmp);
    proc.SetAutoUndo(true);
    proc.SetUndoLimit(10);
    proc.SetUndoLocation(vkMemory);
    proc.OnProgress = [this](void*, int pct) { progress.push_back(pct); };
    proc.OnFinishWork = [this](void*) { ++finished; };
  }
  // The newest entry has the highest index, so the list must not be empty here.
  int LastOperation() { return proc.UndoList().UndoOperations(proc.UndoCount() - 1); }

  // Declared before proc, which is given its address: members are destroyed in reverse order, so
  // the bitmap outlives the component.
  TVkBitmap bmp{8, 6, vk24RGB, clWhite, 255};
  TVarnokeProc proc;
  std::vector<int> progress;
  int finished = 0;
};

TEST_F(ProcFixture, FlipSavesUndoWithItsCodeAndRestores) {
  auto pattern = Patterned(8, 6, vk24RGB);
  bmp.Assign(*pattern);
  TVkBitmap orig(bmp);
  proc.Flip(fdHorizontal);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(LastOperation(), 48);
  EXPECT_EQ(bmp.Pixels_vk24RGB(7, 0), orig.Pixels_vk24RGB(0, 0));
  proc.Flip(fdVertical);
  EXPECT_EQ(LastOperation(), 49);
  proc.Flip(fdNone);
  EXPECT_EQ(proc.UndoCount(), 2);
  // Takes back the vertical flip. ClearUndo then has to leave the horizontal flip's entry in the
  // list, or the second Undo could not reach the original.
  proc.Undo(false);
  proc.ClearUndo();
  proc.Undo(false);
  EXPECT_TRUE(SamePixels(bmp, orig));
  // Only the two real flips count: neither the fdNone call nor the undo steps report finished
  // work.
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(progress.back(), 100);
}

TEST_F(ProcFixture, FillWhiteKeepsAlphaAndHalfBlackGives127) {
  // With alpha 0 the fills below must still change the colours in full, so blending takes no
  // account of the pixel's own alpha.
  bmp.AlphaChannel()->Fill(0);
  proc.Fill(clBlack, 1.0);
  proc.Fill(clWhite, 1.0);
  EXPECT_EQ(bmp.Pixels_vk24RGB(3, 3), (TRGB{255, 255, 255}));
  EXPECT_EQ(bmp.AlphaChannel()->Pixels_vk8(3, 3), 0);
  proc.Fill(clBlack, 0.5);
  EXPECT_EQ(bmp.Pixels_vk24RGB(3, 3), (TRGB{127, 127, 127}));
  EXPECT_EQ(LastOperation(), 47);
}

TEST_F(ProcFixture, FillRespectsSelectedRectangle) {
  // The selection is 3 x 2 pixels, as both corners belong to it.
  proc.SelectRect(2, 1, 4, 2);  // inclusive corners
  proc.Fill(clRed, 1.0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x <= 4 && y >= 1 && y <= 2;
      EXPECT_EQ(bmp.Pixels_vk24RGB(x, y), (in ? TRGB{0, 0, 255} : TRGB{255, 255, 255})) << x << y;
    }
}

TEST_F(ProcFixture, ResampleSavesUndoOnlyWhenTheSizeChanges) {
  proc.Resample(8, 6, rfNone, false);
  proc.Resample(0.0, rfNone);
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.Resample(16, 16, rfNone, false);
  EXPECT_EQ(bmp.Width(), 16);
  EXPECT_EQ(bmp.Height(), 16);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(LastOperation(), 82);
  proc.Resample(0.5, rfLanczos3);
  EXPECT_EQ(bmp.Width(), 8);
  // A width of -1 is derived from the height. The picture is 8 x 8 by now, so height 4 gives width
  // 4.
  proc.Resample(-1, 4, rfBilinear, false);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Height(), 4);
}

TEST_F(ProcFixture, ResampleToLeavesTheSourceAlone) {
  auto pattern = Patterned(8, 6, vk24RGB);
  bmp.Assign(*pattern);
  TVkBitmap target;
  // Height -1 follows from the width: 6 * 4 / 8 = 3. At half size without a filter, target (1, 1)
  // is source (2, 2).
  proc.ResampleTo(&target, 4, -1, rfNone, false);
  EXPECT_EQ(target.Width(), 4);
  EXPECT_EQ(target.Height(), 3);
  EXPECT_EQ(target.Pixels_vk24RGB(1, 1), bmp.Pixels_vk24RGB(2, 2));
  EXPECT_TRUE(SamePixels(bmp, *pattern));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_THROW(proc.ResampleTo(nullptr, 4, 4), EVkException);
}

TEST_F(ProcFixture, AddShadowAsTheEditorDoes) {
  bmp.Allocate(32, 32, vk24RGB, clNone, 255);  // transparent white
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) bmp.SetAlpha(x, y, 255);
  proc.AddSoftShadow(1.0, 1, 1, false, clBlack, 5, 128);
  EXPECT_EQ(bmp.AlphaChannel()->Pixels_vk8(16, 16), 255);
  EXPECT_GT(bmp.AlphaChannel()->Pixels_vk8(24, 24), 0);
  EXPECT_LE(bmp.AlphaChannel()->Pixels_vk8(24, 24), 87);
  EXPECT_EQ(bmp.Pixels_vk24RGB(24, 24), (TRGB{0, 0, 0}));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(progress.back(), 100);
}

// A grey picture cannot take this operation as it is. With conversion off it is left alone; with
// conversion on it becomes 24-bit first.
TEST_F(ProcFixture, TransparentColorsConvertOrSkipOtherFormats) {
  bmp.Allocate(4, 4, vk8g, 255, 255);
  proc.SetAutoConvertFormat(false);
  proc.SetTransparentColors(TRGB{255, 255, 255}, TRGB{255, 255, 255}, 0);
  EXPECT_EQ(bmp.PixelFormat(), vk8g);
  EXPECT_FALSE(bmp.HasAlphaChannel());
  proc.SetAutoConvertFormat(true);
  proc.SetTransparentColors(TRGB{255, 255, 255}, TRGB{255, 255, 255}, 0);
  EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
  EXPECT_EQ(bmp.Alpha(2, 2), 0);
  EXPECT_EQ(LastOperation(), 90);
}

TEST_F(ProcFixture, RotateTurnsTheBitmapAndZeroDoesNothing) {
  proc.Rotate(0, vkrFast, clBlack);
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.Rotate(90, vkrFast, clBlack);
  EXPECT_EQ(bmp.Width(), 6);
  EXPECT_EQ(bmp.Height(), 8);
  // With clNone, the corners that the turned picture does not cover become transparent, so an
  // alpha channel must exist afterwards.
  proc.Rotate(30, vkrFast, clNone);
  EXPECT_TRUE(bmp.HasAlphaChannel());
  EXPECT_EQ(bmp.AlphaChannel()->Pixels_vk8(0, 0), 0);
  EXPECT_EQ(proc.UndoCount(), 2);
}

// The thumbnails: a component wrapping a framework bitmap scales the framework bitmap itself.
TEST(ProcThumbnail, ResampleOfAttachedFrameworkBitmap) {
  TBitmap tb(32, 32, pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = tb.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 8), p[1] = static_cast<uint8_t>(y * 8), p[2] = 7;
    }
  TVarnokeProc proc;
  proc.SetAttachedBitmap(&tb);
  proc.Resample(16, 16, rfNone, false);
  ASSERT_EQ(tb.Width(), 16);
  ASSERT_EQ(tb.Height(), 16);
  // The row address is fetched again because the bitmap was resized. The expected bytes are 6 * 8
  // = 48 and 10 * 8 = 80.
  const uint8_t* p = tb.ScanLine(5) + 3 * 3;  // source pixel (6, 10)
  EXPECT_EQ(p[0], 48);
  EXPECT_EQ(p[1], 80);
  EXPECT_EQ(p[2], 7);
}

}  // namespace
}  // namespace tessaly
