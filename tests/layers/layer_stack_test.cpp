// The view's layer stack: insertion, removal, clearing, reordering, the current layer, the
// selection, the bounding rectangle, notifications and the undo hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"

using namespace tessaly;

namespace {

// Fixture that records what the view reports. Its handlers append to logs and counters, and tests
// reset those after their own setup so that they see just the events of the step under test.
struct Stack : ::testing::Test {
  TVarnokeView view;
  // Layer index and event, in the order raised. The two logs are kept apart because
  // OnLayerNotifyEx receives events that OnLayerNotify does not.
  std::vector<std::pair<int, TVkLayerEvent>> notified, notifiedEx;
  int imageChanges = 0;
  int bitmapChanges = 0;
  // Stays empty until EnableUndo installs the hook that fills it.
  std::vector<std::string> undoCaptions;

  void SetUp() override {
    // Sized before the handlers are installed, so this allocation does not show up in the
    // counters.
    ASSERT_TRUE(view.VkBitmap()->Allocate(16, 16, vk24RGB, clWhite, 255));
    view.OnLayerNotify = [this](TVarnokeView*, int i, TVkLayerEvent e) {
      notified.push_back({i, e});
    };
    view.OnLayerNotifyEx = [this](TVarnokeView*, int i, TVkLayerEvent e) {
      notifiedEx.push_back({i, e});
    };
    view.OnImageChange = [this](TVarnokeView*) { ++imageChanges; };
    // Unlike the single handlers above, listeners are added to a list; the id returned by this
    // call can be dropped because the listener stays for the life of the view.
    view.AddBitmapChangeListener([this] { ++bitmapChanges; });
  }
  // Adds n image layers of 4 x 4 at 0, 0, named "L1".."Ln" by their index at creation.
  void AddImages(int n) {
    // Index 0 is the unnamed background, so the first image added to a fresh stack is "L1". The
    // names stay with the layers when they move, which is what lets Order show a rearrangement.
    for (int i = 0; i < n; ++i) {
      const int idx = view.LayersAdd(vklkImage, 0, 0, 4, 4);
      view.Layer(idx)->SetName("L" + std::to_string(idx));
    }
  }
  // Lists the names from the bottom layer upwards. The background has an empty name, so a fresh
  // stack of two images reads ",L1,L2", and an empty entry elsewhere shows where the background
  // went.
  std::string Order() const {
    std::string s;
    for (int i = 0; i < view.LayersCount(); ++i) s += (i ? "," : "") + view.Layer(i)->Name();
    return s;
  }
  // Records the caption instead of saving a state. The hooks alone are not enough for changes made
  // by code: loAutoUndoChangesByCode must be set as well.
  void EnableUndo() {
    view.LayerUndoHooks.AutoUndo = [] { return true; };
    view.LayerUndoHooks.SaveLayersUndo = [this](const std::string& c) {
      undoCaptions.push_back(c);
    };
  }
  // Looks for the event regardless of which layer raised it or how often.
  bool Saw(const std::vector<std::pair<int, TVkLayerEvent>>& log, TVkLayerEvent e) const {
    for (const auto& [i, ev] : log)
      if (ev == e) return true;
    return false;
  }
};

// Valid for vk24RGB bitmaps only, with x and y inside the bitmap. The members run blue, green,
// red.
TRGB PixelAt(TVkBitmap& bmp, int x, int y) {
  return reinterpret_cast<TRGB*>(bmp.GetScanline(y))[x];
}

}  // namespace

