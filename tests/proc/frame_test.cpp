/*
 * Checks the frame that surrounds an image operation, and the helpers that find a masked region
 * and copy it back. BeginImageProcessing settles the rectangle, the mask and the bitmap to work
 * on, saves an undo entry where that applies and converts the format; EndImageProcessing then
 * reports completion and marks the bitmap modified. A successful begin is what hands out the
 * bitmap and mask that the end call takes. The region tests call their helpers directly, without a
 * processor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bitmap/vkmask.h"
#include "bitmap/vkxBitmaps.h"
#include "proc/varnokeproc.h"
#include "proc/vkroi.h"

using namespace tessaly;

namespace {

// Holds the arguments that BeginImageProcessing takes by reference and fills in. Corners of -1
// together with no selection yield the whole bitmap.
struct Frame {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  TVkMask* mask = nullptr;
  TVkBitmap* bmp = nullptr;
};

bool Begin(TVarnokeProc& proc, Frame& f, TVkPixelFormats allowed = {}, int op = 47,
           const std::string& caption = "Fill") {
  return proc.BeginImageProcessing(allowed, f.x1, f.y1, f.x2, f.y2, true, op, f.mask, f.bmp,
                                   caption);
}

}  // namespace

TEST(ProcessingFrame, WholeBitmapByDefaultThenProgressFinishAndModified) {
  TVarnokeProc proc;
  proc.VkBitmap()->Allocate(8, 6, vk24RGB, 0, 255);
  // Cleared first, so that the check at the end passes only if the frame itself sets the flag.
  proc.VkBitmap()->SetModified(false);
  std::vector<int> progress;
  int finished = 0;
  proc.OnProgress = [&](void* s, int p) {
    EXPECT_EQ(s, &proc);
    progress.push_back(p);
  };
  proc.OnFinishWork = [&](void*) {
    ++finished;
    // The finish event arrives while the task is still marked as processing; the reset to
    // kProcTaskNone comes after it.
    EXPECT_EQ(proc.ProgressTask(), kProcTaskProcessing);
  };
  Frame f;
  ASSERT_TRUE(Begin(proc, f));
  EXPECT_EQ(f.x1, 0);
  EXPECT_EQ(f.y1, 0);
  EXPECT_EQ(f.x2, 8);
  EXPECT_EQ(f.y2, 6);
  EXPECT_EQ(f.mask, nullptr);
  EXPECT_EQ(f.bmp, proc.VkBitmap());
  EXPECT_EQ(proc.ProgressTask(), kProcTaskProcessing);
  EXPECT_EQ(proc.UndoCount(), 0);  // no owner: AutoUndo is off
  proc.EndImageProcessing(f.bmp, f.mask);
  EXPECT_EQ(progress, std::vector<int>{100});
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(proc.ProgressTask(), kProcTaskNone);
  EXPECT_TRUE(proc.VkBitmap()->Modified());
}

TEST(ProcessingFrame, OwnSelectedRectangleIsClampedToTheBitmap) {
  TVarnokeProc proc;
  proc.VkBitmap()->Allocate(8, 6, vk24RGB, 0, 255);
  // Sorting the corners gives 2 to 100 across and 1 to 100 down. The far ends are then cut to the
  // exclusive limits 8 and 6.
  proc.SelectRect(100, 1, 2, 100);  // corners in any order, inclusive
  Frame f;
  ASSERT_TRUE(Begin(proc, f));
  EXPECT_EQ(f.x1, 2);
  EXPECT_EQ(f.y1, 1);
  EXPECT_EQ(f.x2, 8);
  EXPECT_EQ(f.y2, 6);
  EXPECT_EQ(f.bmp, proc.VkBitmap());  // a rectangle alone is not extracted
  proc.EndImageProcessing(f.bmp, f.mask);
  proc.DeSelect();
  // The frame still carries the corners of the first run, 2 and 8 across, yet with the selection
  // gone the whole bitmap must come back.
  ASSERT_TRUE(Begin(proc, f));
  EXPECT_EQ(f.x1, 0);
  EXPECT_EQ(f.x2, 8);
}

TEST(ProcessingFrame, AutomaticUndoPrecedesTheFormatCheck) {
  struct Case {
    bool autoConvert;
    int op;
    bool begins;
    TVkPixelFormat after;
    int entries;
  } cases[] = {
      {false, 47, false, vk8g, 1},   // refused, but the entry was saved first
      {true, 47, true, vk24RGB, 1},  // converted to the allowed format
      {true, -1, true, vk24RGB, 0},  // operation code -1 saves nothing
  };
  for (const Case& c : cases) {
    // The address of any object serves as the owner, which switches AutoUndo on.
    int owner = 0;
    TVarnokeProc proc(&owner);
    proc.VkBitmap()->Allocate(4, 4, vk8g, 90, 255);
    proc.SetAutoConvertFormat(c.autoConvert);
    Frame f;
    EXPECT_EQ(Begin(proc, f, {vk24RGB}, c.op), c.begins) << c.op;
    EXPECT_EQ(proc.VkBitmap()->PixelFormat(), c.after) << c.op;
    ASSERT_EQ(proc.UndoCount(), c.entries) << c.op;
    if (c.entries) {
      EXPECT_EQ(proc.UndoCaptions(0), "Fill");
      EXPECT_EQ(proc.UndoList().UndoOperations(0), 47);
      // In both saving cases the entry holds the bitmap from before the conversion, so undo
      // returns to vk8g.
      proc.Undo(false);
      EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk8g);
    }
  }
}

TEST(RegionOfInterest, MaskBoundingBoxIsRightAndBottomExclusive) {
  TVkMask mask;
  ASSERT_TRUE(mask.Allocate(10, 8, 8));
  int x1, y1, x2, y2;
  // An empty mask has no box, so the result is false and the corners must not be used.
  EXPECT_FALSE(MaskBoundingBox(mask, x1, y1, x2, y2));
  mask.SetPixel(3, 2, 255);
  // A value of 1 counts as selected just as 255 does. With 6 and 5 as the last selected column and
  // row, the exclusive corner is 7, 6.
  mask.SetPixel(6, 5, 1);
  ASSERT_TRUE(MaskBoundingBox(mask, x1, y1, x2, y2));
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(y1, 2);
  EXPECT_EQ(x2, 7);
  EXPECT_EQ(y2, 6);
}

TEST(RegionOfInterest, CopyBackTouchesOnlySelectedPixelsAndCarriesAlpha) {
  for (TVkPixelFormat pf : {vk24RGB, vk8g, vk1g}) {
    TVkBitmap dest(6, 6, pf, 0, 255);
    TVkBitmap region(3, 3, pf, pf == vk24RGB ? 0xFFFFFF : 255, 50);  // white, alpha 50
    TVkMask mask;
    ASSERT_TRUE(mask.Allocate(6, 6, 1));
    for (int i = 0; i < 6; ++i) mask.SetPixel(i, i, 255);  // the diagonal
    // The region's origin lands on 1, 1, so it covers columns and rows 1 to 3. Mask pixels on the
    // diagonal at 0, 4 and 5 lie outside it and must leave the destination as it was.
    CopyThroughMask(region, dest, mask, 1, 1);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x <= 3 && x == y;
        EXPECT_EQ(dest.Pixels(x, y).r, inside ? 255 : 0) << int(pf) << " " << x << "," << y;
        EXPECT_EQ(dest.Alpha(x, y), inside ? 50 : 255) << int(pf) << " " << x << "," << y;
      }
    EXPECT_FALSE(dest.AlphaChannel()->Full());
  }
}

TEST(RegionOfInterest, OpaqueRegionLeavesTheAlphaChannelAlone) {
  TVkBitmap dest(4, 4, vk24RGB, 0, 255);
  TVkBitmap region(2, 2, vk24RGB, 0xFFFFFF, 255);
  TVkMask mask;
  ASSERT_TRUE(mask.Allocate(4, 4, 8));
  mask.SetPixel(0, 0, 255);
  CopyThroughMask(region, dest, mask, 0, 0);
  EXPECT_EQ(dest.Pixels(0, 0).r, 255);
  // Copying an opaque region must not create an alpha channel that the destination didn't have.
  EXPECT_FALSE(dest.HasAlphaChannel());
}
