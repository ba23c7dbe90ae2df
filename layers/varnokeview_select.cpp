// TVarnokeView: the current layer, the selection and the bounding rectangle of the layers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layers/varnokeview.h"

namespace tessaly {

// Keeps track of which layer is current and which layers carry the selected flag, and measures the
// area that layers cover. The current layer is the index fLayersCurrent, and fVkBitmap is switched
// along with it; the selected flags live on the layers and drive the selection while MultiSelect()
// is on. Making a layer current can also select its group and its mask through the two select
// helpers. The rectangle methods build on LayersRectD, which works in doubles, and LayersRect
// turns its result into clamped integers.
bool TVarnokeView::SetLayersCurrentEx(int32_t idx, bool UserAction, bool DeselectOthers,
                                      bool DoUpdate) {
  bool changed = false;
  const int32_t count = LayersCount();
  const bool valid = idx >= 0 && idx < count;

  // This runs for an invalid idx too: with idx -1 no layer matches the exception below, so the
  // whole selection is cleared.
  if (DeselectOthers && MultiSelect()) {
    for (int32_t i = 0; i < count; ++i) {
      if (i == idx || !fLayers[i]->SelectedFlag()) continue;
      fLayers[i]->SetSelectedFlag(false);
      changed = true;
      if (UserAction) DoLayerNotify(i, vklDeselected);
    }
  }

  // A value of -1 in fLayersCurrent differs from any valid idx, so code that has edited the list
  // sets it first to force this branch and get fVkBitmap pointed at the right layer.
  if (valid && idx != fLayersCurrent) {
    if (fLayersCurrent >= 0 && fLayersCurrent < count) SyncCurrentLayerBitmap();
    // The current layer must be selectable: take the nearest selectable one below, or 0.
    int32_t target = idx;
    if (fLayersSelectConstrains)
      while (target > 0 && !fLayers[target]->Selectable()) --target;
    fLayersCurrent = target;
    TVkLayer* current = fLayers[target].get();
    // For other kinds the working bitmap is that of layer 0, which is why layer 0 has to be an
    // image layer.
    fVkBitmap = current->Kind() == vklkImage ? current->Bitmap() : fLayers[0]->Bitmap();
    CallBitmapChangeEvents();
    changed = true;
  }

  if (MultiSelect() && valid && fLayers[idx]->Selectable() && !fLayers[idx]->SelectedFlag()) {
    fLayers[idx]->SetSelectedFlag(true);
    LayersSelectByGroupIndex(fLayers[idx]->GroupIndex(), true, UserAction);
    LayersSelectMaskOfLayer(idx, true, UserAction);
    changed = true;
  }

  // The working bitmap may be stale after raw list edits even when the index stays.
  SyncCurrentLayerBitmap();
  // DoUpdate holds back only the Update call; the selection event below is raised either way.
  if (changed && DoUpdate) Update();
  if (changed && fLayersCurrent >= 0 && fLayersCurrent < count && OnLayerSelectionChange)
    OnLayerSelectionChange(this);
  return changed;
}

// Prefers the current layer, then the selected layer with the lowest index. With nothing selected
// it still returns the current layer, so the result alone does not prove that a selection exists.
TVkLayer* TVarnokeView::FirstSelectedLayer() const {
  TVkLayer* current = CurrentLayer();
  if (current->Selected()) return current;
  for (const auto& l : fLayers)
    if (l->Selected()) return l.get();
  return current;
}

int32_t TVarnokeView::LayersSelCount(bool CountBackgroundLayer) const {
  // Without multi-selection the flags are ignored and the current layer counts as the selection,
  // so the result is 0 or 1.
  if (!MultiSelect()) {
    if (fLayersCurrent < 0 || fLayersCurrent >= LayersCount()) return 0;
    return fLayersCurrent > 0 || CountBackgroundLayer ? 1 : 0;
  }
  int32_t n = 0;
  for (int32_t i = CountBackgroundLayer ? 0 : 1; i < LayersCount(); ++i)
    n += fLayers[i]->SelectedFlag() ? 1 : 0;
  return n;
}

void TVarnokeView::LayersSelectAll(bool bIncludeLocked) {
  if (!MultiSelect()) return;
  LockUpdate();
  fLayers[0]->SetSelectedFlag(false);
  for (int32_t i = 1; i < LayersCount(); ++i) {
    // A locked layer that is skipped keeps the flag it had; it is not deselected.
    if (!bIncludeLocked && fLayers[i]->Locked()) continue;
    fLayers[i]->SetSelectedFlag(true);
    DoLayerNotify(i, vklSelected);
  }
  Update();
  UnlockUpdate();
  if (OnLayerSelectionChange) OnLayerSelectionChange(this);
}

// Does not depend on MultiSelect(), and raises the selection event even when no flag was set.
void TVarnokeView::LayersDeselectAll() {
  for (int32_t i = 0; i < LayersCount(); ++i) {
    if (!fLayers[i]->SelectedFlag()) continue;
    fLayers[i]->SetSelectedFlag(false);
    DoLayerNotify(i, vklDeselected);
  }
  if (OnLayerSelectionChange) OnLayerSelectionChange(this);
}

void TVarnokeView::LayersSelectByGroupIndex(int32_t iGroupIndex, bool bSelect, bool bUserAction) {
  // Group 0 stands for no group; without this return, selecting one ungrouped layer would select
  // all the ungrouped ones.
  if (iGroupIndex == 0) return;
  bool any = false;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    if (fLayers[i]->GroupIndex() != iGroupIndex) continue;
    any = true;
    fLayers[i]->SetSelectedFlag(bSelect);
    // The mask directly above a member follows it whatever its own group is, but is not notified
    // on its account.
    if (i + 1 < LayersCount() && fLayers[i + 1]->IsMask()) fLayers[i + 1]->SetSelectedFlag(bSelect);
    if (bUserAction) DoLayerNotify(i, bSelect ? vklSelected : vklDeselected);
  }
  if (any && OnLayerSelectionChange) OnLayerSelectionChange(this);
}

