// TVkImageLayer: a layer that holds its own pixels.
#include <algorithm>

#include "layers/layerraster.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkrounding.h"

namespace tessaly {

// Keeps a layer's pixels in one bitmap that may be larger or smaller than the area the layer
// covers. The shown size is the bitmap's own unless fWidth or fHeight holds a non-zero override.
// The constructors fill the bitmap while fUpdating mutes change reports. Later replacements,
// clears and crops end in LayerChanged, which calls back into DoChanged here. Drawing and export
// take a fitted copy and leave the stored pixels as they are.
TVkImageLayer::TVkImageLayer(TVarnokeView* Owner, TVkBitmap* TemplateBitmap, bool JustAssign)
    : TVkLayer(Owner) {
  fKind = vklkImage;
  fUpdating = true;
  // JustAssign keeps the caller's pointer itself. Otherwise the template lends only its size and
  // pixel format, and its pixels are not copied.
  if (JustAssign && TemplateBitmap) {
    fBitmap = TemplateBitmap;
  } else {
    fBitmap = new TVkBitmap();
    if (TemplateBitmap && !TemplateBitmap->IsEmpty())
      fBitmap->Allocate(TemplateBitmap->Width(), TemplateBitmap->Height(),
                        TemplateBitmap->PixelFormat(), -1, 255);
  }
  SetDefaults();
  fUpdating = false;
}

TVkImageLayer::TVkImageLayer(TVarnokeView* Owner, int32_t Width, int32_t Height)
    : TVkImageLayer(Owner) {
  fBitmap->Allocate(Width, Height, vk24RGB, -1, 255);
}

TVkImageLayer::TVkImageLayer(TVarnokeView* Owner, TVkLayer* TemplateLayer, double QualityFactor,
                             bool CropAlphaAfter)
    : TVkImageLayer(Owner) {
  // The delegated constructor has already cleared the flag, and CropAlpha below would otherwise
  // report a change.
  fUpdating = true;
  CopyCommonProperties(*TemplateLayer);
  const int32_t w =
      static_cast<int32_t>(std::max<int64_t>(1, Round(TemplateLayer->Width() * QualityFactor)));
  const int32_t h =
      static_cast<int32_t>(std::max<int64_t>(1, Round(TemplateLayer->Height() * QualityFactor)));
  TemplateLayer->CopyToBitmap(*fBitmap, w, h, true, false);
  // The rendering already shows the frame of the vector kinds.
  fBorderColor = clNone;
  // A 200 wide template at factor 0.5 gives a 100 pixel bitmap and fWidth 200, so the layer still
  // covers 200. This must precede CropAlpha, which scales by the shown size.
  fWidth = TemplateLayer->Width() == w ? 0 : TemplateLayer->Width();
  fHeight = TemplateLayer->Height() == h ? 0 : TemplateLayer->Height();
  if (CropAlphaAfter) CropAlpha();
  fUpdating = false;
  fModified = false;
}

TVkImageLayer::~TVkImageLayer() {
  ReleaseBitmap();
}

void TVkImageLayer::ReleaseBitmap() {
  if (fFreeBitmapOnDestroy) delete fBitmap;
  fBitmap = nullptr;
}

void TVkImageLayer::SetDefaults() {
  TVkLayer::SetDefaults();
  fBorderColor = clNone;
  fBorderWidth = 1;
  fResampleFilter = rfFastLinear;
  fUseResampleFilter = false;
  fMagnify = TVkLayerMagnification();
  fApplySmoothing = clNone;
}

bool TVkImageLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature == vklfBorder || Feature == vklfAspectRatio || TVkLayer::SupportsFeature(Feature);
}

double TVkImageLayer::WidthD() const {
  if (fWidth != 0) return fWidth;
  return fBitmap ? fBitmap->Width() : 0;
}

double TVkImageLayer::HeightD() const {
  if (fHeight != 0) return fHeight;
  return fBitmap ? fBitmap->Height() : 0;
}

