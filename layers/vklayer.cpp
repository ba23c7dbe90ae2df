// TVkLayer: the properties common to every kind, their change processing, the coordinate
// conversions and the link to the owning view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/vkglobals.h"
#include "io/vkiolimits.h"
#include "layers/layerraster.h"
#include "layers/varnokeview.h"
#include "layers/vklayermessages.h"
#include "layers/vklayersettings.h"
#include "layers/vkxLayers.h"
#include "platform/vkrounding.h"

namespace tessaly {

// Holds the state shared by the layer kinds and the path a change takes. A reported change goes
// through LayerChanged, which stops while fUpdating is set, runs the kind's DoChanged, stamps the
// modification, marks the cached rendering stale if asked and tells the view that a change is
// pending. Bitmap() draws again only when that cache is stale, and hit testing and export read its
// result. A mask acts on the layer directly below it in the view's list, so changes to a mask also
// reach that neighbour's cache.
TVkLayer::TVkLayer(TVarnokeView* Owner) : fOwner(Owner), fGuid(NewGuid()) {
  fModifiedDate = Now();
}

TVkLayer::~TVkLayer() = default;

std::unique_ptr<TVkLayer> TVkLayer::CreateLayer(TVkLayerKind Kind, TVarnokeView* Owner) {
  switch (Kind) {
    case vklkImage:
      return std::make_unique<TVkImageLayer>(Owner);
    case vklkShape:
      return std::make_unique<TVkShapeLayer>(Owner);
    case vklkLine:
      return std::make_unique<TVkLineLayer>(Owner);
    case vklkPolyline:
      return std::make_unique<TVkPolylineLayer>(Owner);
    case vklkText:
      return std::make_unique<TVkTextLayer>(Owner);
    case vklkAngle:
      return std::make_unique<TVkAngleLayer>(Owner);
  }
  // A Kind value that matches no case, which a cast from an integer can produce, ends in an
  // exception rather than a null pointer.
  throw EVkException(LayerInsertionErrorMessage(static_cast<int>(Kind)));
}

void TVkLayer::SetDefaults() {
  // The earlier state is put back at the end instead of false, so a caller that had already muted
  // changes, such as the image constructor, stays muted. Guid, name and font are not reset here.
  const bool wasUpdating = fUpdating;
  fUpdating = true;
  fVisible = true;
  fTransparency = 255;
  fOpacity = 1.0;
  fFillOpacity = 1.0;
  fPosX = fPosY = 0;
  fWidth = fHeight = 0;
  fClientAreaBox = TRect();
  fCropped = false;
  fVisibleBox = true;
  fSelectable = true;
  fLocked = false;
  fOperation = vklNormal;
  fUserData.clear();
  fIsMask = false;
  fMaskInverted = false;
  fDrawOuter = false;
  fRotate = 0;
  fRotateCenterX = fRotateCenterY = 0.5;
  fFlip = fdNone;
  fSelected = false;
  fAlphaEdgeFeathering = 0;
  fGroupIndex = 0;
  fAspectRatioLocked = false;
  fAntiAlias = true;
  fScaleLocking = TVkScaleLocking();
  fRulerMode = vkrmNone;
  fRulerUnits = LayerSettings().DefaultMeasureUnits;
  fTextStyling.Reset();

  fSoftShadow = TVkVSoftShadow();
  fSoftShadow.SetOffsetXD(0);
  fSoftShadow.SetOffsetYD(0);
  fInnerGlow = TVkVSoftShadow();
  fInnerGlow.SetOffsetXD(0);
  fInnerGlow.SetOffsetYD(0);
  fInnerGlow.Intensity = 0;
  fInnerGlow.ShadowColor = {255, 255, 255};

  InvalidateCaches();
  fUpdating = wasUpdating;
}

void TVkLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) LayerChanged(true, true);
}

bool TVkLayer::SupportsFeature(TVkLayerFeatures Feature) const {
  return Feature == vklfRotation || Feature == vklfMoveRotationCenter;
}

void TVkLayer::CreateFont(int32_t points) {
  fFont = std::make_unique<TVkLayerFont>();
  fFont->SetSize(points);
}

