// TVarnokeView: inserting, removing, clearing and reordering layers.
#include <algorithm>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"
#include "layers/vklayermessages.h"
#include "layers/vklayerproperties.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {
// Inserts, removes, clears and reorders layers, keeping an image as layer 0 and a mask directly
// above the layer it belongs to. The short methods fill in defaults and pass on to LayersInsertEx,
// LayersRemoveEx and LayersArrangeEx, which can record an undo step before they edit fLayers. Such
// edits shift indices, so fLayersCurrent is set to -1 or adjusted on the way and a current layer
// is chosen again at the end. Some negative indices are commands: -2 means the selection, -3
// clears the stack on removal, and -9 to -6 are relative targets for arranging.
bool IsImage(const TVkLayer* l) {
  return l->Kind() == vklkImage;
}
}  // namespace

// ---------- insertion ----------

int32_t TVarnokeView::LayersAdd(TVkLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                                int32_t Height) {
  return LayersInsert(LayersCount(), Kind, PosX, PosY, Width, Height);
}

int32_t TVarnokeView::LayersAdd(TVkBitmap* Bitmap, bool DoCopy, int32_t PosX, int32_t PosY,
                                int32_t Width, int32_t Height) {
  return LayersInsert(LayersCount(), Bitmap, DoCopy, PosX, PosY, Width, Height);
}

// Raises OnNewLayer and calls ImageChange after the insertion; LayersInsertEx and LayersAddEx do
// neither, so their callers have to. The returned index can differ from Position, because
// LayersInsertEx clamps it and keeps masks with their layers.
int32_t TVarnokeView::LayersInsert(int32_t Position, TVkLayerKind Kind, int32_t PosX, int32_t PosY,
                                   int32_t Width, int32_t Height) {
  const bool undo = fLayerOptions.Contains(loAutoUndoChangesByCode);
  const int32_t idx =
      LayersInsertEx(Position, Kind, PosX, PosY, Width, Height, nullptr, false, undo, true, true);
  if (OnNewLayer) OnNewLayer(this, idx, CurrentLayer()->Kind());
  ImageChange();
  return idx;
}

int32_t TVarnokeView::LayersInsert(int32_t Position, TVkBitmap* Bitmap, bool DoCopy, int32_t PosX,
                                   int32_t PosY, int32_t Width, int32_t Height) {
  const bool undo = fLayerOptions.Contains(loAutoUndoChangesByCode);
  const int32_t idx = LayersInsertEx(Position, vklkImage, PosX, PosY, Width, Height, Bitmap, DoCopy,
                                     undo, true, true);
  if (OnNewLayer) OnNewLayer(this, idx, CurrentLayer()->Kind());
  ImageChange();
  return idx;
}

int32_t TVarnokeView::LayersAddEx(TVkLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                                  int32_t Height, TVkBitmap* SrcBitmap, bool DoCopyBitmap,
                                  bool DoSaveUndo, bool AssignDefaults, bool SelLayer) {
  const int32_t idx = LayersInsertEx(LayersCount(), Kind, PosX, PosY, Width, Height, SrcBitmap,
                                     DoCopyBitmap, DoSaveUndo, AssignDefaults, SelLayer);
  if (idx < 0 || idx >= LayersCount()) throw EVkException(FailedToAddLayerMessage(idx));
  return idx;
}