// Layer 0 and the view share one bitmap object, as the pointer comparison proves, so drawing on
// either changes both. A new view already has this layer, at 1 x 1 pixel.
TEST(StackConstruction, LayerZeroSharesTheWorkingBitmap) {
  TVarnokeView view;
  ASSERT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(view.LayersCurrent(), 0);
  TVkLayer* base = view.Layer(0);
  EXPECT_EQ(base->Kind(), vklkImage);
  EXPECT_EQ(base->Bitmap(), view.VkBitmap());
  EXPECT_EQ(view.VkBitmap()->Width(), 1);
  EXPECT_EQ(view.VkBitmap()->PixelFormat(), vk24RGB);
  EXPECT_FALSE(base->VisibleBox());
  EXPECT_TRUE(base->Locked());
  EXPECT_TRUE(view.LayerOptions() == kDefaultLayerOptions);
  EXPECT_TRUE(view.LayerOptions().Contains(loAllowMultiSelect));
  EXPECT_FALSE(view.LayerOptions().Contains(loAutoUndoChangesByCode));
  EXPECT_FALSE(view.LayerOptions().Contains(loProtectBackground));
  EXPECT_EQ(view.LayersMergeFilter(), rfLanczos3);
  EXPECT_EQ(view.LayersRotationFilter(), vkrFast);
  EXPECT_TRUE(view.LayersSelectConstrains());
}

TEST_F(Stack, AddedImageLayerCopiesTheBackgroundGeometry) {
  // Each format gets a view of its own, since the fixture's background is fixed at 24 bits.
  for (TVkPixelFormat pf : {vk24RGB, vk8g}) {
    TVarnokeView v;
    ASSERT_TRUE(v.VkBitmap()->Allocate(16, 16, pf, -1, 255));
    v.SetBackground(clRed);
    v.SetClientSize(50, 50);  // smaller than the layer + 90 pixels: no cascading
    // A size of 0 x 0 means take the background's, and -1, -1 leaves the position to the view. The
    // new pixels get the view's background colour, red here.
    const int idx = v.LayersAdd(vklkImage, -1, -1, 0, 0);
    ASSERT_EQ(idx, 1);
    TVkLayer* l = v.Layer(1);
    TVkBitmap* b = l->Bitmap();
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Height(), 16);
    EXPECT_EQ(b->PixelFormat(), pf);
    EXPECT_FALSE(b->HasAlphaChannel());
    EXPECT_EQ(v.LayersCurrent(), 1);
    EXPECT_EQ(v.VkBitmap(), b);  // the working bitmap follows the current layer
    EXPECT_EQ(l->PosX(), 0);
    EXPECT_EQ(l->PosY(), 0);
    // PixelAt cannot read the grey format, so the colour is checked for 24 bits alone.
    if (pf == vk24RGB) {
      EXPECT_EQ(PixelAt(*b, 3, 3), (TRGB{0, 0, 255}));
    }
  }
}

TEST_F(Stack, LayersWithoutPositionCascadeInALargeView) {
  view.SetClientSize(200, 200);
  int positions[4];
  // Each layer is placed 40 pixels beyond the last while there is room.
  for (int& p : positions) p = view.Layer(view.LayersAdd(vklkImage, -1, -1, 20, 20))->PosX();
  // 40, 80, 120; then 20 + 160 + 50 > 200 restarts at 40.
  EXPECT_EQ(positions[0], 40);
  EXPECT_EQ(positions[1], 80);
  EXPECT_EQ(positions[2], 120);
  EXPECT_EQ(positions[3], 40);
  EXPECT_EQ(view.Layer(1)->PosY(), 40);
  // 200 / 4 = 50 visible pixels are fewer than the layer's 20 plus the margin of 90, so the
  // position falls back to 0.
  view.SetZoom(400);  // now only 50 x 50 bitmap pixels are visible
  EXPECT_EQ(view.Layer(view.LayersAdd(vklkImage, -1, -1, 20, 20))->PosX(), 0);
}

TEST_F(Stack, InsertionPlacesKindsAndMasks) {
  EXPECT_EQ(view.LayersInsert(0, vklkShape, 0, 0, 5, 5), 1);  // only images can be layer 0
  EXPECT_EQ(view.Layer(1)->Kind(), vklkShape);
  // An image may take index 0. It pushes the old background to 1 and the shape to 2.
  EXPECT_EQ(view.LayersInsert(0, vklkImage, 0, 0, 5, 5), 0);
  EXPECT_EQ(view.Layer(0)->Bitmap()->Width(), 5);

  view.Layer(2)->SetIsMask(true);                            // the shape now masks layer 1
  // Index 2 lies between layer 1 and its mask. Inserting there would separate them, so the line
  // goes below both.
  EXPECT_EQ(view.LayersInsert(2, vklkLine, 0, 0, 5, 5), 1);  // below the masked pair's layer
}

