// Layers-file records of the vector kinds: shape, line, polyline, text and angle layers.
#include "layers/vklayerrecord.h"

namespace tessaly {

using namespace layersfile;

namespace {

// A layer that has no font still needs a font block in its record, because the loaders read one
// unconditionally. The fallback is a default-constructed TVkLayerFont (Arial, height -16), shared
// by all such saves.
const TVkLayerFont& FontOrDefault(const TVkLayerFont* f) {
  static const TVkLayerFont kDefault;
  return f != nullptr ? *f : kDefault;
}

// Two bytes: a flag that is true for vkrmLabel alone, then the units. vkrmHintOnly is therefore
// written exactly like vkrmNone, and the two can't be told apart in the record.
void WriteLegacyRuler(TVkLayersWriter& w, TVkRulerMode mode, TVkUnits units) {
  w.Bool(mode == vkrmLabel);
  w.U8(units);
}

// The first argument is the highest ordinal accepted, the second is what a larger byte turns into:
// a stored 9 reads as vkjLeft. A new enumerator after vkjJustify needs this bound moved too, or it
// would load as vkjLeft.
TVkAlignment ReadAlignment(TVkLayersReader& r) {
  return r.Enum<TVkAlignment>(vkjJustify, vkjLeft, "alignment");
}
TVkTextOverflow ReadOverflow(TVkLayersReader& r) {
  return r.Enum<TVkTextOverflow>(vkoHide, vkoTruncate, "text overflow");
}
// vkgpWideDash is ordinal 6, so bytes 7 to 255 become vkgpSolid.
TVkGPPenStyle ReadPenStyle(TVkLayersReader& r) {
  return r.Enum<TVkGPPenStyle>(vkgpWideDash, vkgpSolid, "line style");
}
TVkLineEndShape ReadEndShape(TVkLayersReader& r) {
  return r.Enum<TVkLineEndShape>(vkesDecorative, vkesNone, "line end");
}

}  // namespace

// ---- shape --------------------------------------------------------------------------------

void TVkShapeLayer::SaveToStream(TStream& Stream, bool, int32_t, int32_t v) {
  TVkLayersWriter w(Stream);
  // The returned value must reach FinishRecord unchanged, and the whole body has to be written
  // between the two calls.
  const int64_t start = WriteRecordHead(w, v);
  WriteShape(w, fShape, v);
  w.Int32(fShapeModifier);
  // Fields carry no tags, so this gate and its place in the order must match LoadFromStream
  // exactly. A mismatch would shift everything read after it.
  if (v >= kVerAutoCurving) w.Int32(fAutoCurving);
  FinishRecord(w, start);
}

void TVkShapeLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    // The inner braces end this scope before FinishLoading runs, so that call happens outside it.
    UpdatingScope updating(fUpdating);
    const int32_t v = ReadRecordHead(r);
    fShape = ReadShape(r);
    fShapeModifier = r.Int32();
    // An older record has no such field, and this method then leaves the member as it was.
    if (v >= kVerAutoCurving) fAutoCurving = r.Int32();
  }
  // Reached only when the whole body was read. An exception from the reader skips this call and
  // leaves the fields read so far already overwritten.
  FinishLoading();
}

// ---- line ---------------------------------------------------------------------------------

void TVkLineLayer::SaveToStream(TStream& Stream, bool, int32_t, int32_t v) {
  TVkLayersWriter w(Stream);
  const int64_t start = WriteRecordHead(w, v);
  w.Colour(fLineColor);
  w.Int32(fLineWidth);
  if (v >= kVerLineStyle) w.U8(fLineStyle);
  w.Colour(fShapeFillColor);
  WriteFont(w, FontOrDefault(Font()));
  w.String(fLabelText);
  w.U8(fLabelAlignment);
  w.U8(fLabelPosition);
  WriteShape(w, fLabelShape, v);
  w.Bool(fReadOnly);
  w.Int32(fShapeSize);
  w.U8(fStartShape);
  w.U8(fEndShape);
  w.Double(fCurve);
  // The pair sits in mid-record for versions from kVerLegacyRulerLine up to, but not including,
  // kVerRuler. Both bounds must match the loader, since the margins follow directly.
  if (v >= kVerLegacyRulerLine && v < kVerRuler) WriteLegacyRuler(w, fRulerMode, fRulerUnits);
  w.Double(fLabelHorzMargin);
  w.Double(fLabelVertMargin);
  w.U8(fTextOverflow);
  // No point count is stored. The loader fills as many points as its own fPoints holds, so
  // changing that size changes the file format.
  for (const TVkDPoint& p : fPoints) {
    w.Double(p.X);
    w.Double(p.Y);
  }
  w.Rect(fLineOffset);
  FinishRecord(w, start);
}

void TVkLineLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    UpdatingScope updating(fUpdating);
    const int32_t v = ReadRecordHead(r);
    fLineColor = r.Colour();
    fLineWidth = r.Int32();
    if (v >= kVerLineStyle) fLineStyle = ReadPenStyle(r);
    fShapeFillColor = r.Colour();
    // ReadFont fills an existing object, so a layer without a font must get one first.
    if (!fFont) CreateFont(10);
    ReadFont(r, *fFont);
    fLabelText = r.String("label");
    fLabelAlignment = ReadAlignment(r);
    // Bytes above vklpAutoBelow (6) read as vklpAtEnd rather than as ordinal 0, which would be
    // vklpHide.
    fLabelPosition = r.Enum<TVkLineLabelPos>(vklpAutoBelow, vklpAtEnd, "label position");
    fLabelShape = ReadShape(r);
    fReadOnly = r.Bool();
    fShapeSize = r.Int32();
    fStartShape = ReadEndShape(r);
    fEndShape = ReadEndShape(r);
    fCurve = r.Double();
    if (v >= kVerLegacyRulerLine && v < kVerRuler) ReadLegacyRuler(r, fRulerMode, fRulerUnits);
    fLabelHorzMargin = r.Double();
    fLabelVertMargin = r.Double();
    fTextOverflow = ReadOverflow(r);
    for (TVkDPoint& p : fPoints) {
      p.X = r.Double("point");
      p.Y = r.Double("point");
    }
    fLineOffset = r.Rect();
  }
  FinishLoading();
}

// ---- polyline -----------------------------------------------------------------------------

void TVkPolylineLayer::SaveToStream(TStream& Stream, bool, int32_t, int32_t v) {
  // Runs before anything is written, so the head and the points both come from the state it
  // leaves.
  FitBoxToPoints();
  TVkLayersWriter w(Stream);
  const int64_t start = WriteRecordHead(w, v);
  WritePoints(w, v, fPoints, fFormattingActive, &fPointFormats);
  w.Bool(fPolylineClosed);
  if (v >= kVerAutoSize) w.Bool(fAutoSize);
  if (v >= kVerLineStyle) w.U8(fLineStyle);
  if (v >= kVerAutoCurving) w.Int32(fAutoCurving);
  FinishRecord(w, start);
}

void TVkPolylineLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    UpdatingScope updating(fUpdating);
    const int32_t v = ReadRecordHead(r);
    ReadPoints(r, v, fPoints, &fFormattingActive, &fPointFormats);
    fPolylineClosed = r.Bool();
    if (v >= kVerAutoSize) fAutoSize = r.Bool();
    if (v >= kVerLineStyle) fLineStyle = ReadPenStyle(r);
    if (v >= kVerAutoCurving) fAutoCurving = r.Int32();
  }
  FinishLoading();
}

// ---- text ---------------------------------------------------------------------------------

void TVkTextLayer::SaveToStream(TStream& Stream, bool, int32_t, int32_t v) {
  TVkLayersWriter w(Stream);
  const int64_t start = WriteRecordHead(w, v);
  w.String(fText);
  // Saving for a version below kVerDoublePoints keeps the plain text and drops fRichText.
  if (v >= kVerDoublePoints) w.String(fRichText);
  w.Bool(fEnableFormatting);
  WriteShape(w, fBorderShape, v);
  WriteFont(w, FontOrDefault(Font()));
  w.Bool(fAutoSize);
  w.Bool(fReadOnly);
  w.U8(fAlignment);
  w.U8(fLayout);
  if (v >= kVerAutoSize) w.Bool(fWordWrap);
  w.Double(fHorzMargin);
  w.Double(fVertMargin);
  w.U8(fTextOverflow);
  // Text layers carry this pair from kVerAutoSize on, while line layers start at
  // kVerLegacyRulerLine. The upper bound is the same for both.
  if (v >= kVerAutoSize && v < kVerRuler) WriteLegacyRuler(w, fRulerMode, fRulerUnits);
  if (v >= kVerBorderRotate) w.Double(fBorderRotate);
  if (v >= kVerTextOffsets) {
    w.Double(fTextOffsetX);
    w.Double(fTextOffsetY);
  }
  if (v >= kVerMaxWidth) w.Int32(fMaxWidth);
  FinishRecord(w, start);
}

void TVkTextLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    UpdatingScope updating(fUpdating);
    const int32_t v = ReadRecordHead(r);
    fText = r.String("text");
    if (v >= kVerDoublePoints) fRichText = r.String("rich text");
    fEnableFormatting = r.Bool();
    fBorderShape = ReadShape(r);
    if (!fFont) CreateFont(10);
    ReadFont(r, *fFont);
    fAutoSize = r.Bool();
    fReadOnly = r.Bool();
    fAlignment = ReadAlignment(r);
    fLayout = r.Enum<TVkLayout>(vklCenter, vklTop, "layout");
    if (v >= kVerAutoSize) fWordWrap = r.Bool();
    fHorzMargin = r.Double();
    fVertMargin = r.Double();
    fTextOverflow = ReadOverflow(r);
    // For a version of kVerRuler or later nothing is read here, and the next bytes belong to
    // fBorderRotate or a later field.
    if (v >= kVerAutoSize && v < kVerRuler) ReadLegacyRuler(r, fRulerMode, fRulerUnits);
    if (v >= kVerBorderRotate) fBorderRotate = r.Double();
    if (v >= kVerTextOffsets) {
      fTextOffsetX = r.Double();
      fTextOffsetY = r.Double();
    }
    if (v >= kVerMaxWidth) fMaxWidth = r.Int32();
  }
  FinishLoading();
}

// ---- angle --------------------------------------------------------------------------------

void TVkAngleLayer::SaveToStream(TStream& Stream, bool, int32_t, int32_t v) {
  TVkLayersWriter w(Stream);
  const int64_t start = WriteRecordHead(w, v);
  WriteFont(w, FontOrDefault(Font()));
  w.String(fLabelText);
  w.Int32(fLabelDecimalPlaces);
  w.U8(fAngleMode);
  // These are 32-bit integers, 8 bytes a point, unlike the line record, whose points are pairs of
  // doubles at 16 bytes each.
  for (const TPoint& p : fPoints) {
    w.Int32(p.X);
    w.Int32(p.Y);
  }
  // The order of this list is the file order and must stay the same as the pointer list in
  // LoadFromStream.
  for (double d : {fRealPosX, fRealPosY, fRealWidth, fRealHeight, fWasRotate}) w.Double(d);
  w.Rect(fAngleOffset);
  // Computed at save time. The loader drops it, so editing this value in a file doesn't alter the
  // loaded angle.
  if (v >= kVerSweepAngle) w.Double(SweepAngle());
  FinishRecord(w, start);
}

void TVkAngleLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    UpdatingScope updating(fUpdating);
    const int32_t v = ReadRecordHead(r);
    if (!fFont) CreateFont(10);
    ReadFont(r, *fFont);
    fLabelText = r.String("label");
    fLabelDecimalPlaces = r.Int32();
    // vkaLargeOnly is ordinal 3, so 4 and above become vkaNormal.
    fAngleMode = r.Enum<TVkAngleMode>(vkaLargeOnly, vkaNormal, "angle mode");
    for (TPoint& p : fPoints) {
      p.X = r.Int32("point");
      p.Y = r.Int32("point");
    }
    // A stored angle always has its three points.
    fPointCount = 3;
    for (double* d : {&fRealPosX, &fRealPosY, &fRealWidth, &fRealHeight, &fWasRotate})
      *d = r.Double();
    fAngleOffset = r.Rect();
    // The sweep follows from the points; the stored value is informative.
    if (v >= kVerSweepAngle) (void)r.Double();
  }
  FinishLoading();
}

}  // namespace tessaly