// Returns a raw pointer that the caller must own at once. Width and Height are in-out: for an
// image with a source bitmap, a missing side is filled in here and LayersInsertEx then applies it.
TVkLayer* TVarnokeView::CreateInsertedLayer(TVkLayerKind Kind, int32_t& Width, int32_t& Height,
                                            TVkBitmap* SrcBitmap, bool DoCopyBitmap) {
  if (Kind != vklkImage) return TVkLayer::CreateLayer(Kind, this).release();
  if (SrcBitmap) {
    TVkImageLayer* layer;
    if (DoCopyBitmap) {
      layer = new TVkImageLayer(this);
      layer->Bitmap()->Assign(*SrcBitmap);
    } else {
      layer = new TVkImageLayer(this, SrcBitmap, true);  // takes ownership
    }
    const int32_t sw = SrcBitmap->Width(), sh = SrcBitmap->Height();
    // The missing side keeps the proportions of the source: a 200 x 100 bitmap with Width 50 and
    // Height 0 gets Height 100 * 50 / 200 = 25. If both sides are missing they stay so, and no
    // size is set later.
    if (Width <= 0 && Height > 0 && sh > 0)
      Width = static_cast<int32_t>(Round(static_cast<double>(sw) * Height / sh));
    else if (Height <= 0 && Width > 0 && sw > 0)
      Height = static_cast<int32_t>(Round(static_cast<double>(sh) * Width / sw));
    return layer;
  }
  auto* layer = new TVkImageLayer(this);
  const double fill = ColorToRGB(fBackground);
  // A blank bitmap needs both sides. With one or none given it takes the size and pixel format of
  // the working bitmap, and LayersInsertEx then sets the given side.
  if (Width > 0 && Height > 0) {
    layer->Bitmap()->Allocate(Width, Height, vk24RGB, fill, 255);
  } else if (VkBitmapValid()) {
    layer->Bitmap()->Allocate(fVkBitmap->Width(), fVkBitmap->Height(), fVkBitmap->PixelFormat(),
                              fill, 255);
  } else {
    // The index is clamped because fLayersCurrent may be -1; the list must hold at least one
    // layer.
    const TVkLayer* current = fLayers[std::clamp(fLayersCurrent, 0, LayersCount() - 1)].get();
    layer->Bitmap()->Allocate(current->Width(), current->Height(), vk24RGB, fill, 255);
  }
  return layer;
}

void TVarnokeView::CascadeLayer(TVkLayer* layer) {
  const double vw = VisibleBitmapWidth(), vh = VisibleBitmapHeight();
  const int32_t w = layer->Width(), h = layer->Height();
  double pos = 0;
  // The 90 is the first step of 40 plus the margin of 50, so a layer that passes this test also
  // fits after the wrap back to 40. A 100 x 100 layer in a 300 x 300 view goes to 40, 80, 120 and
  // then 40 again, since 100 + 160 + 50 exceeds 300. A layer that is too large goes to 0 and
  // leaves fCascadePos alone.
  if (w + 90 < vw && h + 90 < vh) {
    fCascadePos += 40;
    if (w + fCascadePos + 50 > vw || h + fCascadePos + 50 > vh) fCascadePos = 40;
    pos = fCascadePos;
  }
  layer->SetPosXD(pos);
  layer->SetPosYD(pos);
}

int32_t TVarnokeView::LayersInsertEx(int32_t Position, TVkLayerKind Kind, int32_t PosX,
                                     int32_t PosY, int32_t Width, int32_t Height,
                                     TVkBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo,
                                     bool AssignDefaults, bool SelLayer) {
  // An unknown kind fails before anything (undo included) is recorded.
  if (Kind > vklkAngle) throw EVkException(LayerInsertionErrorMessage(static_cast<int>(Kind)));
  SyncCurrentLayerBitmap();
  if (DoSaveUndo) SaveUndoStep(NewLayerCaption(Kind));

  // A Position past the end appends, and a negative one becomes 0.
  int32_t target = std::clamp(Position, 0, LayersCount());
  // Inserting at the index of a mask would part it from the layer below, so the new layer goes
  // under that pair: with a mask at 2 and its layer at 1, Position 2 becomes 1.
  if (target < LayersCount() && fLayers[target]->IsMask()) target = target - 1;
  // Only an image may become layer 0; other kinds start at 1.
  if (target <= 0) target = Kind == vklkImage ? 0 : 1;

  // The unique_ptr frees the new layer if a step before the insertion throws; after the move the
  // list owns it and the raw pointer stays valid.
  std::unique_ptr<TVkLayer> owned(
      CreateInsertedLayer(Kind, Width, Height, SrcBitmap, DoCopyBitmap));
  TVkLayer* layer = owned.get();
  // Taken as a pointer before the insertion, because the index of this layer may shift by one.
  const TVkLayer* previous = fLayersCurrent >= 0 && fLayersCurrent < LayersCount()
                                 ? fLayers[fLayersCurrent].get()
                                 : nullptr;
  InsertLayerRaw(target, std::move(owned));

  if (Width > 0) layer->SetWidth(Width);
  if (Height > 0) layer->SetHeight(Height);
  // A -1 in either coordinate asks for cascading and the other one is then ignored, so -1 cannot
  // be used as a real position.
  if (PosX != -1 && PosY != -1) {
    layer->SetPosX(PosX);
    layer->SetPosY(PosY);
  } else {
    CascadeLayer(layer);
  }
  if (AssignDefaults && fLayerDefaults) {
    try {
      ApplyLayerProperties(*layer, *fLayerDefaults);
    } catch (...) {
      ExtractLayerRaw(target);  // a bad default list leaves the stack as it was
      SyncCurrentLayerBitmap();
      throw;
    }
  }

  // Without SelLayer the layer that was current stays current (at its possibly shifted index).
  int32_t next = target;
  if (!SelLayer) next = previous ? IndexOfLayer(previous) : 0;
  // Without the reset, an insertion at the current index would look like no change to
  // SetLayersCurrentEx, and fVkBitmap would keep pointing at the old layer's bitmap.
  fLayersCurrent = -1;
  SetLayersCurrentEx(next, false, true, true);
  return target;
}