// Assigns the fields directly, so no setter runs and no change is reported. The guid is copied
// too, which leaves both layers with the same identity until SetGuid is called. Kind and owner
// stay those of the target.
void TVkLayer::CopyCommonProperties(const TVkLayer& src) {
  fGuid = src.fGuid;
  fPosX = src.fPosX;
  fPosY = src.fPosY;
  // Read through the virtual getter: an image layer with fWidth 0 hands over its bitmap's width,
  // not the 0.
  fWidth = src.WidthD();
  fHeight = src.HeightD();
  fRotate = src.fRotate;
  fRotateCenterX = src.fRotateCenterX;
  fRotateCenterY = src.fRotateCenterY;
  fFlip = src.fFlip;
  fAspectRatioLocked = src.fAspectRatioLocked;
  fOriginalAspectRatio = src.fOriginalAspectRatio;
  fScaleLocking = src.fScaleLocking;
  fClientAreaBox = src.fClientAreaBox;
  fVisible = src.fVisible;
  fVisibleBox = src.fVisibleBox;
  fTransparency = src.fTransparency;
  fOpacity = src.fOpacity;
  fOperation = src.fOperation;
  fAlphaEdgeFeathering = src.fAlphaEdgeFeathering;
  fAntiAlias = src.fAntiAlias;
  fCropped = src.fCropped;
  fDrawOuter = src.fDrawOuter;
  fLocked = src.fLocked;
  fSelectable = src.fSelectable;
  fSelected = src.fSelected;
  fIsMask = src.fIsMask;
  fMaskInverted = src.fMaskInverted;
  fGroupIndex = src.fGroupIndex;
  fName = src.fName;
  fHint = src.fHint;
  fURL = src.fURL;
  fTag = src.fTag;
  fUserData = src.fUserData;
  fBorderColor = src.fBorderColor;
  fBorderWidth = src.fBorderWidth;
  fFillColor = src.fFillColor;
  fFillColor2 = src.fFillColor2;
  fFillGradient = src.fFillGradient;
  fFillOpacity = src.fFillOpacity;
  fSoftShadow = src.fSoftShadow;
  fInnerGlow = src.fInnerGlow;
  fTextStyling = src.fTextStyling;
  // The font is owned by one layer, so the copy gets its own object, or none if the source has
  // none.
  fFont = src.fFont ? std::make_unique<TVkLayerFont>(*src.fFont) : nullptr;
  fRulerMode = src.fRulerMode;
  fRulerUnits = src.fRulerUnits;
  fModifiedDate = src.fModifiedDate;
  // Line and angle layers carry their rotation in their points, which the rendering shows.
  if (src.fKind == vklkLine || src.fKind == vklkAngle) fRotate = 0;
  InvalidateCaches();
}

void TVkLayer::InvalidateCaches() {
  // Only marks the rendering stale. The bitmap object stays and is filled again by the next
  // Bitmap() call.
  fLayerBitmapValid = false;
}

void TVkLayer::LayerChanged(bool ClearCache, bool SetModifiedFlag) {
  // Nothing is remembered while muted: whoever sets fUpdating has to call LayerChanged after
  // clearing it if the change should count.
  if (fUpdating) return;
  DoChanged();
  if (SetModifiedFlag) {
    fModified = true;
    fModifiedDate = Now();
  }
  if (ClearCache) {
    InvalidateCaches();
    const int32_t idx = LayerIndex();
    // An index above 0 also proves that fOwner is set, since LayerIndex answers -1 without an
    // owner.
    if (fIsMask && idx > 0) fOwner->Layer(idx - 1)->InvalidateCaches();
  }
  if (fOwner) fOwner->SetLayersChangePending(true);
}

void TVkLayer::SetGuid(const TGUID& v) {
  SetAndChange(fGuid, v, false);
}

// ---------- geometry ----------

int32_t TVkLayer::PosX() const {
  // Cuts toward zero, so 12.9 gives 12 and -2.7 gives -2, whereas Width() and Height() round.
  return static_cast<int32_t>(Trunc(fPosX));
}
int32_t TVkLayer::PosY() const {
  return static_cast<int32_t>(Trunc(fPosY));
}

// Aligns against layer 0, not against the view. With a base at 0 that is 800 wide and a layer 200
// wide, start gives 0, centre 300 and end 600. Without an owner or layers the answer is 0.
double TVkLayer::ResolveSpecialPos(int32_t v, bool horizontal) const {
  if (!fOwner || fOwner->LayersCount() == 0) return 0;
  const TVkLayer* base = fOwner->Layer(0);
  const int32_t basePos = horizontal ? base->PosX() : base->PosY();
  const int32_t baseSize = horizontal ? base->Width() : base->Height();
  const int32_t size = horizontal ? Width() : Height();
  switch (v) {
    case kLayerPosAlignStart:
      return basePos;
    case kLayerPosAlignCenter:
      return basePos + (baseSize - size) / 2;
    default:
      return basePos + baseSize - size;  // kLayerPosAlignEnd
  }
}

