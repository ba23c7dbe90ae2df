// Layers: the elements of a view's stack, placed over the background with their own position,
// size, rotation, transparency and effects. TVkImageLayer holds pixels; the other kinds hold
// vector objects and render themselves into a bitmap on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "layers/vklayertypes.h"
#include "platform/vkdatetime.h"
#include "platform/vkguid.h"
#include "platform/vkstreams.h"

namespace tessaly {

class TVarnokeView;
class TVkLayersReader;
class TVkLayersWriter;

// Shadow settings, used for a layer's drop shadow and its inner glow.
class TVkVSoftShadow {
 public:
  bool Enabled = false;
  double Radius = 3.0;
  int32_t Intensity = 100;  // percent, 0..100
  TRGB ShadowColor = {0, 0, 0};

  // The offsets are kept as doubles; the integer properties read them rounded to nearest.
  int32_t OffsetX() const;
  int32_t OffsetY() const;
  void SetOffsetX(int32_t v) { fOffsetX = v; }
  void SetOffsetY(int32_t v) { fOffsetY = v; }
  double OffsetXD() const { return fOffsetX; }
  double OffsetYD() const { return fOffsetY; }
  void SetOffsetXD(double v) { fOffsetX = v; }
  void SetOffsetYD(double v) { fOffsetY = v; }

  // Offsets from a direction in degrees (counter-clockwise from the positive x axis, y down)
  // and a distance in pixels, and back.
  void SetByAngleAndDist(double Angle, double Distance);
  void GetAngleAndDist(double& Angle, double& Distance) const;

  bool operator==(const TVkVSoftShadow&) const = default;

 private:
  double fOffsetX = 3;
  double fOffsetY = 3;
};

// Special PosX/PosY values that align a layer with layer 0 of its owner.
constexpr int32_t kLayerPosAlignStart = 2147483636;   // left (top) edges together
constexpr int32_t kLayerPosAlignCenter = 2147483637;  // centred
constexpr int32_t kLayerPosAlignEnd = 2147483638;     // right (bottom) edges together

class TVkLayer {
 public:
  explicit TVkLayer(TVarnokeView* Owner);
  virtual ~TVkLayer();
  TVkLayer(const TVkLayer&) = delete;
  TVkLayer& operator=(const TVkLayer&) = delete;

  // A new layer of the given kind (Owner may be null for transient layers).
  static std::unique_ptr<TVkLayer> CreateLayer(TVkLayerKind Kind, TVarnokeView* Owner);
  // Takes every common property of src (identity included) without change processing.
  void AssignCommonProperties(const TVkLayer& src) { CopyCommonProperties(src); }

  // --- virtual operations ---
  // The layer rendered at Width x Height (an image layer: its own bitmap). A mask layer's
  // rendering is 8-bit grey, negated when MaskInverted.
  virtual TVkBitmap* Bitmap();
  // Copies the layer into Dest, CreateWidth/CreateHeight below 1 meaning the original size.
  virtual void CopyToBitmap(TVkBitmap& Dest, int32_t CreateWidth = -1, int32_t CreateHeight = -1,
                            bool EnableAlpha = true, bool UseDisplayAR = false);
  // One layers-file record of this kind (written from or read into this layer).
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                            int32_t VKNVersion) = 0;
  // Refreshes the layer after outside changes of its content; kinds drawn from their own
  // properties only have something to do when forced.
  virtual void Update(bool ForceUpdate);
  virtual bool SupportsFeature(TVkLayerFeatures Feature) const;

  // --- identity and ownership ---
  TVkLayerKind Kind() const { return fKind; }
  const TGUID& Guid() const { return fGuid; }
  void SetGuid(const TGUID& v);
  TVarnokeView* Owner() const { return fOwner; }
  void SetOwner(TVarnokeView* v) { fOwner = v; }

