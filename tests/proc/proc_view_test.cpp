/*
 * Checks how a processing component works on a view's layer stack: it follows the current layer,
 * and its undo entries remember the layer they came from. The fixture paints the layers in
 * distinct reds, so reading one pixel after an undo or redo shows whose picture arrived. Entries
 * are also replayed after layers were removed, reordered or rebuilt. Saves that cannot work must
 * throw and leave the undo list empty.
 */
#include <gtest/gtest.h>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkguid.h"
#include "platform/vkstreams.h"
#include "proc/varnokeproc.h"
#include "proc/vkprocviewlink.h"
#include "support/paint.h"
#include "tests/proc/pending_guard.h"

using namespace tessaly;

namespace {

using tessaly::testing::Paint;

// A view with a 6 x 6 background and three image layers on top, the top one current, and a
// processing component attached to it.
struct ViewFixture : ::testing::Test {
  void SetUp() override {
    view.VkBitmap()->Allocate(6, 6, vk24RGB, 0, 255);
    for (int i = 0; i < 3; ++i) view.LayersAdd(vklkImage, 0, 0, 4, 4);
    // Layer i gets the value 10 * i, so the background reads 0 and the layers above it 10, 20 and
    // 30.
    for (int i = 0; i < view.LayersCount(); ++i) Paint(*view.Layer(i)->Bitmap(), uint8_t(10 * i));
    proc.SetAttachedVarnoke(&view);
    proc.SetUndoLimit(10);
  }
  TVkBitmap& LayerBmp(int i) { return *view.Layer(i)->Bitmap(); }
  // Declared before proc, so it is destroyed after it and the component does not outlive the view
  // it is attached to.
  TVarnokeView view;
  TVarnokeProc proc;
};

using ProcView = ViewFixture;

}  // namespace

TEST_F(ProcView, FollowsTheCurrentLayerAndRecordsItWithEachEntry) {
  ASSERT_EQ(view.LayersCurrent(), 3);
  EXPECT_EQ(proc.VkBitmap(), &LayerBmp(3));
  view.SetLayersCurrent(1);
  EXPECT_EQ(proc.VkBitmap(), &LayerBmp(1));
  proc.SaveUndo();
  EXPECT_EQ(proc.UndoList().LayerIndexes(0), 1);
  // The entry goes back into its own layer even when another layer is current.
  Paint(LayerBmp(1), 99);
  view.SetLayersCurrent(2);
  proc.Undo(false);
  EXPECT_EQ(LayerBmp(1).Pixels(0, 0).r, 10);
  EXPECT_EQ(LayerBmp(2).Pixels(0, 0).r, 20);
}

// The saved picture has red 30. With layers 3 and 2 gone the highest index left is 1, so layer 1
// changes from 10 to 30 and layer 0 keeps its 0.
TEST_F(ProcView, UndoIntoARemovedLayerLandsInTheTopmostExistingLayer) {
  proc.SaveUndo();  // layer 3
  Paint(LayerBmp(3), 77);
  view.LayersRemove(3, false);
  view.LayersRemove(2, false);
  ASSERT_EQ(view.LayersCount(), 2);
  proc.Undo(false);
  EXPECT_EQ(LayerBmp(1).Pixels(0, 0).r, 30);
  EXPECT_EQ(LayerBmp(0).Pixels(0, 0).r, 0);
}

TEST_F(ProcView, AutoRedoOfAnotherLayersEntrySnapshotsThatLayer) {
  view.SetLayersCurrent(1);
  proc.SaveUndo();
  Paint(LayerBmp(1), 55);
  view.SetLayersCurrent(3);
  // Undo with auto redo must copy the picture it is about to overwrite, the 55 in layer 1,
  // although layer 3 is current. A copy of the current layer would make the redo write 30.
  proc.Undo(true);
  EXPECT_EQ(LayerBmp(1).Pixels(0, 0).r, 10);
  proc.Redo(true);
  EXPECT_EQ(LayerBmp(1).Pixels(0, 0).r, 55);  // not layer 3's picture
  EXPECT_EQ(LayerBmp(3).Pixels(0, 0).r, 30);
}

TEST_F(ProcView, LayerPropertiesComeBackByIdentifierAndMissingLayersAreSkipped) {
  view.Layer(1)->SetPosX(5);
  view.Layer(2)->SetPosX(6);
  SKIP_WHILE_NOT_BUILT(proc.SaveUndo(vkuLayer, true));
  view.Layer(1)->SetPosX(50);
  view.Layer(2)->SetPosX(60);
  // The stack goes from 0, 1, 2, 3 to 0, 2, 3, 1 in old numbers. Matching records by index would
  // give index 1 the old position 5; matching by identifier gives it 6.
  view.LayersArrange(1, 3, false);                   // order changes, identities stay
  view.LayersRemove(view.LayersCount() - 1, false);  // the former layer 1 goes
  proc.Undo(false);
  ASSERT_EQ(view.LayersCount(), 3);
  EXPECT_EQ(view.Layer(1)->PosX(), 6);  // the former layer 2, now at index 1
}