TEST_F(Stack, InsertingFromABitmapKeepsItsAspect) {
  TVkBitmap src;
  src.Allocate(20, 10, vk24RGB, clBlue, 255);
  // A width of 0 is worked out from the height and the source's proportions. The flag after the
  // source asks for a copy, so src remains the caller's.
  const int idx = view.LayersInsertEx(1, vklkImage, 0, 0, 0, 5, &src, true, false, false, true);
  TVkLayer* l = view.Layer(idx);
  EXPECT_EQ(l->Width(), 10);  // 20 x 5 / 10
  EXPECT_EQ(l->Height(), 5);
  EXPECT_NE(l->Bitmap(), &src);
  // Passing false hands the bitmap to the new layer, which is why it is created with new and not
  // deleted here.
  auto* adopted = new TVkBitmap();
  adopted->Allocate(3, 3, vk24RGB, clBlue, 255);
  EXPECT_EQ(view.Layer(view.LayersAdd(adopted, false))->Bitmap(), adopted);
}

TEST_F(Stack, InsertionWithoutSelectionKeepsTheCurrentLayer) {
  AddImages(2);
  view.SetLayersCurrent(1);
  TVkLayer* current = view.CurrentLayer();
  // The last argument keeps the new layer from becoming current. It goes in below the current
  // layer, which stays the same object while its index moves from 1 to 2.
  view.LayersInsertEx(1, vklkImage, 0, 0, 3, 3, nullptr, false, false, false, false);
  EXPECT_EQ(view.CurrentLayer(), current);
  EXPECT_EQ(view.LayersCurrent(), 2);
}

TEST_F(Stack, InsertionRaisesNewLayerAndPictureChange) {
  // The starting values differ from the expected ones, so the checks fail if the handler never
  // runs.
  int newLayer = -1;
  TVkLayerKind kind = vklkImage;
  view.OnNewLayer = [&](TVarnokeView*, int i, TVkLayerKind k) {
    newLayer = i;
    kind = k;
  };
  view.LayersAdd(vklkPolyline, 0, 0, 4, 4);
  EXPECT_EQ(newLayer, 1);
  EXPECT_EQ(kind, vklkPolyline);
  EXPECT_EQ(imageChanges, 1);
  // The raw form raises nothing.
  view.LayersAddEx(vklkImage, 0, 0, 4, 4, nullptr, false, false, false, true);
  EXPECT_EQ(imageChanges, 1);
}

TEST_F(Stack, ErrorsCarryTheirMessages) {
  // EXPECT_THROW cannot check the message, hence the explicit try. FAIL records the failure and
  // returns, so it is not caught below.
  try {
    view.Layer(5);
    FAIL();
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds (5)");
  }
  EXPECT_THROW(view.Layer(-1), EVkException);
  try {
    view.LayersInsertEx(1, static_cast<TVkLayerKind>(9), 0, 0, 1, 1, nullptr, false, false, false,
                        true);
    FAIL();
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Layer insertion error - Invalid Type: 9");
  }
  // The rejected insertion must leave the stack as it was.
  EXPECT_EQ(view.LayersCount(), 1);
}

TEST_F(Stack, RemovingLayerZeroPromotesLayerOne) {
  // With swap the promoted layer takes over the old background's Locked and Selectable; without it
  // the layer keeps its own. The expected values can therefore be written as swap and !swap.
  for (bool swap : {false, true}) {
    TVarnokeView v;
    v.VkBitmap()->Allocate(16, 16, vk24RGB, clWhite, 255);
    v.Layer(0)->SetSelectable(false);  // Locked true, Selectable false
    v.LayersAdd(vklkImage, 0, 0, 4, 4);
    TVkLayer* upper = v.Layer(1);  // Locked false, Selectable true
    v.LayersRemove(0, swap);
    ASSERT_EQ(v.LayersCount(), 1);
    EXPECT_EQ(v.Layer(0), upper);
    EXPECT_EQ(upper->Locked(), swap);
    EXPECT_EQ(upper->Selectable(), !swap);
    // The working bitmap must move to the surviving layer, because the one it pointed to went with
    // the removed layer.
    EXPECT_EQ(v.VkBitmap(), upper->Bitmap());
  }
}