  // --- geometry ---
  int32_t PosX() const;
  int32_t PosY() const;
  void SetPosX(int32_t v);
  void SetPosY(int32_t v);
  double PosXD() const { return fPosX; }
  double PosYD() const { return fPosY; }
  void SetPosXD(double v);
  void SetPosYD(double v);
  virtual double WidthD() const;
  virtual double HeightD() const;
  void SetWidthD(double v);
  void SetHeightD(double v);
  int32_t Width() const;
  int32_t Height() const;
  void SetWidth(int32_t v) { SetWidthD(v); }
  void SetHeight(int32_t v) { SetHeightD(v); }
  virtual int32_t OriginalWidth() const { return Width(); }
  virtual int32_t OriginalHeight() const { return Height(); }
  void SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight);
  TRect LayerRect() const;
  void SetLayerRect(const TRect& r);
  // Stored (unread) sizes: 0 means the natural size.
  double StoredWidthD() const { return fWidth; }
  double StoredHeightD() const { return fHeight; }
  virtual bool IsOriginalSize() const { return true; }

  double Rotate() const;
  void SetRotate(double v);
  double RotateCenterX() const { return fRotateCenterX; }
  double RotateCenterY() const { return fRotateCenterY; }
  void SetRotateCenterX(double v);
  void SetRotateCenterY(double v);
  TFlipDir Flip() const { return fFlip; }
  void SetFlip(TFlipDir v);
  bool AspectRatioLocked() const { return fAspectRatioLocked; }
  void SetAspectRatioLocked(bool v);
  double OriginalAspectRatio() const { return fOriginalAspectRatio; }
  void SetOriginalAspectRatio(double v) { fOriginalAspectRatio = v; }
  TVkScaleLocking ScaleLocking() const { return fScaleLocking; }
  void SetScaleLocking(TVkScaleLocking v);
  const TRect& ClientAreaBox() const { return fClientAreaBox; }
  void SetClientAreaBox(const TRect& v);

  // Coordinate conversions between the view's screen and this layer's bitmap (rotation is
  // not taken into account); 0 without an owner view.
  int32_t ConvXScr2Bmp(int32_t x) const;
  int32_t ConvYScr2Bmp(int32_t y) const;
  int32_t ConvXBmp2Scr(int32_t x) const;
  int32_t ConvYBmp2Scr(int32_t y) const;

  // Hit test for the mouse tools: whether the screen point lies over the layer (rotation not
  // taken into account), within PtTolerance screen pixels; without CanSelectAlpha a fully
  // transparent pixel does not count.
  bool PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha = true,
                      int32_t PtTolerance = 0);

  // --- appearance ---
  bool Visible() const { return fVisible; }
  void SetVisible(bool v) { SetAndChange(fVisible, v, false); }
  bool VisibleBox() const { return fVisibleBox; }
  void SetVisibleBox(bool v) { SetAndChange(fVisibleBox, v, false); }
  int32_t Transparency() const { return fTransparency; }
  void SetTransparency(int32_t v) { SetAndChange(fTransparency, v, false); }
  double Opacity() const { return fOpacity; }
  void SetOpacity(double v) { SetAndChange(fOpacity, v, false); }
  TVkRenderOperation Operation() const { return fOperation; }
  void SetOperation(TVkRenderOperation v) { SetAndChange(fOperation, v, false); }
  int32_t AlphaEdgeFeathering() const { return fAlphaEdgeFeathering; }
  void SetAlphaEdgeFeathering(int32_t v);
  bool AntiAlias() const { return fAntiAlias; }
  void SetAntiAlias(bool v) { SetAndChange(fAntiAlias, v, true); }
  bool Cropped() const { return fCropped; }
  void SetCropped(bool v) { SetAndChange(fCropped, v, false); }
  bool DrawOuter() const { return fDrawOuter; }
  void SetDrawOuter(bool v) { SetAndChange(fDrawOuter, v, false); }
  TColor BorderColor() const { return fBorderColor; }
  void SetBorderColor(TColor v) { SetAndChange(fBorderColor, v, true); }
  int32_t BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int32_t v) { SetAndChange(fBorderWidth, v, true); }
  TColor FillColor() const { return fFillColor; }
  void SetFillColor(TColor v) { SetAndChange(fFillColor, v, true); }
  TColor FillColor2() const { return fFillColor2; }
  void SetFillColor2(TColor v) { SetAndChange(fFillColor2, v, true); }
  TVkGDIPlusGradient FillGradient() const { return fFillGradient; }
  void SetFillGradient(TVkGDIPlusGradient v) { SetAndChange(fFillGradient, v, true); }
  double FillOpacity() const { return fFillOpacity; }
  void SetFillOpacity(double v) { SetAndChange(fFillOpacity, v, true); }
  // The shadow objects are edited in place; call LayerChanged afterwards.
  TVkVSoftShadow& SoftShadow() { return fSoftShadow; }
  const TVkVSoftShadow& SoftShadow() const { return fSoftShadow; }
  TVkVSoftShadow& InnerGlow() { return fInnerGlow; }
  const TVkVSoftShadow& InnerGlow() const { return fInnerGlow; }
  TVkCanvasTextStyling& TextStyling() { return fTextStyling; }
  const TVkCanvasTextStyling& TextStyling() const { return fTextStyling; }
  // The font of the text, line and angle kinds; null for the others.
  TVkLayerFont* Font() const { return fFont.get(); }
  TVkRulerMode RulerMode() const { return fRulerMode; }
  void SetRulerMode(TVkRulerMode v) { SetAndChange(fRulerMode, v, true); }
  TVkUnits RulerUnits() const { return fRulerUnits; }
  void SetRulerUnits(TVkUnits v) { SetAndChange(fRulerUnits, v, true); }

  // --- behaviour ---
  bool Locked() const { return fLocked; }
  void SetLocked(bool v) { SetAndChange(fLocked, v, false); }
  bool Selectable() const { return fSelectable; }
  void SetSelectable(bool v) { SetAndChange(fSelectable, v, false); }
  // With multiple selection the layer's own flag, else whether it is the current layer.
  bool Selected() const;
  void SetSelected(bool v);
  // The raw selection flag, as the stack operations and the layers file keep it.
  bool SelectedFlag() const { return fSelected; }
  void SetSelectedFlag(bool v) { fSelected = v; }
  bool IsMask() const { return fIsMask; }
  void SetIsMask(bool v);
  bool MaskInverted() const { return fMaskInverted; }
  void SetMaskInverted(bool v);
  int32_t GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(int32_t v);
  // Position in the owner's stack (-1 without owner); writing it rearranges the stack.
  int32_t LayerIndex() const;
  void SetLayerIndex(int32_t v);
  // Index of the mask layer directly above this one, or -1.
  int32_t GetLayerMaskIndex() const;
  TVkLayer* GetLayerMask() const;

  // --- free data ---
  const std::string& Name() const { return fName; }
  void SetName(const std::string& v) { SetAndChange(fName, v, false); }
  const std::string& Hint() const { return fHint; }
  void SetHint(const std::string& v) { SetAndChange(fHint, v, false); }
  const std::string& URL() const { return fURL; }
  void SetURL(const std::string& v) { SetAndChange(fURL, v, false); }
  int32_t Tag() const { return fTag; }
  void SetTag(int32_t v) { SetAndChange(fTag, v, false); }
  const std::vector<uint8_t>& UserData() const { return fUserData; }
  void SetUserData(const void* data, int32_t len);
  int32_t UserDataLen() const { return static_cast<int32_t>(fUserData.size()); }
  void SetUserDataLen(int32_t v);

  // --- change tracking ---
  bool Modified() const { return fModified; }
  void SetModified(bool v) { fModified = v; }
  TDateTime ModifiedDate() const { return fModifiedDate; }
  void SetModifiedDate(TDateTime v) { fModifiedDate = v; }
  // Change processing after every property change (suppressed while Updating).
  void LayerChanged(bool ClearCache, bool SetModified);
  bool Updating() const { return fUpdating; }
  // While set, setters only store their values (construction and loading).
  void SetUpdating(bool v) { fUpdating = v; }
  // Size in bytes of the last layers-file record written or read for this layer.
  int32_t fLayerSize = 0;

  // --- names ---
  std::string KindStr() const;
  std::string GetDefaultName(bool MergeDescription = false, bool AppendKind = false) const;

  // Applies the defaults of the layer's kind (also at the end of every constructor).
  virtual void SetDefaults();

 protected:
  // Kind-specific reactions, called after the stored value changed.
  virtual void DoMoved(double /*dx*/, double /*dy*/) {}
  virtual void DoResized(double /*oldW*/, double /*oldH*/) {}
  virtual void DoRotated(double /*delta*/) {}
  virtual void DoChanged() {}
  // Renders a vector kind into Dest (Width x Height, 24-bit with alpha).
  virtual void RenderTo(TVkBitmap& /*Dest*/) {}
  // Stores v and runs the change processing.
  template <typename T>
  void SetAndChange(T& field, const T& v, bool clearCache) {
    field = v;
    LayerChanged(clearCache, true);
  }
  void InvalidateCaches();
  void CreateFont(int32_t points);
  // Takes every common property of src (identity included) without change processing.
  void CopyCommonProperties(const TVkLayer& src);
  // Layers-file records: the head and common fields of every kind (answers the record start),
  // the closing RecordSize patch, the reading counterpart (checks size and version, limits the
  // reader to the record and answers the record's version) and the bookkeeping after a read.
  int64_t WriteRecordHead(TVkLayersWriter& w, int32_t Version);
  void FinishRecord(TVkLayersWriter& w, int64_t start);
  int32_t ReadRecordHead(TVkLayersReader& r);
  void FinishLoading();
  // The position of a special PosX/PosY value, or the value itself.
  double ResolveSpecialPos(int32_t v, bool horizontal) const;

  TVkLayerKind fKind = vklkImage;
  TVarnokeView* fOwner = nullptr;
  TGUID fGuid;
  double fPosX = 0, fPosY = 0;
  double fWidth = 0, fHeight = 0;
  double fRotate = 0;
  double fRotateCenterX = 0.5, fRotateCenterY = 0.5;
  TFlipDir fFlip = fdNone;
  bool fAspectRatioLocked = false;
  double fOriginalAspectRatio = 0;
  TVkScaleLocking fScaleLocking;
  TRect fClientAreaBox;
  bool fVisible = true;
  bool fVisibleBox = true;
  int32_t fTransparency = 255;
  double fOpacity = 1.0;
  TVkRenderOperation fOperation = vklNormal;
  int32_t fAlphaEdgeFeathering = 0;
  bool fAntiAlias = true;
  bool fCropped = false;
  bool fDrawOuter = false;
  bool fLocked = false;
  bool fSelectable = true;
  bool fSelected = false;
  bool fIsMask = false;
  bool fMaskInverted = false;
  int32_t fGroupIndex = 0;
  std::string fName, fHint, fURL;
  int32_t fTag = 0;
  std::vector<uint8_t> fUserData;
  TColor fBorderColor = clNone;
  int32_t fBorderWidth = 1;
  TColor fFillColor = clNone;
  TColor fFillColor2 = clNone;
  TVkGDIPlusGradient fFillGradient = gpgVertical;
  double fFillOpacity = 1.0;
  TVkVSoftShadow fSoftShadow;
  TVkVSoftShadow fInnerGlow;
  TVkCanvasTextStyling fTextStyling;
  std::unique_ptr<TVkLayerFont> fFont;
  TVkRulerMode fRulerMode = vkrmNone;
  TVkUnits fRulerUnits = vkuPixels;
  bool fModified = false;
  TDateTime fModifiedDate = 0;
  bool fUpdating = false;
  // Rendered layer bitmap of the vector kinds, rebuilt when invalid.
  std::unique_ptr<TVkBitmap> fLayerBitmap;
  bool fLayerBitmapValid = false;
};

