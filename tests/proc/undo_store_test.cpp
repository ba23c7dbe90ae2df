/*
 * Exercises the list that keeps undo objects together with their source, operation, caption and
 * index records. Entries are appended in order and addressed by position, and an index outside the
 * list reads defaults instead of failing. An object stays with its entry until it is taken out or
 * the entry is cleared.
 */
#include <gtest/gtest.h>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkstreams.h"
#include "proc/vkundostore.h"

using namespace tessaly;

namespace {

std::unique_ptr<TVkUndoObject> StreamObject() {
  return std::make_unique<TVkUndoObject>(std::make_unique<TMemoryStream>());
}

}  // namespace

TEST(UndoStore, AddKeepsOrderAndFreshInfoRecords) {
  TVkUndoStore store;
  store.Add(StreamObject(), vkuSelection, 7, -1);
  store.Add(std::make_unique<TVkUndoObject>(std::make_unique<TVkBitmap>(2, 2, vk24RGB)), vkuImage,
            48, 3);
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.UndoSources(0), vkuSelection);
  EXPECT_EQ(store.UndoOperations(0), 7);
  EXPECT_EQ(store.UndoSources(1), vkuImage);
  EXPECT_EQ(store.MViewIndexes(1), 3);
  // Add receives no layer index, so the entry holds -1 until SetLayerIndexes is called.
  EXPECT_EQ(store.LayerIndexes(1), -1);
  EXPECT_EQ(store.Captions(1), "");
  EXPECT_NE(store.UndoObjects(1)->Bitmap(), nullptr);
  EXPECT_EQ(store.UndoObjects(0)->Bitmap(), nullptr);
  EXPECT_NE(store.UndoObjects(0)->Stream(), nullptr);

  // Removing entry 0 moves the image entry from position 1 to 0 with its records.
  store.ClearAt(0);
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.UndoSources(0), vkuImage);
  store.ClearAll();
  EXPECT_EQ(store.Count(), 0);
}

TEST(UndoStore, OutOfRangeIndexesReadDefaultsAndIgnoreWrites) {
  TVkUndoStore store;
  store.Add(StreamObject(), vkuLayer, 5, -1);
  for (int idx : {-1, 1, 100}) {
    EXPECT_EQ(store.Captions(idx), "") << idx;
    EXPECT_EQ(store.UndoObjects(idx), nullptr) << idx;
    EXPECT_EQ(store.UndoSources(idx), vkuUnknown) << idx;
    EXPECT_EQ(store.UndoOperations(idx), 0) << idx;
    EXPECT_EQ(store.MViewIndexes(idx), -1) << idx;
    EXPECT_EQ(store.LayerIndexes(idx), -1) << idx;
    store.SetCaptions(idx, "x");
    store.SetLayerIndexes(idx, 9);
    store.ClearAt(idx);
  }
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Captions(0), "");
  EXPECT_EQ(store.LayerIndexes(0), -1);
}

// The view index wins when it is set: entry 0 has -1 and reports its layer index 4, while entry 1
// has both and reports 2, not 4.
TEST(UndoStore, GetInfoFallsBackToLayerIndexWhenNoViewIndex) {
  TVkUndoStore store;
  store.Add(StreamObject(), vkuImage, 82, -1);
  store.SetLayerIndexes(0, 4);
  store.SetCaptions(0, "Resample");
  store.Add(StreamObject(), vkuImage, 0, 2);
  store.SetLayerIndexes(1, 4);

  TVkUndoSource source;
  int op, index;
  std::string caption;
  store.GetInfo(0, source, op, caption, index);
  EXPECT_EQ(source, vkuImage);
  EXPECT_EQ(op, 82);
  EXPECT_EQ(caption, "Resample");
  EXPECT_EQ(index, 4);
  store.GetInfo(1, source, op, caption, index);
  EXPECT_EQ(index, 2);
  // An index past the end still overwrites the outputs, so the 2 and vkuImage of the previous call
  // do not linger.
  store.GetInfo(5, source, op, caption, index);
  EXPECT_EQ(source, vkuUnknown);
  EXPECT_EQ(index, -1);
}

TEST(UndoStore, TakeObjectHandsOwnershipOut) {
  TVkUndoStore store;
  store.Add(StreamObject(), vkuLayer, 0, -1);
  TVkUndoObject* raw = store.UndoObjects(0);
  auto taken = store.TakeObject(0);
  EXPECT_EQ(taken.get(), raw);
  EXPECT_EQ(store.UndoObjects(0), nullptr);
  // Taking the object leaves its entry in place with a null object, so the entry needs its own
  // removal.
  store.ClearAt(0, false);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.TakeObject(0), nullptr);
}