// The stack never becomes empty. Removing the last layer shrinks its bitmap in place, so a pointer
// to that bitmap stays valid.
TEST_F(Stack, RemovingTheOnlyLayerLeavesOneWhitePixel) {
  TVkBitmap* bitmap = view.VkBitmap();
  view.LayersRemove(0, false);
  ASSERT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(view.VkBitmap(), bitmap);
  EXPECT_EQ(bitmap->Width(), 1);
  EXPECT_EQ(bitmap->Height(), 1);
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), (TRGB{255, 255, 255}));

  view.LayersAdd(vklkShape, 0, 0, 4, 4);  // a vector layer cannot become the background
  // The only candidate to take over index 0 is a shape, so the removal is refused and both layers
  // stay.
  view.LayersRemove(0, false);
  EXPECT_EQ(view.LayersCount(), 2);
}

TEST_F(Stack, RemovalTakesTheMaskAlongAndIgnoresBadIndexes) {
  AddImages(3);
  view.Layer(2)->SetIsMask(true);
  // 7 lies past the end and -5 has no meaning as a code, unlike -2, which stands for the selected
  // layers.
  view.LayersRemove(7, false);
  view.LayersRemove(-5, false);
  EXPECT_EQ(view.LayersCount(), 4);
  // Removing L1 takes its mask L2 too. L3 was current at index 3 and remains so at index 1.
  view.LayersRemove(1, false);
  EXPECT_EQ(Order(), ",L3");
  EXPECT_EQ(view.LayersCurrent(), 1);
}

TEST_F(Stack, RemovingTheSelectedLayers) {
  AddImages(4);
  view.Layer(1)->SetSelectedFlag(true);
  view.Layer(3)->SetSelectedFlag(true);
  // The layer added last is left selected, so its flag is cleared to keep it out of the removal.
  view.Layer(4)->SetSelectedFlag(false);
  view.Layer(0)->SetSelectedFlag(true);
  view.SetLayerOptions(view.LayerOptions().Include(loProtectBackground));
  // The background is selected as well, and without loProtectBackground it would be a candidate
  // for removal.
  view.LayersRemove(-2, false);
  EXPECT_EQ(Order(), ",L2,L4");  // layer 0 is protected
}

TEST_F(Stack, PublicArrangeAndRemoveRaiseNoLayerNotifications) {
  AddImages(4);                    // five layers
  view.Layer(3)->SetIsMask(true);  // mask of layer 2
  notified.clear();
  notifiedEx.clear();
  // Index 3 is the layer's own mask, so a literal move would change nothing. The pair passes L4
  // instead.
  view.LayersArrange(2, 3, false);
  EXPECT_EQ(Order(), ",L1,L4,L2,L3");  // the layer jumps over its own mask, which follows it
  view.LayersRemove(1, false);
  // One check covers both calls above, since the log was cleared before the first of them.
  EXPECT_TRUE(notifiedEx.empty());

  // The Ex forms take flags that let the events through.
  view.LayersArrangeEx(1, 0, false, true, false);
  EXPECT_TRUE(Saw(notified, vklArranged));
  notified.clear();
  view.LayersRemoveEx(1, false, true, false, true);
  EXPECT_FALSE(Saw(notified, vklBeforeRemove));  // OnLayerNotify never gets these two
  EXPECT_FALSE(Saw(notified, vklRemoved));
  EXPECT_TRUE(Saw(notifiedEx, vklBeforeRemove));
  EXPECT_TRUE(Saw(notifiedEx, vklRemoved));
}