class TVkImageLayer : public TVkLayer {
 public:
  // With JustAssign and a template the layer uses the template object itself (and owns it);
  // otherwise a new bitmap, allocated with the template's size and format when one is given.
  explicit TVkImageLayer(TVarnokeView* Owner, TVkBitmap* TemplateBitmap = nullptr,
                         bool JustAssign = false);
  // A new Width x Height vk24RGB bitmap.
  TVkImageLayer(TVarnokeView* Owner, int32_t Width, int32_t Height);
  // Holds the rendering of TemplateLayer at QualityFactor times its size, with its properties.
  TVkImageLayer(TVarnokeView* Owner, TVkLayer* TemplateLayer, double QualityFactor, bool CropAlpha);
  ~TVkImageLayer() override;

  TVkBitmap* Bitmap() override { return fBitmap; }
  void CopyToBitmap(TVkBitmap& Dest, int32_t CreateWidth = -1, int32_t CreateHeight = -1,
                    bool EnableAlpha = true, bool UseDisplayAR = false) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  void Update(bool ForceUpdate) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;

  double WidthD() const override;
  double HeightD() const override;
  int32_t OriginalWidth() const override;
  int32_t OriginalHeight() const override;
  bool IsOriginalSize() const override { return fWidth == 0 && fHeight == 0; }
  void RestoreSize();