void TVarnokeView::LayersSelectMaskOfLayer(int32_t iLayerIndex, bool bSelect, bool bUserAction) {
  if (!fLayerOptions.Contains(loAutoSelectMask)) return;
  const int32_t m = iLayerIndex + 1;
  if (iLayerIndex < 0 || m >= LayersCount() || !fLayers[m]->IsMask()) return;
  // A mask already in the wanted state, for instance after the group call, causes no second
  // notification or event.
  if (fLayers[m]->SelectedFlag() == bSelect) return;
  fLayers[m]->SetSelectedFlag(bSelect);
  if (bUserAction) DoLayerNotify(m, bSelect ? vklSelected : vklDeselected);
  if (OnLayerSelectionChange) OnLayerSelectionChange(this);
}

TVkDoubleRect TVarnokeView::LayersRectD(bool SelOnly, bool ExcludeLayer0) const {
  auto rectOf = [](const TVkLayer* l) {
    return TVkDoubleRect{l->PosXD(), l->PosYD(), l->PosXD() + l->WidthD(),
                         l->PosYD() + l->HeightD()};
  };
  // Layer 0 stays the cropping frame even when ExcludeLayer0 keeps it out of the union.
  const TVkDoubleRect base = rectOf(fLayers[0].get());
  bool any = false;
  TVkDoubleRect out;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    const TVkLayer* l = fLayers[i].get();
    if (i == 0 && ExcludeLayer0) continue;
    if (SelOnly && !l->Selected()) continue;
    TVkDoubleRect r = rectOf(l);
    // With a background from 0 to 100, a cropped layer from 80 to 130 counts as 80 to 100; one
    // from 120 to 150 becomes 120 to 100 and is skipped.
    if (i > 0 && (l->Cropped() || fLayersCropped)) {
      r = {std::max(r.Left, base.Left), std::max(r.Top, base.Top), std::min(r.Right, base.Right),
           std::min(r.Bottom, base.Bottom)};
      if (r.Right <= r.Left || r.Bottom <= r.Top) continue;  // nothing inside the background
    }
    // The first rectangle starts the union with Right and Bottom at 0 or more, and the later max
    // calls cannot lower them: a lone uncropped layer from -50 to -30 gives Left -50 and Right 0.
    if (!any) {
      out = {r.Left, r.Top, std::max(0.0, r.Right), std::max(0.0, r.Bottom)};
      any = true;
      continue;
    }
    out.Left = std::min(out.Left, r.Left);
    out.Top = std::min(out.Top, r.Top);
    out.Right = std::max(out.Right, r.Right);
    out.Bottom = std::max(out.Bottom, r.Bottom);
  }
  return out;
}

// Toward zero into int32, clamped: positions read from a file can lie far outside that range
// (or be NaN, which gives 0), and converting those unclamped is undefined.
static int32_t ClampedInt32(double v) {
  // NaN compares false with both limits, so without this test it would reach the cast.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

TVkRectangle TVarnokeView::LayersRect(bool SelOnly, bool ExcludeLayer0) const {
  const TVkDoubleRect r = LayersRectD(SelOnly, ExcludeLayer0);
  // The size is rounded from the exact edges, not from the truncated position: Left 0.6 and Right
  // 11.2 give x 0 and width 11.
  return {ClampedInt32(r.Left), ClampedInt32(r.Top), ClampedInt32(std::nearbyint(r.Right - r.Left)),
          ClampedInt32(std::nearbyint(r.Bottom - r.Top))};
}

// This is the width of the area covered by the layers together, not of the widest one: layers from
// 0 to 100 and from 150 to 200 give 200.
int32_t TVarnokeView::MaxLayerWidth() const {
  return LayersRect(false, false).width;
}
int32_t TVarnokeView::MaxLayerHeight() const {
  return LayersRect(false, false).height;
}

}  // namespace tessaly