// As the results show, -6 moves a layer to the top, -7 one up, -8 one down and -9 to the bottom,
// while other valid values are target indexes.
TEST_F(Stack, ArrangeCodes) {
  AddImages(3);  // ,L1,L2,L3
  // The cases are chained, each starting from the order the one before left behind. Moving index 0
  // by -7 in "L2,,L1,L3", for example, gives ",L2,L1,L3".
  struct Case {
    int cur, code;
    const char* order;
  } cases[] = {{2, -6, ",L1,L3,L2"},
               {3, -9, "L2,,L1,L3"},
               {0, -7, ",L2,L1,L3"},
               {2, -8, ",L1,L2,L3"},
               {1, 1, ",L1,L2,L3"}};
  for (const Case& c : cases) {
    view.LayersArrange(c.cur, c.code, false);
    EXPECT_EQ(Order(), c.order) << c.cur << " " << c.code;
  }
  view.LayersArrange(9, 0, false);  // bad indexes are ignored
  view.LayersArrange(1, 99, false);
  view.LayersArrange(-4, 1, false);
  EXPECT_EQ(Order(), ",L1,L2,L3");
  view.LayersAdd(vklkShape, 0, 0, 4, 4);
  view.Layer(4)->SetName("S");
  // Layer 0 has to be an image, so the bottom for a shape is index 1.
  view.LayersArrange(4, -9, false);  // a vector layer stops at 1
  EXPECT_EQ(Order(), ",S,L1,L2,L3");
}

TEST_F(Stack, ArrangeKeepsTheCurrentLayerAndSwapsBackgroundProps) {
  AddImages(2);
  view.SetLayersCurrent(2);
  TVkLayer* current = view.CurrentLayer();
  // The current layer is followed as an object, so its index becomes 0. The last argument swaps
  // the background properties, which leaves the old background unlocked at index 1.
  view.LayersArrange(2, -9, true);
  EXPECT_EQ(view.CurrentLayer(), current);
  EXPECT_EQ(view.LayersCurrent(), 0);
  EXPECT_TRUE(view.Layer(0)->Locked());  // took the old background's Locked
  EXPECT_FALSE(view.Layer(1)->Locked());
}

TEST_F(Stack, ArrangingAllSelectedLayers) {
  AddImages(4);  // ,L1,L2,L3,L4
  // AddImages leaves the last layer selected, and it must not join the block that is moved.
  view.LayersDeselectAll();
  view.SetLayersCurrent(1);  // current and selected: stays the only current one
  view.Layer(2)->SetSelectedFlag(true);
  // -2 as the source moves the selected layers as a block in their own order. L1 and L2 go to the
  // top, then pass L4 on the way down, and finally go below the background.
  view.LayersArrange(-2, -6, false);
  EXPECT_EQ(Order(), ",L3,L4,L1,L2");
  view.LayersArrange(-2, -8, false);
  EXPECT_EQ(Order(), ",L3,L1,L2,L4");
  view.LayersArrange(-2, -9, false);
  EXPECT_EQ(Order(), "L1,L2,,L3,L4");
}

TEST_F(Stack, ClearKeepsOnlyTheBackground) {
  AddImages(3);
  view.Layer(0)->SetName("base");
  view.Layer(0)->SetPosX(3);
  view.SetBackground(clBlack);
  // Called for its side effect: asking for the alpha channel creates it.
  view.Layer(0)->Bitmap()->AlphaChannel();
  // With false the background is left as it is, including its name and alpha channel.
  view.LayersClear(false);
  EXPECT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(view.Layer(0)->Name(), "base");
  EXPECT_TRUE(view.Layer(0)->Bitmap()->HasAlphaChannel());
  // With true the background is reset too: position 0, no alpha channel, and pixels filled with
  // the view's background colour. Its size of 16 is kept.
  view.LayersClear(true);
  TVkBitmap* b = view.VkBitmap();
  EXPECT_EQ(view.Layer(0)->PosX(), 0);
  EXPECT_FALSE(view.Layer(0)->VisibleBox());
  EXPECT_TRUE(view.Layer(0)->Locked());
  EXPECT_EQ(b->Width(), 16);
  EXPECT_FALSE(b->HasAlphaChannel());
  EXPECT_EQ(PixelAt(*b, 5, 5), (TRGB{0, 0, 0}));
}