  // DoCopy copies bmp's pixels, size, format and alpha; otherwise the layer switches to bmp
  // itself and takes ownership of it.
  void SetBitmapEx(TVkBitmap* bmp, bool DoCopy);
  // A max(1, Width) x max(1, Height) picture of FillColor at natural size.
  void Clear(TColor FillColor = clWhite, int32_t Width = 1, int32_t Height = 1);
  // Crops the bitmap to its pixels with non-zero alpha; false when every pixel is transparent.
  bool CropAlpha();

  TResampleFilter ResampleFilter() const { return fResampleFilter; }
  void SetResampleFilter(TResampleFilter v) { SetAndChange(fResampleFilter, v, true); }
  bool UseResampleFilter() const { return fUseResampleFilter; }
  void SetUseResampleFilter(bool v) { SetAndChange(fUseResampleFilter, v, true); }
  TVkLayerMagnification& Magnify() { return fMagnify; }
  const TVkLayerMagnification& Magnify() const { return fMagnify; }

  // Whether the layer releases its bitmap when destroyed.
  bool fFreeBitmapOnDestroy = true;
  // Edge-smoothing colour applied when rendered for merging; clNone for none.
  TColor fApplySmoothing = clNone;

 protected:
  void DoChanged() override;

 private:
  void ReleaseBitmap();
  TVkBitmap* fBitmap = nullptr;
  TResampleFilter fResampleFilter = rfFastLinear;
  bool fUseResampleFilter = false;
  TVkLayerMagnification fMagnify;
};