// ---------- removal ----------

void TVarnokeView::LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps) {
  LayersRemoveEx(LyrIndex, fLayerOptions.Contains(loAutoUndoChangesByCode), false,
                 SwapBackgroundProps, true);
}

// Keeps fLayersCurrent in step with the shorter list: with layer 3 current, destroying layer 1
// makes it 2. It becomes -1 when the current layer itself goes or the index no longer fits, and
// the caller must then choose a new current layer.
void TVarnokeView::DestroyLayer(int32_t index) {
  ExtractLayerRaw(index);  // the returned owner frees the layer here
  if (fLayersCurrent == index || fLayersCurrent >= LayersCount())
    fLayersCurrent = -1;
  else if (fLayersCurrent > index)
    --fLayersCurrent;
}

void TVarnokeView::LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify,
                                  bool SwapBackgroundProps, bool UpdateSelection) {
  // The clear command returns before any undo step or layer notification of this method.
  if (LyrIndex == -3) {
    LayersClear(true);
    return;
  }
  if (LyrIndex != -2 && (LyrIndex < 0 || LyrIndex >= LayersCount())) return;
  // Sent before -2 is resolved, so a handler can receive -2 instead of a layer index.
  if (CallLayerNotify) DoLayerNotify(LyrIndex, vklBeforeRemove);
  if (SaveUndo) SaveUndoStep(LayerMessage(kMsgRemoveLayer));
  if (LyrIndex == -2 && !MultiSelect()) LyrIndex = fLayersCurrent;
  const int32_t oldCurrent = fLayersCurrent;
  SyncCurrentLayerBitmap();

  int32_t lastRemoved = -1;
  // Going from the top down keeps the indices still to be visited valid while layers disappear.
  for (int32_t b = LayersCount() - 1; b >= 0; --b) {
    if (b >= LayersCount()) continue;
    const bool target = LyrIndex == b || (LyrIndex == -2 && fLayers[b]->SelectedFlag());
    if (!target || (b == 0 && fLayerOptions.Contains(loProtectBackground))) continue;
    // The mask goes first, while b still names its layer; otherwise it would end up above an
    // unrelated layer.
    if (b + 1 < LayersCount() && fLayers[b + 1]->IsMask()) DestroyLayer(b + 1);
    // Layer 0 must remain an image. If it is alone, or the layer that would take its place is of
    // another kind, it is cleared in place instead of destroyed.
    if (b == 0 && (LayersCount() == 1 || !IsImage(fLayers[1].get()))) {
      static_cast<TVkImageLayer*>(fLayers[0].get())->Clear(clWhite, 1, 1);
    } else {
      // The next layer is about to become the background, so it takes over the locked and
      // selectable settings of the old one.
      if (b == 0 && SwapBackgroundProps && LayersCount() > 1) {
        fLayers[1]->SetLocked(fLayers[0]->Locked());
        fLayers[1]->SetSelectable(fLayers[0]->Selectable());
      }
      if (SaveUndo && LayerUndoHooks.DropLayerUndo) LayerUndoHooks.DropLayerUndo(b);
      DestroyLayer(b);
    }
    lastRemoved = b;
    // A plain index names one layer; only the selection command goes on through the list.
    if (LyrIndex >= 0) break;
  }

  // Without UpdateSelection the caller also gets no final notification or ImageChange, and
  // fLayersCurrent may be left at -1.
  if (UpdateSelection) {
    if (fLayersCurrent == -1) {
      // The same position stays current where possible: removing current layer 3 of layers 0 to 3
      // makes layer 2 current.
      SetLayersCurrent(std::min(oldCurrent, LayersCount() - 1));
    } else {
      SyncCurrentLayerBitmap();
      if (fLayersCurrent == 0) Update();
    }
    // After several removals lastRemoved is the lowest index removed; it is -1 if nothing was, as
    // with a protected background.
    if (CallLayerNotify)
      DoLayerNotify(lastRemoved, vklRemoved);
    else
      ImageChange();
  }
}