void TVkLayer::SetPosX(int32_t v) {
  // Values from kLayerPosAlignStart up are alignment codes and are never stored as coordinates.
  if (v > kLayerPosAlignStart - 1) {
    if (v > kLayerPosAlignEnd) return;  // other values of the reserved range are ignored
    SetPosXD(ResolveSpecialPos(v, true));
    return;
  }
  SetPosXD(v);
}

void TVkLayer::SetPosY(int32_t v) {
  if (v > kLayerPosAlignStart - 1) {
    if (v > kLayerPosAlignEnd) return;
    SetPosYD(ResolveSpecialPos(v, false));
    return;
  }
  SetPosYD(v);
}

void TVkLayer::SetPosXD(double v) {
  const double old = fPosX;
  fPosX = v;
  // The exact value is already stored, but a step that rounds to 0 is not reported: going from 10
  // to 10.3 changes fPosX without calling DoMoved.
  if (Round(v - old) == 0) return;
  DoMoved(v - old, 0);
  LayerChanged(false, true);
  const int32_t idx = LayerIndex();
  // A moved mask covers another part of the layer below, whose rendering must then be rebuilt.
  // LayerChanged was told not to clear caches, so it is done here, even while fUpdating is set.
  if (fIsMask && idx > 0) fOwner->Layer(idx - 1)->InvalidateCaches();
}

void TVkLayer::SetPosYD(double v) {
  const double old = fPosY;
  fPosY = v;
  if (Round(v - old) == 0) return;
  DoMoved(0, v - old);
  LayerChanged(false, true);
  const int32_t idx = LayerIndex();
  if (fIsMask && idx > 0) fOwner->Layer(idx - 1)->InvalidateCaches();
}

double TVkLayer::WidthD() const {
  return fWidth;
}
double TVkLayer::HeightD() const {
  return fHeight;
}

int32_t TVkLayer::Width() const {
  // At least 1 even for an empty layer, so the conversions that divide by it never divide by zero.
  return static_cast<int32_t>(std::max<int64_t>(1, Round(WidthD())));
}
int32_t TVkLayer::Height() const {
  return static_cast<int32_t>(std::max<int64_t>(1, Round(HeightD())));
}

void TVkLayer::SetWidthD(double v) {
  // Both old sizes are read before the store, because DoResized needs the previous box to work out
  // its scale.
  const double oldW = WidthD(), oldH = HeightD();
  fWidth = v;
  if (Round(v - oldW) == 0) return;
  DoResized(oldW, oldH);
  LayerChanged(false, true);
}

void TVkLayer::SetHeightD(double v) {
  const double oldW = WidthD(), oldH = HeightD();
  fHeight = v;
  if (Round(v - oldH) == 0) return;
  DoResized(oldW, oldH);
  LayerChanged(false, true);
}

void TVkLayer::SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight) {
  SetPosXD(NewPosX);
  SetPosYD(NewPosY);
  const double oldW = WidthD(), oldH = HeightD();
  // Both sizes are stored before DoResized runs, so the kind sees one resize from the old box to
  // the new one instead of two partial ones.
  fWidth = NewWidth;
  fHeight = NewHeight;
  if (Round(NewWidth - oldW) == 0 && Round(NewHeight - oldH) == 0) return;
  DoResized(oldW, oldH);
  LayerChanged(false, true);
}

TRect TVkLayer::LayerRect() const {
  // Right and bottom lie one past the last pixel: position 10 and width 50 give a right edge of
  // 60. SetLayerRect subtracts in the same way, so the two agree.
  return {PosX(), PosY(), PosX() + Width(), PosY() + Height()};
}

