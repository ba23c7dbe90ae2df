// Layer merging on the view: pairwise and list merges, baking rotations and sizes into image
// layers, and ComposeLayers with its per-layer preparation (size, frame, flip, feathering,
// glow, shadow). The pixel work of two layers is ComposeBitmaps (vkcompose).
#include <algorithm>
#include <cmath>
#include <memory>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"
#include "io/vkiolimits.h"
#include "layers/varnokeview.h"
#include "layers/vkcompose.h"
#include "layers/vkmergeeffects.h"
#include "platform/vkrounding.h"
#include "proc/vkshadow.h"

namespace tessaly {

namespace {

const TVkPixelFormats kComposerFormats{vk1g, vk8p, vk8g, vk16g, vk24RGB};

// A layer's picture made ready for composing, at its place in background pixels.
struct PreparedPicture {
  std::unique_ptr<TVkBitmap> Bitmap;  // none: Width x Height of white with alpha 0
  int X = 0, Y = 0;
  int Width = 0, Height = 0;
};

// A layer position truncated to whole pixels and held inside the int range (the compositor
// refuses anything that far out with a clear error).
int ClampPosition(double v) {
  if (!(v > -2e9)) return -2000000000;  // also NaN
  if (v > 2e9) return 2000000000;
  return static_cast<int>(Trunc(v));
}

// A hidden or entirely transparent layer adds only its extent to a merge (white, alpha 0): it is
// neither rendered nor given a picture, however large it claims to be.
bool AddsNoPixels(const TVkLayer& layer) {
  return !layer.Visible() || layer.Transparency() <= 0 || layer.Opacity() <= 0;
}

TResampleFilter FilterFor(TVkLayer& layer, TResampleFilter viewFilter) {
  if (layer.Kind() == vklkImage) {
    auto& img = static_cast<TVkImageLayer&>(layer);
    if (img.UseResampleFilter()) return img.ResampleFilter();
  }
  return viewFilter;
}

// Renders one layer for merging on a work copy; the layer keeps its own pixels. A soft shadow
// grows the picture, and the layer's position moves so that the merged layer includes it.
PreparedPicture PrepareMergeBitmap(TVkLayer& layer, int32_t index, TResampleFilter filter) {
  PreparedPicture p;
  p.X = ClampPosition(layer.PosXD());
  p.Y = ClampPosition(layer.PosYD());
  const int w = layer.Width(), h = layer.Height();
  // The merged picture covers every layer, so each must fit the allocation guard.
  if (w > 0 && h > 0) RequireImageAllocation("A layer", w, h);
  p.Width = std::max(w, 0);
  p.Height = std::max(h, 0);
  if (AddsNoPixels(layer) || (w < 2 && h < 2)) return p;
  TVkBitmap* source = layer.Bitmap();
  if (!source || source->IsEmpty()) return p;
  p.Bitmap = std::make_unique<TVkBitmap>();
  p.Bitmap->AssignEx(*source, false);
  TVkBitmap& bmp = *p.Bitmap;
  const double z =
      (static_cast<double>(w) / bmp.Width() + static_cast<double>(h) / bmp.Height()) / 2;

  if (bmp.Width() != w || bmp.Height() != h) bmp.Resample(w, h, FilterFor(layer, filter));
  const bool frame = layer.Kind() == vklkLine || layer.BorderColor() != clNone;
  if (frame && layer.BorderWidth() >= 1 && !bmp.IsEmpty()) {
    bmp.CheckFormat({vk24RGB}, true);
    DrawLayerFrame(bmp, layer.BorderColor() == clNone ? clBlack : layer.BorderColor(),
                   layer.BorderWidth());
  }
  if (layer.Flip() != fdNone) bmp.Flip(layer.Flip());
  if (layer.AlphaEdgeFeathering() >= 1)
    FeatherAlphaEdges(bmp, static_cast<int>(Trunc(layer.AlphaEdgeFeathering() * z)));
  const TVkVSoftShadow& glow = layer.InnerGlow();
  if (glow.Enabled) {
    bmp.CheckFormat({vk24RGB}, true);
    ApplyInnerShadow(bmp, static_cast<int>(Trunc(glow.Radius * z)),
                     static_cast<int>(Trunc(glow.OffsetXD() * z)),
                     static_cast<int>(Trunc(glow.OffsetYD() * z)), TRGB2TColor(glow.ShadowColor),
                     glow.Intensity);
  }
  const TVkVSoftShadow& shadow = layer.SoftShadow();
  if (shadow.Enabled && index >= 1) {
    const int w0 = bmp.Width(), h0 = bmp.Height();
    const double radius = static_cast<double>(Trunc(shadow.Radius * z));
    const int offsetX = static_cast<int>(Trunc(shadow.OffsetXD() * z));
    const int offsetY = static_cast<int>(Trunc(shadow.OffsetYD() * z));
    // The shadow grows the picture by its radius and offsets, which come from layer files too.
    const int64_t grow = SoftShadowGrowth(radius, offsetX, offsetY);
    RequireImageAllocation("A layer with its soft shadow", w0 + grow, h0 + grow);
    AddSoftShadowToBitmap(bmp, radius, offsetX, offsetY, true, TRGB2TColor(shadow.ShadowColor),
                          shadow.Intensity, VkGlobalSettings().LayerShadowAlphaThreshold());
    const int dw = bmp.Width() - w0, dh = bmp.Height() - h0;
    p.X -= dw / 2;
    p.Y -= dh / 2;
    layer.SetPosXD(layer.PosXD() - dw / 2.0);
    layer.SetPosYD(layer.PosYD() - dh / 2.0);
  } else if (layer.Kind() == vklkImage) {
    const TColor smoothing = static_cast<TVkImageLayer&>(layer).fApplySmoothing;
    if (smoothing != clNone) {
      bmp.CheckFormat({vk24RGB}, true);
      ApplyInnerShadow(bmp, static_cast<int>(Trunc(z)), 0, 0, smoothing, 100);
    }
  }
  // The compositor reads 1-bit, palette, gray and 24-bit rows only.
  bmp.CheckFormat(kComposerFormats, true);
  return p;
}

// The mask layer's picture as 8-bit gray at the mask layer's size.
std::unique_ptr<TVkBitmap> PrepareMask(TVkLayer& maskLayer, TResampleFilter filter) {
  RequireImageAllocation("A mask layer", maskLayer.Width(), maskLayer.Height());
  auto m = std::make_unique<TVkBitmap>();
  TVkBitmap* src = maskLayer.Bitmap();
  if (!src || src->IsEmpty()) {
    m->Allocate(maskLayer.Width(), maskLayer.Height(), vk8g, 0, 255);
    return m;
  }
  m->AssignEx(*src, false);
  m->RemoveAlphaChannel(false);
  if (m->PixelFormat() != vk8g) m->SetPixelFormat(vk8g);
  if (m->Width() != maskLayer.Width() || m->Height() != maskLayer.Height())
    m->Resample(maskLayer.Width(), maskLayer.Height(), filter);
  return m;
}

TVkComposeSource SourceOf(TVkLayer& layer, PreparedPicture& p) {
  TVkComposeSource s;
  s.Bitmap = p.Bitmap.get();
  s.Width = p.Width;
  s.Height = p.Height;
  s.X = p.X;
  s.Y = p.Y;
  s.Visible = layer.Visible();
  s.Transparency = std::clamp(layer.Transparency(), 0, 255);
  s.Opacity = std::clamp(layer.Opacity(), 0.0, 1.0);
  s.Operation = layer.Operation();
  return s;
}

// Whether PrepareMergeBitmap hands back the layer's own bitmap unchanged: shown, at its natural
// size, without frame, flip, feathering, glow, shadow or smoothing.
bool RendersAsItIs(TVkLayer& layer, int32_t index) {
  if (layer.Kind() != vklkImage || !layer.Visible()) return false;
  const TVkBitmap* b = layer.Bitmap();
  const int w = layer.Width(), h = layer.Height();
  if (!b || b->IsEmpty() || (w < 2 && h < 2) || b->Width() != w || b->Height() != h) return false;
  return !(layer.BorderColor() != clNone && layer.BorderWidth() >= 1) && layer.Flip() == fdNone &&
         layer.AlphaEdgeFeathering() < 1 && !layer.InnerGlow().Enabled &&
         !(layer.SoftShadow().Enabled && index >= 1) &&
         static_cast<TVkImageLayer&>(layer).fApplySmoothing == clNone;
}

// The composition of upper over lower (with an optional mask layer) into dest. With inPlace
// and a lower layer that renders as it is, the composition goes into the lower layer's own
// bitmap when the result keeps its rectangle; the answer tells whether it did.
bool ComposeLayers(TVkLayer& lower, int32_t lowerIndex, TVkLayer& upper, int32_t upperIndex,
                   TVkLayer* mask, bool forceCrop, bool lowerIsBackground, TColor background,
                   TResampleFilter filter, TVkBitmap& dest, bool inPlace = false) {
  for (TVkLayer* l : {&lower, &upper})
    if (l->Kind() == vklkImage && l->Bitmap() && !l->Bitmap()->IsEmpty())
      l->Bitmap()->CheckFormat(kComposerFormats, true);
  const bool lowerAsItIs = inPlace && RendersAsItIs(lower, lowerIndex);
  PreparedPicture lo;
  if (!lowerAsItIs) lo = PrepareMergeBitmap(lower, lowerIndex, filter);
  PreparedPicture up = PrepareMergeBitmap(upper, upperIndex, filter);
  TVkComposeSource us = SourceOf(upper, up);
  std::unique_ptr<TVkBitmap> maskBmp;
  TVkComposeMask m;
  if (mask) {
    maskBmp = PrepareMask(*mask, filter);
    m = {maskBmp.get(), ClampPosition(mask->PosXD()), ClampPosition(mask->PosYD())};
  }
  const bool crop = forceCrop || (upper.Cropped() && lowerIsBackground);
  const TColor bg = ColorToRGB(background);
  if (lowerAsItIs) {
    PreparedPicture own;  // the layer's bitmap itself, not a copy
    own.X = ClampPosition(lower.PosXD());
    own.Y = ClampPosition(lower.PosYD());
    TVkComposeSource ls = SourceOf(lower, own);
    ls.Bitmap = lower.Bitmap();
    if (ComposeBitmapsInPlace(ls, us, mask ? &m : nullptr, crop, bg)) return true;
    lo = PrepareMergeBitmap(lower, lowerIndex, filter);  // no side effects for such a layer
  }
  TVkComposeSource ls = SourceOf(lower, lo);
  ComposeBitmaps(ls, us, mask ? &m : nullptr, crop, bg, dest);
  return false;
}

// Where the merged layer lies: with the background, at its corner unless the upper layer
// reaches further left or up (and is not cropped to it); otherwise at the smaller position.
void PlaceMerged(TVkLayer& merged, TVkLayer& lo, bool loIsBackground, TVkLayer& hi, bool cropped) {
  double x = lo.PosXD(), y = lo.PosYD();
  if (loIsBackground) {
    if (hi.PosXD() < x && !cropped) x = hi.PosXD();
    if (hi.PosYD() < y && !cropped) y = hi.PosYD();
  } else {
    x = std::min(x, hi.PosXD());
    y = std::min(y, hi.PosYD());
  }
  merged.SetPosXD(std::trunc(x));
  merged.SetPosYD(std::trunc(y));
  merged.SetLocked(lo.Locked());
  merged.SetVisibleBox(lo.VisibleBox());
  merged.SetSelectable(lo.Selectable());
}

// The indexes a Fix operation works on: -2 the selected layers, -3 all, else that one.
std::vector<int32_t> ChosenLayers(const TVarnokeView& view, int32_t index) {
  std::vector<int32_t> out;
  if (index >= 0) {
    view.Layer(index);  // raises for an invalid index
    out.push_back(index);
  } else {
    for (int32_t i = 0; i < view.LayersCount(); ++i)
      if (index == -3 || (index == -2 && view.Layer(i)->Selected())) out.push_back(i);
  }
  return out;
}

// Holds the view's updates for the life of the object, then raises the picture-changed signal.
class UpdateHold {
 public:
  explicit UpdateHold(TVarnokeView& v) : fView(v) { fView.LockUpdate(); }
  ~UpdateHold() {
    fView.UnlockUpdate();
    fView.ImageChange();
  }

