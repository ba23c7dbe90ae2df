/*
 * Checks the undo and redo stores of the image processor: how entries are saved, limited,
 * captioned, applied and dropped, and where their snapshots are kept. The fixture paints the
 * bitmap with a single number per state, so a test can tell which snapshot came back by reading
 * one pixel. An entry holds the state before a change, and saving must therefore come before the
 * change. The processor's own indexes count from the newest entry, while those of UndoList count
 * from the oldest. The last tests cover temporary files and bitmaps that belong to the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"
#include "proc/varnokeproc.h"
#include "support/paint.h"
#include "tests/proc/pending_guard.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

using tessaly::testing::Paint;

// One channel of the corner pixel stands for the whole state, which works because the tests
// compare images filled by Paint.
uint8_t StateOf(TVkBitmap& bmp) {
  return bmp.Pixels(0, 0).b;
}

// A component working on a 4 x 3 bitmap of its own.
struct ProcFixture : ::testing::Test {
  void SetUp() override {
    proc.VkBitmap()->Allocate(4, 3, vk24RGB, 0, 255);
    // State 10 is the starting point, so the first Step of a test stores 10.
    Paint(*proc.VkBitmap(), 10);
  }
  TVkBitmap& Bmp() { return *proc.VkBitmap(); }
  // Saves the present state, then moves the bitmap on to state v.
  void Step(uint8_t v, const std::string& caption = "") {
    // The caption belongs to the state being left: after Step(20, "a") the entry "a" holds the
    // earlier state and the bitmap shows 20.
    proc.SaveUndo(caption, vkuImage, true, 0, nullptr);
    Paint(Bmp(), v);
  }
  TVarnokeProc proc;
};

using UndoLimit = ProcFixture;
using UndoApply = ProcFixture;
using UndoRedo = ProcFixture;

}  // namespace

TEST_F(UndoLimit, DefaultOfOneReplacesTheEntryOnEverySave) {
  EXPECT_EQ(proc.UndoLimit(), 1);
  EXPECT_FALSE(proc.AutoUndo());  // no owner
  Step(20, "first");
  Step(30, "second");
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "second");
  proc.Undo(false);
  // The first entry, holding 10, was replaced; the remaining one was saved just before the move to
  // 30 and so holds 20.
  EXPECT_EQ(StateOf(Bmp()), 20);
}

TEST_F(UndoLimit, NinetyNineKeepsTheNewestWhenTheHundredthArrives) {
  proc.SetUndoLimit(99);
  for (int i = 1; i <= 100; ++i) Step(static_cast<uint8_t>(i), "step " + std::to_string(i));
  // The hundredth save pushes out "step 1". The oldest survivor is therefore "step 2", at index 98
  // counted from the newest and at index 0 in UndoList.
  ASSERT_EQ(proc.UndoCount(), 99);
  EXPECT_EQ(proc.UndoCaptions(0), "step 100");
  EXPECT_EQ(proc.UndoCaptions(98), "step 2");
  EXPECT_EQ(proc.UndoList().Captions(0), "step 2");
}

TEST_F(UndoLimit, LoweringTheLimitTakesEffectAtTheNextSave) {
  proc.SetUndoLimit(5);
  for (int i = 1; i <= 5; ++i) Step(static_cast<uint8_t>(i));
  proc.SetUndoLimit(2);
  // Setting a lower limit removes nothing by itself. The next save trims the store from 5 to 2 in
  // one go, its own entry included.
  EXPECT_EQ(proc.UndoCount(), 5);
  Step(50);
  EXPECT_EQ(proc.UndoCount(), 2);
}

TEST_F(UndoLimit, ZeroOrNegativeSavesNothing) {
  for (int limit : {0, -3}) {
    proc.SetUndoLimit(limit);
    int events = 0;
    proc.OnSaveUndo = [&](void*, TVkUndoSource) { ++events; };
    EXPECT_FALSE(proc.SaveUndo());
    EXPECT_EQ(proc.UndoCount(), 0) << limit;
    // The save event is raised even though the limit prevents an entry, so a handler can't take
    // the event as proof that something was stored.
    EXPECT_EQ(events, 1) << limit;
  }
}

// One short side is enough to prevent the save: 1 x 5 and 5 x 1 are both refused, and 2 x 2 is the
// smallest size that gets an entry.
TEST(UndoSize, BitmapsNarrowerOrLowerThanTwoPixelsAreNotSaved) {
  struct Case {
    int w, h;
    int entries;
  } cases[] = {{1, 1, 0}, {1, 5, 0}, {5, 1, 0}, {2, 2, 1}};
  for (const Case& c : cases) {
    TVarnokeProc proc;
    proc.VkBitmap()->Allocate(c.w, c.h, vk24RGB, 0, 255);
    proc.SaveUndo();
    EXPECT_EQ(proc.UndoCount(), c.entries) << c.w << " x " << c.h;
  }
}

TEST_F(UndoApply, UndoWithoutAutoRedoKeepsTheEntrySoItAppliesTwice) {
  proc.SetUndoLimit(10);
  Step(20);
  Step(30);
  proc.Undo(false);
  EXPECT_EQ(StateOf(Bmp()), 20);
  // Overwrites the restored state, so that getting 20 again proves the second undo applied the
  // same entry once more.
  Paint(Bmp(), 99);
  proc.Undo(false);
  EXPECT_EQ(StateOf(Bmp()), 20);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.RedoCount(), 0);
  // The editor's Undo command: apply, then drop the applied entry.
  proc.ClearUndo();
  proc.Undo(false);
  EXPECT_EQ(StateOf(Bmp()), 10);
}

TEST_F(UndoApply, RestoresSizeFormatAndAlphaOfTheSnapshot) {
  // Setting one pixel gives the bitmap an alpha channel in which the others stay at 255; the
  // snapshot has to bring back both values.
  Bmp().SetAlpha(1, 1, 40);
  proc.SaveUndo();
  Bmp().Allocate(7, 7, vk8g, 0, 255);
  proc.Undo(false);
  EXPECT_EQ(Bmp().Width(), 4);
  EXPECT_EQ(Bmp().Height(), 3);
  EXPECT_EQ(Bmp().PixelFormat(), vk24RGB);
  ASSERT_TRUE(Bmp().HasAlphaChannel());
  EXPECT_EQ(Bmp().Alpha(1, 1), 40);
  EXPECT_EQ(Bmp().Alpha(0, 0), 255);
}

TEST_F(UndoApply, UndoAtPicksTheEntryCountedFromTheNewest) {
  proc.SetUndoLimit(10);
  Step(20);
  Step(30);
  Step(40);
  // From the newest, the entries hold 30, 20 and 10, so index 2 gives 10. Without automatic redo
  // nothing is removed, which is why index 0 still finds 30 afterwards.
  proc.UndoAt(2, false);
  EXPECT_EQ(StateOf(Bmp()), 10);
  proc.UndoAt(0, false);
  EXPECT_EQ(StateOf(Bmp()), 30);
  proc.UndoAt(3, false);  // beyond the store: nothing
  proc.UndoAt(-1, false);
  EXPECT_EQ(StateOf(Bmp()), 30);
}

TEST_F(UndoApply, ClearingOnAnEmptyStoreDoesNothing) {
  proc.ClearUndo();
  proc.ClearUndoAt(3);
  proc.Undo(false);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(StateOf(Bmp()), 10);
}

TEST_F(UndoApply, ClearUndoAtAndCaptionsCountFromTheNewest) {
  proc.SetUndoLimit(10);
  Step(20, "a");
  Step(30, "b");
  Step(40, "c");
  // In a store of three, index 1 is the middle entry whichever end is counted from, so both
  // numberings find "B" here.
  proc.SetUndoCaptions(1, "B");
  EXPECT_EQ(proc.UndoList().Captions(1), "B");
  proc.ClearUndoAt(1);
  ASSERT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "c");
  EXPECT_EQ(proc.UndoCaptions(1), "a");
  EXPECT_EQ(proc.UndoCaptions(2), "");
  proc.ClearAllUndo();
  EXPECT_FALSE(proc.CanUndo());
}

TEST_F(UndoApply, HandledUndoEventSkipsTheRestore) {
  Step(20);
  bool sawUndo = false;
  // The handler receives the entry about to be applied. Setting handled tells the processor that
  // the restore has been dealt with, so the bitmap keeps state 20.
  proc.OnUndoRedo = [&](void* sender, bool isUndo, bool& handled, int, TVkUndoObject* obj,
                        TVkUndoSource source) {
    EXPECT_EQ(sender, &proc);
    EXPECT_EQ(source, vkuImage);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(StateOf(*obj->Bitmap()), 10);
    sawUndo = isUndo;
    handled = true;
  };
  proc.Undo(false);
  EXPECT_TRUE(sawUndo);
  EXPECT_EQ(StateOf(Bmp()), 20);
}

TEST_F(UndoApply, SaveEventsAndOperationCodes) {
  std::vector<TVkUndoSource> events;
  proc.OnSaveUndo = [&](void*, TVkUndoSource s) { events.push_back(s); };
  proc.SaveUndo("Flip", vkuImage, true, 48, nullptr);
  EXPECT_EQ(proc.UndoList().UndoOperations(0), 48);
  EXPECT_EQ(proc.UndoList().LayerIndexes(0), -1);  // no view
  EXPECT_EQ(proc.UndoList().MViewIndexes(0), -1);
  // Sources that need a view save nothing without one, and raise nothing.
  for (TVkUndoSource s : {vkuSelection, vkuLayer, vkuFullLayer, vkuObjectsAndLayers, vkuObject})
    EXPECT_FALSE(proc.SaveUndo(s, true));
  EXPECT_EQ(proc.UndoCount(), 1);
  // One event comes from the "Flip" save and one from each of the five refused saves, 1 + 5 = 6;
  // the return value, not the event, tells whether an entry was stored.
  EXPECT_EQ(events.size(), 6u);
}

TEST_F(UndoApply, GivenUndoBitmapIsStoredInsteadOfThePresentState) {
  TVkBitmap other(3, 3, vk24RGB, 0, 255);
  Paint(other, 77);
  proc.SaveUndo("", vkuImage, true, 0, &other);
  // The present bitmap is 4 x 3 in state 10, so width 3 and state 77 can only come from the bitmap
  // passed in.
  proc.Undo(false);
  EXPECT_EQ(Bmp().Width(), 3);
  EXPECT_EQ(StateOf(Bmp()), 77);
}

TEST_F(UndoApply, ChangingTheUndoLocationDropsTheNewestEntry) {
  proc.SetUndoLimit(10);
  Step(20);
  Step(30);
  proc.SetUndoLocation(vkFile);  // unchanged: nothing
  EXPECT_EQ(proc.UndoCount(), 2);
  // The store holds 10 and 20 here, and the change drops 20. The next Step saves the present state
  // 30 in memory, as index 1 of UndoList, and the undo below returns to it.
  proc.SetUndoLocation(vkMemory);
  EXPECT_EQ(proc.UndoCount(), 1);
  Step(40);
  EXPECT_EQ(proc.UndoList().UndoObjects(1)->Bitmap()->Location(), vkMemory);
  proc.Undo(false);
  EXPECT_EQ(StateOf(Bmp()), 30);
}

TEST_F(UndoRedo, AutoUndoRedoMovesStatesBetweenTheStores) {
  proc.SetUndoLimit(10);
  Step(20, "a");
  Step(30, "b");
  // With automatic redo the present state 30 goes to the redo store under the caption "b", and the
  // applied entry leaves the undo store. Redo does the reverse, so the caption travels with the
  // step.
  proc.Undo(true);
  EXPECT_EQ(StateOf(Bmp()), 20);
  EXPECT_EQ(proc.UndoCount(), 1);
  ASSERT_EQ(proc.RedoCount(), 1);
  EXPECT_EQ(proc.RedoCaptions(0), "b");
  proc.Redo(true);
  EXPECT_EQ(StateOf(Bmp()), 30);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "b");
  EXPECT_EQ(proc.RedoCount(), 0);
}

TEST_F(UndoRedo, UndoAtSeveralStepsCarriesEachIntermediateState) {
  proc.SetUndoLimit(10);
  Step(20, "a");
  Step(30, "b");
  Step(40, "c");
  // The steps run 10 to 20 "a", 20 to 30 "b" and 30 to 40 "c". Going back three entries moves each
  // step to the redo store, with "a" newest, so repeated redo passes through 20, 30 and 40 rather
  // than jumping to the end.
  proc.UndoAt(2, true);  // back to the state before "a"
  EXPECT_EQ(StateOf(Bmp()), 10);
  EXPECT_EQ(proc.UndoCount(), 0);
  ASSERT_EQ(proc.RedoCount(), 3);
  EXPECT_EQ(proc.RedoCaptions(0), "a");
  EXPECT_EQ(proc.RedoCaptions(2), "c");
  std::vector<int> states;
  while (proc.CanRedo()) {
    proc.Redo(true);
    states.push_back(StateOf(Bmp()));
  }
  EXPECT_EQ(states, (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(proc.UndoCount(), 3);
}

TEST_F(UndoRedo, NewSaveClearsRedoUnlessCaptionedOrAskedNotTo) {
  proc.SetUndoLimit(10);
  Step(20);
  Step(30);
  proc.Undo(true);
  ASSERT_EQ(proc.RedoCount(), 1);
  // A captioned save leaves the redo store alone, as does passing false below; only the last save,
  // with true, empties it.
  proc.SaveUndoCaptioned("kept", vkuImage);
  EXPECT_EQ(proc.RedoCount(), 1);
  proc.SaveUndo(vkuImage, false);
  EXPECT_EQ(proc.RedoCount(), 1);
  proc.SaveUndo(vkuImage, true);
  EXPECT_EQ(proc.RedoCount(), 0);
}

TEST(UndoFiles, SnapshotsLiveInTemporaryFilesThatLeaveTheFolderAtOnce) {
  // The process id keeps test runs at the same time from counting each other's files.
  const fs::path dir = fs::temp_directory_path() / ("tessaly-undo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary path is a global setting shared with other tests, so it is put back at the end.
  const std::string keep = VkGlobalSettings().TempPath();
  VkGlobalSettings().SetTempPath(dir.string() + "/");
  auto files = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
  {
    TVarnokeProc proc;
    proc.SetUndoLimit(5);
    proc.VkBitmap()->Allocate(8, 8, vk24RGB, 0, 128);  // with an alpha channel
    for (int i = 0; i < 3; ++i) proc.SaveUndo();
    const std::string name = proc.UndoList().UndoObjects(0)->Bitmap()->TempFileName();
    // The snapshot reports a name inside the folder although the folder lists no files, which
    // shows that it really went through this path.
    EXPECT_EQ(name.rfind(dir.string(), 0), 0u) << name;
    EXPECT_EQ(files(), 0) << "spill files must not be visible, so none outlives the process";
    proc.Undo(false);
    EXPECT_EQ(proc.VkBitmap()->Alpha(3, 3), 128);
    EXPECT_EQ(proc.VkBitmap()->Location(), vkMemory);  // the restored bitmap stays in memory
  }
  EXPECT_EQ(files(), 0);
  VkGlobalSettings().SetTempPath(keep);
  fs::remove_all(dir);
}

TEST(ProcAttachment, FrameworkBitmapIsWrappedAndMarkedModifiedAfterAnUndo) {
  TBitmap tb(5, 4, pfDevice);
  TVarnokeProc proc;
  // The skip returns from the function it appears in, so the macro has to stand in the test body
  // itself and not in a helper.
  SKIP_WHILE_NOT_BUILT(proc.SetAttachedBitmap(&tb));
  EXPECT_EQ(tb.PixelFormat(), pf24bit);
  EXPECT_EQ(proc.AttachedBitmap(), &tb);
  ASSERT_EQ(proc.VkBitmap()->Width(), 5);
  proc.VkBitmap()->SetPixels(0, 0, TRGB{1, 2, 3});
  proc.SaveUndo();
  proc.VkBitmap()->SetPixels(0, 0, TRGB{9, 9, 9});
  // Cleared after the pixel edits, so the flag seen below must come from the undo.
  tb.SetModified(false);
  proc.Undo(false);
  EXPECT_TRUE(tb.Modified());
  EXPECT_EQ(proc.VkBitmap()->Pixels(0, 0), (TRGB{1, 2, 3}));
  // The pixels are shared with the framework bitmap.
  EXPECT_EQ(tb.ScanLine(0)[0], 1);
}

TEST(ProcAttachment, CallerBitmapIsUsedAndNotFreed) {
  // Declared outside the inner block so that it outlives the processor; the checks after the block
  // would read freed memory if the processor's destructor deleted it.
  TVkBitmap mine(3, 3, vk24RGB, 0, 255);
  {
    TVarnokeProc proc;
    proc.SetVkBitmap(&mine);
    EXPECT_EQ(proc.VkBitmap(), &mine);
    proc.SaveUndo();
    mine.SetPixels(0, 0, TRGB{5, 5, 5});
    proc.Undo(false);
  }
  EXPECT_EQ(mine.Pixels(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(mine.Width(), 3);
}

TEST(UndoLocations, FormatsAFrameworkBitmapCannotHoldAreKeptInMemory) {
  TVarnokeProc proc;
  proc.SetUndoLocation(vkTBitmap);
  proc.VkBitmap()->Allocate(3, 3, vk48RGB, 0, 255);
  // Each value is too large for eight bits, so the exact comparison after the undo shows that no
  // precision was lost.
  proc.VkBitmap()->SetPixels_vk48RGB(1, 1, TRGB48{1000, 2000, 3000});
  ASSERT_TRUE(proc.SaveUndo());
  TVkBitmap* copy = proc.UndoList().UndoObjects(0)->Bitmap();
  EXPECT_EQ(copy->Location(), vkMemory);
  // Allocating again wipes the pixel, so the values can only return from the stored copy.
  proc.VkBitmap()->Allocate(3, 3, vk48RGB, 0, 255);
  proc.Undo(false);
  EXPECT_EQ(proc.VkBitmap()->Pixels_vk48RGB(1, 1), (TRGB48{1000, 2000, 3000}));
}