void TVkLayer::SetLayerRect(const TRect& r) {
  SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

namespace {
// Brings an angle into -360..360; whole turns become 0.
double NormaliseTurn(double v) {
  // Whole turns are caught first, which leaves the loops a result strictly between -360 and 360.
  // For example 725 becomes 5 and -450 becomes -90.
  if (std::fmod(v, 360.0) == 0) return 0;
  while (v >= 360) v -= 360;
  while (v <= -360) v += 360;
  return v;
}
double PositiveAngle(double v) {
  // Expects a normalised angle, since it adds a single turn: -90 becomes 270.
  return v < 0 ? v + 360 : v;
}
}  // namespace

double TVkLayer::Rotate() const {
  return PositiveAngle(NormaliseTurn(fRotate));
}

void TVkLayer::SetRotate(double v) {
  v = NormaliseTurn(v);
  const double old = Rotate();
  // Compares directions rather than stored numbers, so setting -90 on a layer at 270 does nothing.
  if (PositiveAngle(v) == old) return;
  fRotate = v;
  // The difference is between the two positive angles and is not shortened: turning from 350 to 10
  // passes -340, not 20.
  DoRotated(PositiveAngle(v) - old);
  LayerChanged(true, true);
}

void TVkLayer::SetRotateCenterX(double v) {
  SetAndChange(fRotateCenterX, v, true);
}
void TVkLayer::SetRotateCenterY(double v) {
  SetAndChange(fRotateCenterY, v, true);
}
void TVkLayer::SetFlip(TFlipDir v) {
  SetAndChange(fFlip, v, true);
}
void TVkLayer::SetScaleLocking(TVkScaleLocking v) {
  SetAndChange(fScaleLocking, v, false);
}
void TVkLayer::SetClientAreaBox(const TRect& v) {
  SetAndChange(fClientAreaBox, v, true);
}

// Locking records the current ratio, and unlocking shrinks one side to return to it. With a
// recorded ratio of 2, a 300 by 100 box becomes 200 by 100 and a 200 by 200 box becomes 200 by
// 100. While fUpdating is set only the flag changes.
void TVkLayer::SetAspectRatioLocked(bool v) {
  if (v == fAspectRatioLocked) return;
  fAspectRatioLocked = v;
  if (fUpdating) return;
  const double w = WidthD(), h = HeightD();
  if (v) {
    if (w > 0 && h > 0) fOriginalAspectRatio = w / h;
  } else if (fOriginalAspectRatio > 0 && w > 0 && h > 0) {
    // Re-fit into the current box at the recorded ratio.
    if (w / h > fOriginalAspectRatio)
      SetWidthD(h * fOriginalAspectRatio);
    else
      SetHeightD(w / fOriginalAspectRatio);
  }
  LayerChanged(false, true);
}

int32_t TVkLayer::ConvXScr2Bmp(int32_t x) const {
  if (!fOwner || Width() == 0) return 0;
  const double zoom = fOwner->ZoomX();
  // The layer's offset is removed in screen pixels before the view converts, then the result is
  // scaled from shown size to bitmap size. At zoom 200 and fPosX 10, x 120 becomes 100. If the
  // view maps that to 50, a 100 pixel bitmap shown 50 wide gives 100.
  const int64_t shifted = fOwner->XScr2Bmp(x - static_cast<int32_t>(Trunc(fPosX * zoom / 100)));
  return static_cast<int32_t>(Trunc(static_cast<double>(shifted) * OriginalWidth() / Width()));
}

int32_t TVkLayer::ConvYScr2Bmp(int32_t y) const {
  if (!fOwner || Height() == 0) return 0;
  const double zoom = fOwner->ZoomY();
  const int64_t shifted = fOwner->YScr2Bmp(y - static_cast<int32_t>(Trunc(fPosY * zoom / 100)));
  return static_cast<int32_t>(Trunc(static_cast<double>(shifted) * OriginalHeight() / Height()));
}

int32_t TVkLayer::ConvXBmp2Scr(int32_t x) const {
  if (!fOwner || OriginalWidth() <= 0) return 0;
  // The inverse of ConvXScr2Bmp with the steps in reverse order. Both directions truncate, so a
  // round trip can be off by a pixel.
  const int32_t bx =
      static_cast<int32_t>(Trunc(static_cast<double>(Width()) * x / OriginalWidth()));
  return fOwner->XBmp2Scr(bx) + static_cast<int32_t>(Trunc(fPosX * fOwner->ZoomX() / 100));
}

int32_t TVkLayer::ConvYBmp2Scr(int32_t y) const {
  if (!fOwner || OriginalHeight() <= 0) return 0;
  const int32_t by =
      static_cast<int32_t>(Trunc(static_cast<double>(Height()) * y / OriginalHeight()));
  return fOwner->YBmp2Scr(by) + static_cast<int32_t>(Trunc(fPosY * fOwner->ZoomY() / 100));
}

bool TVkLayer::PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha,
                              int32_t PtTolerance) {
  if (!fOwner || !fVisible) return false;
  const double zoom = fOwner->ZoomX() / 100.0;
  // The tolerance comes in screen pixels and is brought to bitmap pixels: 4 at zoom 50 is 8 when
  // the layer is shown at its own size.
  const double tolerance = PtTolerance / zoom * OriginalWidth() / Width();
  const int32_t bx = ConvXScr2Bmp(ScrX), by = ConvYScr2Bmp(ScrY);
  if (bx < -tolerance || by < -tolerance || bx >= OriginalWidth() + tolerance ||
      by >= OriginalHeight() + tolerance)
    return false;
  if (CanSelectAlpha) return true;
  // For kinds that draw themselves this may trigger a full rendering, so it comes after the cheap
  // box test.
  TVkBitmap* bmp = Bitmap();
  TVkBitmap* alpha = bmp ? bmp->AlphaChannelOpt() : nullptr;
  // Points in the tolerance margin have no alpha value to read and count as hits.
  if (!alpha || bx < 0 || by < 0 || bx >= alpha->Width() || by >= alpha->Height()) return true;
  return alpha->GetScanline(by)[bx] != 0;
}