 private:
  TVarnokeView& fView;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void TVarnokeView::LayersFixSizes(int32_t LayerIndex) {
  for (int32_t i : ChosenLayers(*this, LayerIndex)) {
    TVkLayer* l = Layer(i);
    if (l->Kind() != vklkImage || l->IsOriginalSize()) continue;
    auto* img = static_cast<TVkImageLayer*>(l);
    const int w = img->Width(), h = img->Height();
    TVkBitmap* bmp = img->Bitmap();
    if (bmp && !bmp->IsEmpty() && (bmp->Width() != w || bmp->Height() != h)) {
      RequireImageAllocation("A layer", w, h);
      bmp->Resample(w, h, FilterFor(*img, fLayersMergeFilter));
    }
    img->RestoreSize();
  }
}

void TVarnokeView::LayersFixRotations(int32_t LayerIndex) {
  bool changed = false;
  for (int32_t i : ChosenLayers(*this, LayerIndex)) {
    TVkLayer* l = Layer(i);
    if (l->Rotate() == 0) continue;
    if (l->Kind() == vklkPolyline) {
      // The points already show the rotation: keep them and drop the angle.
      auto* poly = static_cast<TVkPolylineLayer*>(l);
      const std::vector<TVkDPoint> turned = poly->Points();
      poly->SetRotate(0);
      poly->SetPoints(turned);
      changed = true;
      continue;
    }
    if (l->Kind() != vklkImage) continue;
    auto* img = static_cast<TVkImageLayer*>(l);
    TVkBitmap* bmp = img->Bitmap();
    if (!bmp || bmp->IsEmpty()) continue;
    LayersFixSizes(i);
    bmp->AlphaChannel();
    if (img->BorderWidth() > 0 && img->BorderColor() != clNone) {
      bmp->CheckFormat({vk24RGB}, true);
      DrawLayerFrame(*bmp, img->BorderColor(), img->BorderWidth());
      img->SetBorderWidth(0);
    }
    const double angle = img->Rotate();
    const int w = bmp->Width(), h = bmp->Height();
    bmp->Rotate(angle, fLayersRotationFilter, -1);  // -1 resolves to black; alpha gets 0
    // The layer moves by the smallest rotated corner, about the rotation centre.
    const double cx = Trunc(w * img->RotateCenterX()), cy = Trunc(h * img->RotateCenterY());
    const double rad = -angle * M_PI / 180.0;  // counter-clockwise on screen, y down
    double minX = 1e300, minY = 1e300;
    for (auto [px, py] : {std::pair<double, double>{0, 0},
                          {double(w), 0},
                          {double(w), double(h)},
                          {0, double(h)}}) {
      const double dx = px - cx, dy = py - cy;
      minX = std::min(minX, cx + dx * std::cos(rad) - dy * std::sin(rad));
      minY = std::min(minY, cy + dx * std::sin(rad) + dy * std::cos(rad));
    }
    img->SetPosXD(img->PosXD() + minX);
    img->SetPosYD(img->PosYD() + minY);
    img->RestoreSize();
    img->SetRotate(0);
    // Above the background, keep only the non-transparent pixels; the layer moves by the crop.
    if (i > 0) img->CropAlpha();
    changed = true;
  }
  if (changed) Update();
}

void TVarnokeView::LayersMergeTo(int32_t Layer1, int32_t Layer2, TVkBitmap* Destination) {
  if (!Destination) throw EVkException("Invalid Destination");
  MergeLayersInto(Layer1, Layer2, *Destination, false);
}

bool TVarnokeView::MergeLayersInto(int32_t Layer1, int32_t Layer2, TVkBitmap& Destination,
                                   bool InPlace) {
  for (int32_t idx : {Layer1, Layer2}) {
    TVkLayer* l = Layer(idx);
    if (l->Kind() == vklkImage || AddsNoPixels(*l)) continue;
    auto img = std::make_unique<TVkImageLayer>(this, l, 1.0, false);
    ExtractLayerRaw(idx);
    InsertLayerRaw(idx, std::move(img));
  }
  const int32_t lo = std::min(Layer1, Layer2), hi = std::max(Layer1, Layer2);
  TVkLayer& lower = *Layer(lo);
  TVkLayer& upper = *Layer(hi);
  if (upper.IsMask()) {
    // A layer merged with its own mask: the layer over a transparent copy of itself.
    TVkImageLayer blank(this, lower.Bitmap());
    blank.Bitmap()->Fill(clBlack);
    blank.Bitmap()->AlphaChannel()->Fill(0);
    blank.SetPosXD(lower.PosXD());
    blank.SetPosYD(lower.PosYD());
    ComposeLayers(blank, lo, lower, lo, &upper, false, lo == 0, fBackground, fLayersMergeFilter,
                  Destination);
    return false;
  }
  TVkLayer* mask = hi + 1 < LayersCount() && Layer(hi + 1)->IsMask() ? Layer(hi + 1) : nullptr;
  return ComposeLayers(lower, lo, upper, hi, mask, false, lo == 0, fBackground, fLayersMergeFilter,
                       Destination, InPlace);
}

void TVarnokeView::LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  Layer(Layer1);
  Layer(Layer2);
  UpdateHold hold(*this);
  if (fLayerOptions.Contains(loAutoUndoChangesByCode)) SaveUndoStep("Merge Layers");
  const int32_t lo = std::min(Layer1, Layer2), hi = std::max(Layer1, Layer2);
  LayersFixRotations(lo);
  LayersFixRotations(hi);
  // The merged layer's bitmap: the composition, or the lower layer's own bitmap when the
  // composition went into it (the lower layer is destroyed below).
  auto merged = std::make_unique<TVkImageLayer>(this);
  if (fLayersCropped) Layer(hi)->SetCropped(true);
  if (MergeLayersInto(lo, hi, *merged->Bitmap(), true))
    merged->Bitmap()->Swap(*Layer(lo)->Bitmap());
  PlaceMerged(*merged, *Layer(lo), lo == 0, *Layer(hi), fLayersCropped || Layer(hi)->Cropped());
  if (RemoveUpperLayer) {
    if (hi + 1 < LayersCount() && Layer(hi + 1)->IsMask()) ExtractLayerRaw(hi + 1);
    ExtractLayerRaw(hi);
  }
  ExtractLayerRaw(lo);
  SetLayersCurrentRaw(-1);
  InsertLayerRaw(lo, std::move(merged));
  SetLayersCurrent(lo);
}

void TVarnokeView::LayersMerge(const std::vector<int32_t>& LayerList) {
  for (int32_t i : LayerList) Layer(i);
  if (LayerList.size() == 1) return;
  if (LayerList.size() == 2 && Layer(LayerList[1])->IsMask() && LayerList[1] == LayerList[0] + 1) {
    LayersMerge(LayerList[0], LayerList[1], true);
    return;
  }
  if (LayerList.empty() && LayersCount() == 2 && Layer(1)->IsMask()) {
    LayersMerge(0, 1, true);
    return;
  }
  if (LayerList.empty() && LayersCount() < 2) return;

  if (fLayerOptions.Contains(loAutoUndoChangesByCode)) SaveUndoStep("Merge Layers");
  // The layers to merge, by identity (indexes move while merging), masks left out.
  std::vector<TVkLayer*> chosen;
  if (LayerList.empty()) {
    for (int32_t i = 0; i < LayersCount(); ++i)
      if (!Layer(i)->IsMask()) chosen.push_back(Layer(i));
  } else {
    for (int32_t i : LayerList)
      if (!Layer(i)->IsMask()) chosen.push_back(Layer(i));
  }
  if (chosen.size() < 2) return;
  const int32_t base = IndexOfLayer(chosen.front());
  const bool all = LayerList.empty();
  const size_t n = chosen.size();
  SetLayersCurrentRaw(-1);
  {
    UpdateHold hold(*this);
    TVkLayer* b = chosen.front();
    for (size_t k = 1; k < n; ++k) {
      if (all && OnProgress)
        OnProgress(this, MulDiv(static_cast<int>(k), 100, static_cast<int>(n)));
      int32_t li = IndexOfLayer(chosen[k]);
      if (chosen[k]->Kind() != vklkImage && !AddsNoPixels(*chosen[k])) {
        auto img = std::make_unique<TVkImageLayer>(this, chosen[k], 1.0, false);
        chosen[k] = img.get();
        ExtractLayerRaw(li);
        InsertLayerRaw(li, std::move(img));
      } else if (chosen[k]->Kind() == vklkImage) {
        LayersFixRotations(li);
      }
      TVkLayer* l = chosen[k];
      li = IndexOfLayer(l);
      TVkLayer* mask = li + 1 < LayersCount() && Layer(li + 1)->IsMask() ? Layer(li + 1) : nullptr;
      const int32_t bi = IndexOfLayer(b);
      auto merged = std::make_unique<TVkImageLayer>(this);
      if (ComposeLayers(*b, bi, *l, li, mask, fLayersCropped, base == 0, fBackground,
                        fLayersMergeFilter, *merged->Bitmap(), true))
        merged->Bitmap()->Swap(*b->Bitmap());  // b is destroyed below
      PlaceMerged(*merged, *b, base == 0, *l, fLayersCropped || l->Cropped());
      TVkLayer* newBase = merged.get();
      InsertLayerRaw(bi, std::move(merged));
      ExtractLayerRaw(IndexOfLayer(b));
      if (mask) ExtractLayerRaw(IndexOfLayer(mask));
      ExtractLayerRaw(IndexOfLayer(l));
      b = newBase;
    }
  }
  if (all && OnFinishWork) OnFinishWork(this);
  SetLayersCurrent(base);
}

void TVarnokeView::LayersMerge(bool IncludeBackground) {
  std::vector<int32_t> list;
  if (!MultiSelect()) {
    if (IncludeBackground && fLayersCurrent > 0) LayersMerge(0, fLayersCurrent, true);
    return;
  }
  if (LayersSelCount(true) == 0) return;
  if (IncludeBackground) list.push_back(0);
  for (int32_t i = 0; i < LayersCount(); ++i)
    if (Layer(i)->Selected() && !(IncludeBackground && i == 0)) list.push_back(i);
  if (list.size() >= 2) LayersMerge(list);
}

void TVarnokeView::LayersMergeAll(bool /*AlphaCompositing*/) {
  // Without a display to paint through, the non-compositing form composes as well.
  LayersMerge(std::vector<int32_t>{});
}

bool TVarnokeView::LayersSaveMergedTo(TVkBitmap* Destination, bool /*FastOutput*/) {
  if (!Destination) throw EVkException("Invalid Destination");
  // A transient view holding a copy of every layer (vector kinds as their renderings).
  TVarnokeView copy;
  copy.SetLayersCropped(fLayersCropped);
  copy.SetLayersMergeFilter(fLayersMergeFilter);
  copy.SetLayersRotationFilter(fLayersRotationFilter);
  copy.SetBackground(fBackground);
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVkLayer* src = Layer(i);
    std::unique_ptr<TVkImageLayer> l;
    if (src->Kind() == vklkImage) {
      l = std::make_unique<TVkImageLayer>(&copy);
      l->AssignCommonProperties(*src);
      auto* img = static_cast<TVkImageLayer*>(src);
      if (img->Bitmap()) l->Bitmap()->AssignEx(*img->Bitmap(), false);
      l->SetResampleFilter(img->ResampleFilter());
      l->SetUseResampleFilter(img->UseResampleFilter());
      l->fApplySmoothing = img->fApplySmoothing;
    } else {
      l = std::make_unique<TVkImageLayer>(&copy, src, 1.0, false);
    }
    if (i == 0) copy.ExtractLayerRaw(0);
    copy.InsertLayerRaw(i, std::move(l));
  }
  copy.SetLayersCurrentRaw(-1);
  copy.SetLayersCurrent(0);
  if (copy.LayersCount() > 1) copy.LayersMergeAll(true);
  Destination->AssignEx(*copy.Layer(0)->Bitmap(), false);
  return true;
}

}  // namespace tessaly