class TVkShapeLayer : public TVkLayer {
 public:
  explicit TVkShapeLayer(TVarnokeView* Owner);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;

  TVkShape Shape() const { return fShape; }
  void SetShape(TVkShape v) { SetAndChange(fShape, v, true); }
  int32_t ShapeModifier() const { return fShapeModifier; }
  void SetShapeModifier(int32_t v) { SetAndChange(fShapeModifier, v, true); }
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t v) { SetAndChange(fAutoCurving, v, true); }

 protected:
  void RenderTo(TVkBitmap& Dest) override;

 private:
  TVkShape fShape = vksEllipse;
  int32_t fShapeModifier = 0;
  int32_t fAutoCurving = 0;
};

class TVkLineLayer : public TVkLayer {
 public:
  explicit TVkLineLayer(TVarnokeView* Owner);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;
  double WidthD() const override;
  double HeightD() const override;

  // End points in background pixels.
  TVkDPoint StartPoint() const { return fPoints[0]; }
  TVkDPoint EndPoint() const { return fPoints[1]; }
  void SetLinePoints(TVkDPoint start, TVkDPoint end);
  TColor LineColor() const { return fLineColor; }
  void SetLineColor(TColor v) { SetAndChange(fLineColor, v, true); }
  int32_t LineWidth() const { return fLineWidth; }
  void SetLineWidth(int32_t v) { SetAndChange(fLineWidth, v, true); }
  TVkGPPenStyle LineStyle() const { return fLineStyle; }
  void SetLineStyle(TVkGPPenStyle v) { SetAndChange(fLineStyle, v, true); }
  TColor ShapeFillColor() const { return fShapeFillColor; }
  void SetShapeFillColor(TColor v) { SetAndChange(fShapeFillColor, v, true); }
  TVkLineEndShape StartShape() const { return fStartShape; }
  void SetStartShape(TVkLineEndShape v) { SetAndChange(fStartShape, v, true); }
  TVkLineEndShape EndShape() const { return fEndShape; }
  void SetEndShape(TVkLineEndShape v) { SetAndChange(fEndShape, v, true); }
  int32_t ShapeSize() const { return fShapeSize; }
  void SetShapeSize(int32_t v) { SetAndChange(fShapeSize, v, true); }
  double Curve() const { return fCurve; }
  void SetCurve(double v) { SetAndChange(fCurve, v, true); }
  const std::string& LabelText() const { return fLabelText; }
  void SetLabelText(const std::string& v) { SetAndChange(fLabelText, v, true); }
  TVkLayerFont* LabelFont() const { return Font(); }
  TVkLineLabelPos LabelPosition() const { return fLabelPosition; }
  void SetLabelPosition(TVkLineLabelPos v) { SetAndChange(fLabelPosition, v, true); }
  TVkShape LabelShape() const { return fLabelShape; }
  void SetLabelShape(TVkShape v) { SetAndChange(fLabelShape, v, true); }
  TVkAlignment LabelAlignment() const { return fLabelAlignment; }
  void SetLabelAlignment(TVkAlignment v) { SetAndChange(fLabelAlignment, v, true); }
  double LabelHorzMargin() const { return fLabelHorzMargin; }
  void SetLabelHorzMargin(double v) { SetAndChange(fLabelHorzMargin, v, true); }
  double LabelVertMargin() const { return fLabelVertMargin; }
  void SetLabelVertMargin(double v) { SetAndChange(fLabelVertMargin, v, true); }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v) { SetAndChange(fReadOnly, v, false); }
  TVkTextOverflow TextOverflow() const { return fTextOverflow; }
  void SetTextOverflow(TVkTextOverflow v) { SetAndChange(fTextOverflow, v, true); }
  // Margins of the drawn line within the layer box (stored with the record).
  const TRect& LineOffset() const { return fLineOffset; }
  void SetLineOffset(const TRect& v) { fLineOffset = v; }

 protected:
  void DoMoved(double dx, double dy) override;
  void DoResized(double oldW, double oldH) override;
  void DoRotated(double delta) override;
  void RenderTo(TVkBitmap& Dest) override;

 private:
  TVkDPoint fPoints[2];
  TColor fLineColor = clBlack;
  int32_t fLineWidth = 1;
  TVkGPPenStyle fLineStyle = vkgpSolid;
  TColor fShapeFillColor = clWhite;
  TVkLineEndShape fStartShape = vkesNone;
  TVkLineEndShape fEndShape = vkesNone;
  int32_t fShapeSize = 20;
  double fCurve = 0;
  std::string fLabelText;
  TVkLineLabelPos fLabelPosition = vklpAtEnd;
  TVkShape fLabelShape = vksRectangle;
  TVkAlignment fLabelAlignment = vkjCenter;
  double fLabelHorzMargin = 0, fLabelVertMargin = 0;
  bool fReadOnly = false;
  TVkTextOverflow fTextOverflow = vkoTruncate;
  TRect fLineOffset;
};