// ---------- appearance and behaviour ----------

void TVkLayer::SetAlphaEdgeFeathering(int32_t v) {
  fAlphaEdgeFeathering = v;
  if (fKind == vklkImage) {
    if (TVkBitmap* bmp = Bitmap(); bmp && !bmp->IsEmpty()) bmp->AlphaChannel();
  }
  LayerChanged(false, true);
}

bool TVkLayer::Selected() const {
  if (!fOwner) return false;
  // With multiple selection each layer's own flag counts. Otherwise the view's current index
  // decides and fSelected is ignored.
  if (fOwner->LayerOptions().Contains(loAllowMultiSelect)) return fSelected;
  const int32_t cur = fOwner->LayersCurrent();
  return cur >= 0 && cur < fOwner->LayersCount() && fOwner->Layer(cur) == this;
}

void TVkLayer::SetSelected(bool v) {
  if (!fOwner || !fOwner->LayerOptions().Contains(loAllowMultiSelect) || v == fSelected) return;
  fSelected = v;
  fOwner->Update();
  if (fOwner->OnLayerSelectionChange) fOwner->OnLayerSelectionChange(this);
}

void TVkLayer::SetIsMask(bool v) {
  if (v == fIsMask) return;
  // An inverted image mask holds negated pixels, so they are turned back before the role changes.
  // Otherwise the layer would go on as a negative of its picture.
  if (fMaskInverted) SetMaskInverted(false);
  fIsMask = v;
  LayerChanged(true, true);
}

void TVkLayer::SetMaskInverted(bool v) {
  if (!fIsMask) v = false;  // only masks can be inverted
  // Image layers are negated in place, and only when the state flips, so repeating a call does not
  // undo it. Other kinds apply the flag when Bitmap() renders them.
  if (v != fMaskInverted && fKind == vklkImage) {
    if (TVkBitmap* bmp = Bitmap()) NegateBitmap(*bmp);
  }
  fMaskInverted = v;
  LayerChanged(true, true);
}

void TVkLayer::SetGroupIndex(int32_t v) {
  fGroupIndex = v;
  if (v != 0 && LayerIndex() >= 0) {
    // A selected layer extends its selection to its new group, while an unselected one takes over
    // the group's state. Index 0 means no group and leaves the selection alone.
    if (fSelected) {
      fOwner->LayersSelectByGroupIndex(v, true, false);
    } else {
      // fGroupIndex is already set, so the scan can meet this layer itself. If it is the lowest of
      // its group, it stays unselected.
      for (int32_t i = 0; i < fOwner->LayersCount(); ++i) {
        TVkLayer* l = fOwner->Layer(i);
        if (l->GroupIndex() != v) continue;
        if (l->SelectedFlag()) fSelected = true;  // the lowest carrier decides
        break;
      }
    }
    fOwner->Update();
  }
  LayerChanged(false, true);
}

int32_t TVkLayer::LayerIndex() const {
  return fOwner ? fOwner->IndexOfLayer(this) : -1;
}