TEST_F(Stack, NonSelectableCurrentLayerFallsToTheNearestSelectableBelow) {
  AddImages(3);
  view.Layer(2)->SetSelectable(false);
  view.Layer(3)->SetSelectable(false);
  // Going to 0 first ensures that ending at 1 is the result of the next call and not a leftover.
  view.SetLayersCurrent(0);
  view.SetLayersCurrent(3);
  EXPECT_EQ(view.LayersCurrent(), 1);
  view.Layer(1)->SetSelectable(false);
  view.Layer(0)->SetSelectable(false);
  view.SetLayersCurrent(0);
  view.SetLayersCurrent(3);
  EXPECT_EQ(view.LayersCurrent(), 0);  // layer 0 is the last resort
  // With the constraint off, even a layer that is not selectable can become current.
  view.SetLayersSelectConstrains(false);
  view.SetLayersCurrent(3);
  EXPECT_EQ(view.LayersCurrent(), 3);
}

TEST_F(Stack, WorkingBitmapFollowsTheCurrentLayer) {
  AddImages(1);
  const int shape = view.LayersAdd(vklkShape, 0, 0, 4, 4);
  EXPECT_EQ(view.VkBitmap(), view.Layer(0)->Bitmap());  // a vector layer: the background's
  // Adding layers has already triggered the listener, so counting starts afresh here.
  bitmapChanges = 0;
  view.SetLayersCurrent(1);
  EXPECT_EQ(view.VkBitmap(), view.Layer(1)->Bitmap());
  EXPECT_EQ(bitmapChanges, 1);
  const int id = view.AddBitmapChangeListener([] { FAIL() << "removed listener called"; });
  view.RemoveBitmapChangeListener(id);
  // Leaving an image for a shape switches the working bitmap back to the background's, which is
  // the second change counted.
  view.SetLayersCurrent(shape);
  EXPECT_EQ(bitmapChanges, 2);
}

TEST_F(Stack, SelectionOperations) {
  AddImages(3);
  view.Layer(3)->SetLocked(true);
  int selectionChanges = 0;
  view.OnLayerSelectionChange = [&](void* s) {
    // Operations on the whole stack report the view as sender, whereas a layer's own SetSelected
    // reports the layer.
    EXPECT_EQ(s, &view);
    ++selectionChanges;
  };
  view.LayersDeselectAll();
  selectionChanges = 0;
  // Selected beforehand to show that passing false does not just skip the background but deselects
  // it.
  view.Layer(0)->SetSelectedFlag(true);
  view.LayersSelectAll(false);
  EXPECT_FALSE(view.Layer(0)->SelectedFlag());
  EXPECT_TRUE(view.Layer(1)->SelectedFlag());
  EXPECT_FALSE(view.Layer(3)->SelectedFlag());  // locked
  EXPECT_EQ(view.LayersSelCount(true), 2);
  // One event for the whole operation, not one for each layer changed.
  EXPECT_EQ(selectionChanges, 1);
  view.LayersDeselectAll();
  EXPECT_EQ(view.LayersSelCount(true), 0);
  // With nothing selected the current layer stands in.
  EXPECT_EQ(view.FirstSelectedLayer(), view.CurrentLayer());

  view.SetLayerOptions(view.LayerOptions().Exclude(loAllowMultiSelect));
  view.LayersSelectAll(true);  // without multiple selection nothing changes
  EXPECT_FALSE(view.Layer(1)->SelectedFlag());
  // Without multiple selection the current layer is what counts, but passing false leaves the
  // background out, so the count drops to 0 once layer 0 is current.
  EXPECT_EQ(view.LayersSelCount(false), 1);  // the current layer
  view.SetLayersCurrent(0);
  EXPECT_EQ(view.LayersSelCount(false), 0);
}