int32_t TVkImageLayer::OriginalWidth() const {
  return fBitmap ? fBitmap->Width() : 0;
}
int32_t TVkImageLayer::OriginalHeight() const {
  return fBitmap ? fBitmap->Height() : 0;
}

void TVkImageLayer::RestoreSize() {
  fWidth = fHeight = 0;
  LayerChanged(false, true);
}

void TVkImageLayer::DoChanged() {
  if (fBitmap) {
    if (TVkBitmap* alpha = fBitmap->AlphaChannelOpt()) alpha->SetFull(false);
  }
}

void TVkImageLayer::SetBitmapEx(TVkBitmap* bmp, bool DoCopy) {
  if (!bmp) return;
  if (DoCopy) {
    if (bmp != fBitmap) fBitmap->Assign(*bmp);
  } else if (bmp != fBitmap) {
    // The old bitmap is released under the old ownership flag before the flag is set for the new
    // one, which the layer now deletes itself.
    ReleaseBitmap();
    fBitmap = bmp;
    fFreeBitmapOnDestroy = true;
  }
  LayerChanged(true, true);
  if (fOwner) fOwner->SyncCurrentLayerBitmap();
}

void TVkImageLayer::Clear(TColor FillColor, int32_t Width, int32_t Height) {
  fBitmap->Allocate(std::max(1, Width), std::max(1, Height), vk24RGB,
                    static_cast<double>(FillColor), 255);
  fWidth = fHeight = 0;
  // Muting the position setters leaves one report, at the end, for the whole clear.
  const bool wasUpdating = fUpdating;
  fUpdating = true;
  if (Width <= 1) SetPosXD(1);
  if (Height <= 1) SetPosYD(1);
  fUpdating = wasUpdating;
  LayerChanged(true, true);
}

bool TVkImageLayer::CropAlpha() {
  TRect box;
  if (!AlphaBounds(*fBitmap, box)) return false;
  const double oldW = fBitmap->Width(), oldH = fBitmap->Height();
  // Taken before the crop, because WidthD follows the bitmap when fWidth is 0. With a 100 pixel
  // bitmap shown at 200 and a box of 10 to 59, the scale is 2, fPosX grows by 20 and fWidth
  // becomes 100.
  const double scaleX = WidthD() / oldW, scaleY = HeightD() / oldH;
  fBitmap->Crop(box.Left, box.Top, box.Right, box.Bottom, clWhite);
  const double newW = box.Right - box.Left + 1, newH = box.Bottom - box.Top + 1;
  fPosX += box.Left * scaleX;
  fPosY += box.Top * scaleY;
  if (fWidth != 0) fWidth *= newW / oldW;
  if (fHeight != 0) fHeight *= newH / oldH;
  LayerChanged(true, true);
  return true;
}

void TVkImageLayer::Update(bool ForceUpdate) {
  const bool pixelsChanged = fBitmap && fBitmap->Modified_UpdateLayer();
  // Outside layer editing mode the bitmap's flag is left set, so a later call can still pick the
  // change up.
  if (ForceUpdate || (pixelsChanged && fOwner && fOwner->LayerEditingMode())) {
    if (fBitmap) fBitmap->SetModified_UpdateLayer(false);
    LayerChanged(true, true);
  }
}

void TVkImageLayer::CopyToBitmap(TVkBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight,
                                 bool EnableAlpha, bool UseDisplayAR) {
  if (CreateWidth < 1) CreateWidth = OriginalWidth();
  if (CreateHeight < 1) CreateHeight = OriginalHeight();
  if (!fBitmap || fBitmap->IsEmpty()) {
    Dest.Allocate(0, 0, vk24RGB, -1, 255);  // fails on purpose: empty, format kept
    return;
  }
  Dest.Assign(*fBitmap);
  FitCopyToSize(Dest, CreateWidth, CreateHeight, Width(), Height(), EnableAlpha, UseDisplayAR,
                fResampleFilter, fBorderColor, fBorderWidth);
}

}  // namespace tessaly