void TVkLayer::SetLayerIndex(int32_t v) {
  const int32_t idx = LayerIndex();
  if (idx >= 0) fOwner->LayersArrange(idx, v, false);
}

int32_t TVkLayer::GetLayerMaskIndex() const {
  const int32_t idx = LayerIndex();
  if (idx < 0 || idx + 1 >= fOwner->LayersCount()) return -1;
  // Only the layer directly above can be the mask: with a mask at index 2, layer 1 answers 2 and
  // layer 0 answers -1.
  return fOwner->Layer(idx + 1)->IsMask() ? idx + 1 : -1;
}

TVkLayer* TVkLayer::GetLayerMask() const {
  const int32_t m = GetLayerMaskIndex();
  return m < 0 ? nullptr : fOwner->Layer(m);
}

// ---------- free data ----------

void TVkLayer::SetUserData(const void* data, int32_t len) {
  // A negative length counts as 0, which empties the stored data. The bytes are copied, so the
  // caller keeps its buffer.
  len = std::max(0, len);
  fUserData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  LayerChanged(false, true);
}

void TVkLayer::SetUserDataLen(int32_t v) {
  // Growing keeps the present bytes and adds zeros, and shrinking cuts the tail.
  fUserData.resize(static_cast<size_t>(std::max(0, v)));
  LayerChanged(false, true);
}

// ---------- rendering ----------

TVkBitmap* TVkLayer::Bitmap() {
  if (!fLayerBitmap) fLayerBitmap = std::make_unique<TVkBitmap>();
  if (!fLayerBitmapValid) {
    // Transparent white surface, then the kind draws itself; its size comes from the layer
    // (a file's record may claim any), so it passes the allocation guard first.
    RequireImageAllocation("A layer", Width(), Height());
    fLayerBitmap->Allocate(Width(), Height(), vk24RGB, clNone, 255);
    RenderTo(*fLayerBitmap);
    // The mask is made from the finished drawing, and inversion comes last because it works on the
    // mask values.
    if (fIsMask) {
      MakeMaskBitmap(*fLayerBitmap);
      if (fMaskInverted) NegateBitmap(*fLayerBitmap);
    }
    // Set only once everything has succeeded: if the guard or the drawing throws, the next call
    // tries again.
    fLayerBitmapValid = true;
  }
  return fLayerBitmap.get();
}

void TVkLayer::CopyToBitmap(TVkBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight,
                            bool EnableAlpha, bool UseDisplayAR) {
  if (CreateWidth < 1) CreateWidth = OriginalWidth();
  if (CreateHeight < 1) CreateHeight = OriginalHeight();
  TVkBitmap* src = Bitmap();
  // Fitting works on the copy, so the cached rendering keeps its size for later callers.
  Dest.Assign(*src);
  FitCopyToSize(Dest, CreateWidth, CreateHeight, Width(), Height(), EnableAlpha, UseDisplayAR,
                rfFastLinear);
}

// ---------- names ----------

std::string TVkLayer::KindStr() const {
  const std::string kind = LayerKindName(fKind);
  if (!fIsMask) return kind;
  if (fKind == vklkImage) return LayerMessage(kMsgMask);
  return kind + " (" + LayerMessage(kMsgMask) + ")";
}

std::string TVkLayer::GetDefaultName(bool MergeDescription, bool AppendKind) const {
  // A layer without an owner has index -1 and is therefore named "Layer -1".
  const int32_t idx = LayerIndex();
  std::string name = idx == 0 ? LayerMessage(kMsgBackground) : "Layer " + std::to_string(idx);
  if (MergeDescription) {
    if (fKind == vklkShape) {
      // Returns at once, so AppendKind has no effect on a shape once its description is merged.
      return name + ": " + ShapeName(static_cast<const TVkShapeLayer*>(this)->Shape());
    }
    if (fKind == vklkText) {
      const std::string& text = static_cast<const TVkTextLayer*>(this)->Text();
      // Counts bytes, not characters. Shorter texts fall through to the kind suffix.
      if (text.size() > 4) {
        name += ": " + text;
        // The limit covers the prefix too: "Layer 2: " takes 9 of the 25 characters, leaving 16
        // for the text before the dots.
        if (Utf8Length(name) > 25) name = Utf8Prefix(name, 25) + "...";
        return name;
      }
    }
  }
  if (AppendKind) name += ": " + KindStr();
  return name;
}

}  // namespace tessaly