TEST_F(Stack, MakingALayerCurrentSelectsItsGroupAndMask) {
  AddImages(4);
  view.SetLayerOptions(view.LayerOptions().Include(loAutoSelectMask));
  view.Layer(2)->SetIsMask(true);
  view.LayersDeselectAll();
  // Grouped after the deselection, because a selected layer that joins a group selects the other
  // members.
  view.Layer(1)->SetGroupIndex(5);
  view.Layer(4)->SetGroupIndex(5);
  view.SetLayersCurrent(3);
  notified.clear();
  // Layer 1 brings in its mask at 2 through loAutoSelectMask and layer 4 through the shared group,
  // while layer 3, current until now, drops out.
  view.SetLayersCurrentEx(1, true, true, true);
  EXPECT_TRUE(view.Layer(1)->SelectedFlag());
  EXPECT_TRUE(view.Layer(2)->SelectedFlag());  // its mask
  EXPECT_FALSE(view.Layer(3)->SelectedFlag());
  EXPECT_TRUE(view.Layer(4)->SelectedFlag());  // its group
  EXPECT_TRUE(Saw(notified, vklDeselected));   // layer 3 was deselected by the user action
}

TEST_F(Stack, LayersRectUnitesTheLayers) {
  AddImages(1);
  view.Layer(1)->SetPosX(-3);
  view.Layer(1)->SetPosY(14);  // 4 x 4 layer hanging out by 2 below
  // The layer covers x from -3 to 1 and y from 14 to 18, the background 0 to 16 on both axes. The
  // union starts at -3, 0 and is 16 + 3 = 19 wide and 18 high.
  EXPECT_EQ(view.LayersRect(), (TVkRectangle{-3, 0, 19, 18}));
  EXPECT_EQ(view.MaxLayerWidth(), 19);
  EXPECT_EQ(view.MaxLayerHeight(), 18);
  // A cropped layer counts only where it overlaps the background: 1 pixel across, and 2 down from
  // y 14.
  view.Layer(1)->SetCropped(true);
  EXPECT_EQ(view.LayersRect(), (TVkRectangle{0, 0, 16, 16}));
  EXPECT_EQ(view.LayersRect(false, true), (TVkRectangle{0, 14, 1, 2}));
  view.LayersDeselectAll();
  // Restricted to selected layers while none is selected, the result is an empty rectangle.
  EXPECT_EQ(view.LayersRect(true, false), (TVkRectangle{0, 0, 0, 0}));
}

TEST_F(Stack, NotificationDispatch) {
  AddImages(1);
  notified.clear();
  notifiedEx.clear();
  imageChanges = bitmapChanges = 0;
  view.DoLayerNotify(-1, vklLeftClicked);  // mouse events need a layer
  EXPECT_TRUE(notifiedEx.empty());
  // The start of a move reaches the Ex handler alone.
  view.DoLayerNotify(1, vklBeginMoving);
  EXPECT_TRUE(notified.empty());
  EXPECT_EQ(notifiedEx.size(), 1u);
  view.DoLayerNotify(1, vklMoved);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(imageChanges, 1);
  // Reported to both handlers, but the picture counts as changed only when the move ends with
  // vklMoved.
  view.DoLayerNotify(1, vklMoving);
  EXPECT_EQ(imageChanges, 1);
  view.DoLayerNotify(1, vklSelected);
  EXPECT_EQ(bitmapChanges, 1);
  view.DoLayerNotify(9, vklEdited);  // invalid index: only the Ex handler
  // Moved, moving and selected reached this handler. The Ex log also holds the start of the move
  // and the event with the invalid index, which makes five.
  EXPECT_EQ(notified.size(), 3u);
  EXPECT_EQ(notifiedEx.size(), 5u);
}