TEST_F(ProcView, MissingBitmapRaisesTheEngineError) {
  view.SetLayersCurrent(0);
  view.VkBitmap()->FreeImage();
  ASSERT_FALSE(view.VkBitmapValid());
  try {
    proc.SaveUndo();
    // FAIL returns from the test, so the count below is read only after the expected throw.
    FAIL() << "no exception";
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Active layer does not contain bitmap");
  }
  EXPECT_EQ(proc.UndoCount(), 0);
}

TEST_F(ProcView, TheViewsOwnComponentServesLayerUndoAndDropsEntriesOfRemovedLayers) {
  TVarnokeProc own(&view);
  own.SetAttachedVarnoke(&view);
  ASSERT_TRUE(view.LayerUndoHooks.AutoUndo);
  EXPECT_TRUE(view.LayerUndoHooks.AutoUndo());
  own.SetUndoLimit(10);
  view.SetLayersCurrent(2);
  own.SaveUndo();
  view.SetLayersCurrent(1);
  own.SaveUndo();
  // Two entries exist, for layers 2 and 1 in that order; only the first may go, and the other
  // moves down to entry 0.
  view.LayerUndoHooks.DropLayerUndo(2);
  ASSERT_EQ(own.UndoCount(), 1);
  EXPECT_EQ(own.UndoList().LayerIndexes(0), 1);
  own.SetAttachedVarnoke(nullptr);
  EXPECT_FALSE(view.LayerUndoHooks.AutoUndo);
}

TEST_F(ProcView, WholeStackUndoRestoresRemovedLayers) {
  proc.SetUndoLocation(vkFile);
  SKIP_WHILE_NOT_BUILT(proc.SaveUndo("Remove Layer", vkuObjectsAndLayers, true, 0, nullptr));
  const TGUID removed = view.Layer(2)->Guid();
  view.LayersRemove(2, false);
  view.LayersRemove(1, false);
  ASSERT_EQ(view.LayersCount(), 2);
  proc.Undo(false);
  ASSERT_EQ(view.LayersCount(), 4);
  EXPECT_TRUE(view.Layer(2)->Guid() == removed);
  EXPECT_EQ(view.Layer(2)->Bitmap()->Pixels(0, 0).r, 20);
  // The component follows the rebuilt stack's current layer.
  EXPECT_EQ(proc.VkBitmap(), view.VkBitmap());
}

TEST(ProcViewLifetime, ComponentForgetsADestroyedView) {
  TVarnokeProc proc;
  {
    TVarnokeView view;
    view.VkBitmap()->Allocate(4, 4, vk24RGB, 0, 255);
    proc.SetAttachedVarnoke(&view);
    EXPECT_EQ(proc.AttachedVarnoke(), &view);
  }
  // The view's destruction clears the attachment, and the component then has a bitmap it can
  // allocate and save without a view.
  EXPECT_EQ(proc.AttachedVarnoke(), nullptr);
  ASSERT_NE(proc.VkBitmap(), nullptr);
  proc.VkBitmap()->Allocate(3, 3, vk24RGB, 0, 255);
  EXPECT_TRUE(proc.SaveUndo());
}

TEST_F(ProcView, OperationsActOnTheCurrentLayerAndTellTheView) {
  int imageChanges = 0;
  view.OnImageChange = [&](TVarnokeView*) { ++imageChanges; };
  view.SetLayersCurrent(2);
  proc.ConvertToPalette(2, nullptr, vkThreshold);
  EXPECT_EQ(LayerBmp(2).PixelFormat(), vk1g);
  EXPECT_EQ(LayerBmp(1).PixelFormat(), vk24RGB);
  EXPECT_EQ(LayerBmp(3).PixelFormat(), vk24RGB);
  EXPECT_GE(imageChanges, 1);
}

TEST_F(ProcView, SelectionUndoFailsLoudlyBecauseTheViewKeepsNoSelection) {
  EXPECT_THROW(proc.SaveUndo(vkuSelection, true), EVkException);
  EXPECT_EQ(proc.UndoCount(), 0);
}

TEST_F(ProcView, LayerRecordWalkSkipsUnknownLayersAndStopsAtABrokenSize) {
  // Records of layers the view does not hold are stepped over; a size that is too small (which
  // would never advance) or runs past the end stops the walk.
  struct Case {
    // A record's size counts its own 28-byte head, 12 bytes of integers and 16 of identifier. 0,
    // 27 and -5 are below that, and 1000 exceeds the 40 bytes left.
    int32_t secondSize;
  } cases[] = {{0}, {27}, {1000}, {-5}};
  for (const Case& c : cases) {
    TMemoryStream s;
    auto record = [&](int32_t size, uint8_t guidByte, int payload) {
      const int32_t head[3] = {size, 13600, 0};
      s.WriteBuffer(head, sizeof head);
      TGUID g;
      g.D4[0] = guidByte;
      s.WriteBuffer(&g, sizeof g);
      std::vector<uint8_t> filler(static_cast<size_t>(payload), 0xAB);
      s.WriteBuffer(filler.data(), payload);
    };
    record(28 + 12, 0xEE, 12);
    record(c.secondSize, 0xEF, 12);
    s.SetPosition(0);
    procview::LoadLayerRecords(view, s);
    // 40 is the end of the first record, 28 + 12, so the stream must stand where the refused
    // record starts.
    EXPECT_EQ(s.Position(), 40) << c.secondSize;
  }
}