// Layer 0 is never destroyed. With ClearLayer0 false its contents and settings stay, and the
// Update and ImageChange calls at the end are left out.
void TVarnokeView::LayersClear(bool ClearLayer0) {
  for (int32_t i = LayersCount() - 1; i >= 1; --i) DestroyLayer(i);
  fLayersCurrent = -1;
  SetLayersCurrent(0);
  SyncCurrentLayerBitmap();
  if (!ClearLayer0) return;
  TVkLayer* base = fLayers[0].get();
  base->SetUpdating(true);
  // The defaults come first so that the hidden box and the lock set below stand, whatever the
  // defaults hold.
  base->SetDefaults();
  base->SetVisibleBox(false);
  base->SetLocked(true);
  base->SetUpdating(false);
  if (fVkBitmap) {
    fVkBitmap->Fill(ColorToRGB(fBackground));
    fVkBitmap->RemoveAlphaChannel(false, clBlack);
  }
  Update();
  ImageChange();
}

// ---------- reordering ----------

void TVarnokeView::LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) {
  LayersArrangeEx(CurIndex, NewIndex, fLayerOptions.Contains(loAutoUndoChangesByCode), false,
                  SwapBackgroundProps);
}

// The index to is the final one, counted after the removal: moving 0 to 2 in A B C D gives B C A
// D. Only the owning pointer moves, so raw pointers to layers stay valid.
void TVarnokeView::MoveLayer(int32_t from, int32_t to) {
  std::unique_ptr<TVkLayer> layer = std::move(fLayers[from]);
  fLayers.erase(fLayers.begin() + from);
  fLayers.insert(fLayers.begin() + to, std::move(layer));
}

void TVarnokeView::ArrangeOne(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) {
  const int32_t count = LayersCount();
  // Relative targets can run past either end, such as one down from layer 0; they end here without
  // a change.
  if (NewIndex < 0 || NewIndex >= count || NewIndex == CurIndex) return;
  TVkLayer* moved = fLayers[CurIndex].get();
  TVkLayer* mask = CurIndex + 1 < count && fLayers[CurIndex + 1]->IsMask()
                       ? fLayers[CurIndex + 1].get()
                       : nullptr;
  // One step up jumps over the layer's own mask (at the top it stays where it is).
  if (mask && NewIndex == CurIndex + 1) NewIndex = std::min(NewIndex + 1, count - 1);
  // The settings of the background belong to position 0, so they are exchanged with the layer that
  // will take that place before anything moves. When layer 0 leaves, layer 1 exists, because the
  // range test above needs a second position.
  if (SwapBackgroundProps && (NewIndex == 0 || CurIndex == 0)) {
    TVkLayer* base = fLayers[0].get();
    TVkLayer* heir = NewIndex == 0 ? moved : fLayers[1].get();
    const bool locked = base->Locked(), selectable = base->Selectable();
    base->SetLocked(heir->Locked());
    base->SetSelectable(heir->Selectable());
    heir->SetLocked(locked);
    heir->SetSelectable(selectable);
  }
  MoveLayer(CurIndex, NewIndex);
  if (mask) {
    const int32_t m = IndexOfLayer(mask);
    // Puts the mask back directly above its layer. If it lies below, taking it out lowers the
    // layer by one, so the layer's present index is the slot above it; if it lies higher, the slot
    // is that index plus one.
    MoveLayer(m, m < IndexOfLayer(moved) ? IndexOfLayer(moved) : IndexOfLayer(moved) + 1);
  }
}