TEST_F(Stack, UndoStepsCarryTheirCaptions) {
  view.LayersAdd(vklkImage, 0, 0, 4, 4);
  EXPECT_TRUE(undoCaptions.empty());  // no hooks installed
  EnableUndo();
  view.LayersAdd(vklkImage, 0, 0, 4, 4);
  EXPECT_TRUE(undoCaptions.empty());  // loAutoUndoChangesByCode is off by default
  // Hooks installed, AutoUndo returning true and this option set: a step is saved for a change by
  // code when these three come together.
  view.SetLayerOptions(view.LayerOptions().Include(loAutoUndoChangesByCode));
  std::vector<int> dropped;
  view.LayerUndoHooks.DropLayerUndo = [&](int i) { dropped.push_back(i); };
  view.LayersAdd(vklkImage, 0, 0, 4, 4);
  view.LayersAdd(vklkText, 0, 0, 4, 4);
  view.LayersArrange(1, 2, false);
  view.LayersRemove(2, false);
  EXPECT_EQ(undoCaptions, (std::vector<std::string>{"New Image Layer", "New Text Layer",
                                                    "Arrange Layers", "Remove Layer"}));
  // Removing a layer also drops the undo data kept for its index.
  EXPECT_EQ(dropped, std::vector<int>{2});
  view.LayerUndoHooks.AutoUndo = [] { return false; };
  view.LayersRemove(1, false);
  EXPECT_EQ(undoCaptions.size(), 4u);
}

TEST_F(Stack, LayerDefaultsApplyToLayersInsertedWithDefaults) {
  // Names match without regard to case, as "transparency" shows. In the colour the lowest byte is
  // red, so $0000FF is clRed.
  view.SetLayerDefaults(std::vector<std::string>{"Name=added", "transparency=100",
                                                 "BorderColor=$0000FF", "Visible=false"});
  TVkLayer* l = view.Layer(view.LayersAdd(vklkImage, 0, 0, 4, 4));
  EXPECT_EQ(l->Name(), "added");
  EXPECT_EQ(l->Transparency(), 100);
  EXPECT_EQ(l->BorderColor(), clRed);
  EXPECT_FALSE(l->Visible());
  // The raw form without defaults leaves them out.
  l = view.Layer(view.LayersAddEx(vklkImage, 0, 0, 4, 4, nullptr, false, false, false, true));
  EXPECT_EQ(l->Name(), "");

  // Defaults are applied during insertion, so an unknown name surfaces there and not in
  // SetLayerDefaults.
  view.SetLayerDefaults(std::vector<std::string>{"Colour=1"});
  const int count = view.LayersCount();
  try {
    view.LayersAdd(vklkImage, 0, 0, 4, 4);
    FAIL();
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Unknown layer property: Colour");
  }
  // The failed layer must be taken back out, and the working bitmap must again belong to the
  // current layer and not to the discarded one.
  EXPECT_EQ(view.LayersCount(), count);
  EXPECT_EQ(view.VkBitmap(), view.CurrentLayer()->Bitmap());
  // The property exists but the value is not a number, which is refused as well.
  view.SetLayerDefaults(std::vector<std::string>{"Opacity=half"});
  EXPECT_THROW(view.LayersAdd(vklkImage, 0, 0, 4, 4), EVkException);
}

TEST_F(Stack, RawListEditsKeepTheWorkingBitmapSound) {
  const int shape = view.LayersAdd(vklkShape, 0, 0, 4, 4);  // current: the background's bitmap
  AddImages(1);
  // With a shape current the view borrows layer 0's bitmap, which is the situation where
  // extracting layer 0 matters.
  view.SetLayersCurrent(shape);
  // Ownership passes to the caller, so the extracted layer lives until old0 goes out of scope.
  std::unique_ptr<TVkLayer> old0 = view.ExtractLayerRaw(0);
  EXPECT_EQ(view.VkBitmap(), nullptr);  // never left pointing into a removed layer
  view.InsertLayerRaw(0, std::make_unique<TVkImageLayer>(nullptr, 3, 3));
  // Raw edits do not choose a new working bitmap. Setting the current index again does, even
  // though the index is unchanged.
  view.SetLayersCurrent(view.LayersCurrent());
  EXPECT_EQ(view.VkBitmap(), view.Layer(0)->Bitmap());
  // The layer was created without an owner; inserting it made this view its owner.
  EXPECT_EQ(view.Layer(0)->Owner(), &view);
}