class TVkPolylineLayer : public TVkLayer {
 public:
  explicit TVkPolylineLayer(TVarnokeView* Owner);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;

  // Points in background pixels. With AutoSize the layer box follows the points.
  const std::vector<TVkDPoint>& Points() const { return fPoints; }
  void SetPoints(const std::vector<TVkDPoint>& pts);
  void AddPoint(double X, double Y);
  void ClearPoints();
  int32_t PointCount() const { return static_cast<int32_t>(fPoints.size()); }
  // Optional per-point path formatting (one entry per point when active).
  bool FormattingActive() const { return fFormattingActive; }
  const std::vector<TVkPointFormat>& PointFormats() const { return fPointFormats; }
  void SetPointFormats(bool active, const std::vector<TVkPointFormat>& formats);
  bool PolylineClosed() const { return fPolylineClosed; }
  void SetPolylineClosed(bool v) { SetAndChange(fPolylineClosed, v, true); }
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v) { SetAndChange(fAutoSize, v, true); }
  TVkGPPenStyle LineStyle() const { return fLineStyle; }
  void SetLineStyle(TVkGPPenStyle v) { SetAndChange(fLineStyle, v, true); }
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t v) { SetAndChange(fAutoCurving, v, true); }

 protected:
  void DoMoved(double dx, double dy) override;
  void DoResized(double oldW, double oldH) override;
  void DoRotated(double delta) override;
  void RenderTo(TVkBitmap& Dest) override;

 private:
  void FitBoxToPoints();
  std::vector<TVkDPoint> fPoints;
  bool fFormattingActive = false;
  std::vector<TVkPointFormat> fPointFormats;
  bool fPolylineClosed = false;
  bool fAutoSize = true;
  TVkGPPenStyle fLineStyle = vkgpSolid;
  int32_t fAutoCurving = 0;
};

class TVkTextLayer : public TVkLayer {
 public:
  explicit TVkTextLayer(TVarnokeView* Owner);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;