// Maps -9 to the bottom, -8 to one down, -7 to one up and -6 to the top. The result may be -1 or
// LayersCount(), which ArrangeOne ignores.
int32_t TVarnokeView::TranslateArrangeIndex(int32_t cur, int32_t newIndex) const {
  switch (newIndex) {
    case -9:
      return 0;
    case -8:
      return cur - 1;
    case -7:
      return cur + 1;
    case -6:
      return LayersCount() - 1;
    default:
      return newIndex;
  }
}

void TVarnokeView::ArrangeSelected(int32_t NewIndex, bool SwapBackgroundProps) {
  // Selected layers bottom first; a mask counts as selected with its layer and travels with it.
  std::vector<int32_t> selected;
  std::vector<TVkLayer*> movers;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    const bool maskOfSelected = fLayers[i]->IsMask() && i > 0 && fLayers[i - 1]->SelectedFlag();
    if (!fLayers[i]->SelectedFlag() && !maskOfSelected) continue;
    selected.push_back(i);
    // Masks are left out because ArrangeOne brings them along, and pointers are kept because each
    // move changes the indices.
    if (!maskOfSelected) movers.push_back(fLayers[i].get());
  }
  if (selected.empty()) return;
  // The highest index includes the mask of the top layer, so one step up clears that mask as well.
  const int32_t lowest = selected.front(), highest = selected.back();
  int32_t target;
  switch (NewIndex) {
    case -9:
      target = 0;
      break;
    case -8:
      target = std::max(0, lowest - 1);
      break;
    case -7:
      target = std::min(LayersCount() - 1, highest + 1);
      break;
    case -6:
      target = LayersCount() - 1;
      break;
    default:
      target = NewIndex;
  }
  const bool allImages =
      std::all_of(movers.begin(), movers.end(), [](const TVkLayer* l) { return IsImage(l); });
  // One mover that is not an image keeps the whole selection above layer 0.
  if (target == 0 && !allImages) target = 1;
  // Every mover gets the same target, so the order of the moves preserves their order in the
  // stack. Moving A and B up to 3 in X A B C D gives X B C A D and then X C A B D; going down, the
  // top one has to move first.
  const bool up = target > lowest;
  if (up) {
    for (TVkLayer* l : movers) ArrangeOne(IndexOfLayer(l), target, SwapBackgroundProps);
  } else {
    for (auto it = movers.rbegin(); it != movers.rend(); ++it)
      ArrangeOne(IndexOfLayer(*it), target, SwapBackgroundProps);
  }
}

void TVarnokeView::LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SaveUndo,
                                   bool CallLayerNotify, bool SwapBackgroundProps) {
  if (CurIndex != -2 && (CurIndex < 0 || CurIndex >= LayersCount())) return;
  if (SaveUndo) SaveUndoStep(LayerMessage(kMsgArrangeLayers));
  if (CurIndex == -2 && !MultiSelect()) CurIndex = fLayersCurrent;
  // Checked again because the current layer that replaced -2 may itself be -1.
  if (CurIndex != -2 && (CurIndex < 0 || CurIndex >= LayersCount())) return;
  SyncCurrentLayerBitmap();
  const TVkLayer* remembered = fLayersCurrent >= 0 && fLayersCurrent < LayersCount()
                                   ? fLayers[fLayersCurrent].get()
                                   : nullptr;
  fLayersCurrent = -1;

  if (CurIndex == -2) {
    ArrangeSelected(NewIndex, SwapBackgroundProps);
  } else {
    int32_t target = TranslateArrangeIndex(CurIndex, NewIndex);
    if (target == 0 && !IsImage(fLayers[CurIndex].get())) target = 1;
    ArrangeOne(CurIndex, target, SwapBackgroundProps);
  }

  // The layer that was current stays current at its new index, whichever layer was moved; the
  // notification below carries this index too.
  const int32_t index = remembered ? IndexOfLayer(remembered) : 0;
  SetLayersCurrent(index);
  SyncCurrentLayerBitmap();
  if (CallLayerNotify) DoLayerNotify(index, vklArranged);
}

}  // namespace tessaly