  const std::string& Text() const { return fText; }
  void SetText(const std::string& v) { SetAndChange(fText, v, true); }
  const std::string& RichText() const { return fRichText; }
  void SetRichText(const std::string& v) { SetAndChange(fRichText, v, true); }
  bool EnableFormatting() const { return fEnableFormatting; }
  void SetEnableFormatting(bool v) { SetAndChange(fEnableFormatting, v, true); }
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v) { SetAndChange(fAutoSize, v, true); }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v) { SetAndChange(fReadOnly, v, false); }
  TVkAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TVkAlignment v) { SetAndChange(fAlignment, v, true); }
  TVkLayout Layout() const { return fLayout; }
  void SetLayout(TVkLayout v) { SetAndChange(fLayout, v, true); }
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool v) { SetAndChange(fWordWrap, v, true); }
  double HorzMargin() const { return fHorzMargin; }
  void SetHorzMargin(double v) { SetAndChange(fHorzMargin, v, true); }
  double VertMargin() const { return fVertMargin; }
  void SetVertMargin(double v) { SetAndChange(fVertMargin, v, true); }
  TVkTextOverflow TextOverflow() const { return fTextOverflow; }
  void SetTextOverflow(TVkTextOverflow v) { SetAndChange(fTextOverflow, v, true); }
  TVkShape BorderShape() const { return fBorderShape; }
  void SetBorderShape(TVkShape v) { SetAndChange(fBorderShape, v, true); }
  double BorderRotate() const { return fBorderRotate; }
  void SetBorderRotate(double v) { SetAndChange(fBorderRotate, v, true); }
  double TextOffsetX() const { return fTextOffsetX; }
  void SetTextOffsetX(double v) { SetAndChange(fTextOffsetX, v, true); }
  double TextOffsetY() const { return fTextOffsetY; }
  void SetTextOffsetY(double v) { SetAndChange(fTextOffsetY, v, true); }
  int32_t MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(int32_t v) { SetAndChange(fMaxWidth, v, true); }

 protected:
  // The box fill and frame; the text itself is not rendered.
  void RenderTo(TVkBitmap& Dest) override;

 private:
  std::string fText, fRichText;
  bool fEnableFormatting = false;
  bool fAutoSize = false;
  bool fReadOnly = false;
  TVkAlignment fAlignment = vkjLeft;
  TVkLayout fLayout = vklTop;
  bool fWordWrap = true;
  double fHorzMargin = 0, fVertMargin = 0;
  TVkTextOverflow fTextOverflow = vkoTruncate;
  TVkShape fBorderShape = vksRectangle;
  double fBorderRotate = 0;
  double fTextOffsetX = 0, fTextOffsetY = 0;
  int32_t fMaxWidth = 0;
};

class TVkAngleLayer : public TVkLayer {
 public:
  explicit TVkAngleLayer(TVarnokeView* Owner);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t VKNVersion) override;
  bool SupportsFeature(TVkLayerFeatures Feature) const override;
  void SetDefaults() override;
  double WidthD() const override;
  double HeightD() const override;

  // Three points in background pixels: the first arm's end, the vertex, the second arm's end.
  // PointCount tells how many of them are set (0..3).
  TPoint AnglePoint(int32_t index) const;
  void SetAnglePoints(const TPoint* pts, int32_t count);
  int32_t PointCount() const { return fPointCount; }
  const std::string& LabelText() const { return fLabelText; }
  void SetLabelText(const std::string& v) { SetAndChange(fLabelText, v, true); }
  TVkLayerFont* LabelFont() const { return Font(); }
  int32_t LabelDecimalPlaces() const { return fLabelDecimalPlaces; }
  void SetLabelDecimalPlaces(int32_t v) { SetAndChange(fLabelDecimalPlaces, v, true); }
  TVkAngleMode AngleMode() const { return fAngleMode; }
  void SetAngleMode(TVkAngleMode v) { SetAndChange(fAngleMode, v, true); }
  // Directions of the two arms from the vertex in degrees (y up), and the angle between them
  // as AngleMode chooses it.
  double StartAngle() const;
  double EndAngle() const;
  double SweepAngle() const;
  // Geometry bookkeeping stored with the record.
  double fRealPosX = 0, fRealPosY = 0, fRealWidth = 0, fRealHeight = 0, fWasRotate = 0;
  TRect fAngleOffset;

 protected:
  void DoMoved(double dx, double dy) override;
  void DoResized(double oldW, double oldH) override;
  void DoRotated(double delta) override;
  void RenderTo(TVkBitmap& Dest) override;

 private:
  TPoint fPoints[3];
  int32_t fPointCount = 0;
  std::string fLabelText;
  int32_t fLabelDecimalPlaces = 1;
  TVkAngleMode fAngleMode = vkaNormal;
};

}  // namespace tessaly
