// The part of a layers-file record that every kind shares, and the pieces (shadow, font, point
// list, shape) that several kinds use.
#include <algorithm>
#include <cstring>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"
#include "layers/vklayerrecord.h"
#include "platform/vkrounding.h"

namespace tessaly {

using namespace layersfile;

namespace {

// Below 10000 the gradient was stored in an older numbering: 8 for none, else ordinal - 1.
constexpr uint8_t kOldGradientNone = 8;

// An ordinal of 3 is written as 2 below version 10000 and as 3 from there on. GradientFromCode is
// the inverse, and both must switch at the same version.
uint8_t GradientCode(TVkGDIPlusGradient g, int32_t version) {
  if (version >= kVerUrl) return g;
  return g == gpgNone ? kOldGradientNone : static_cast<uint8_t>(g - 1);
}

// The old code is shifted back before the range check, so one check serves both numberings. A code
// beyond gpgBottomRight becomes gpgNone instead of an invalid enum value.
TVkGDIPlusGradient GradientFromCode(uint8_t v, int32_t version) {
  if (version < kVerUrl) v = v == kOldGradientNone ? 0 : static_cast<uint8_t>(v + 1);
  return v <= gpgBottomRight ? static_cast<TVkGDIPlusGradient>(v) : gpgNone;
}

}  // namespace

namespace layersfile {

// The inner glow uses this layout too. The caller derives doubles from the record version, and
// ReadShadow must be given the same choice: two offsets take 16 bytes as doubles but 8 as
// integers, so a mismatch would shift every later field.
void WriteShadow(TVkLayersWriter& w, const TVkVSoftShadow& s, bool doubles) {
  w.Bool(s.Enabled);
  w.Double(s.Radius);
  if (doubles) {
    w.Double(s.OffsetXD());
    w.Double(s.OffsetYD());
  } else {
    w.Int32(s.OffsetX());
    w.Int32(s.OffsetY());
  }
  w.Int32(s.Intensity);
  w.Bytes(&s.ShadowColor, 3);
}

void ReadShadow(TVkLayersReader& r, TVkVSoftShadow& s, bool doubles) {
  s.Enabled = r.Bool("shadow");
  s.Radius = r.Double("shadow");
  if (doubles) {
    s.SetOffsetXD(r.Double("shadow"));
    s.SetOffsetYD(r.Double("shadow"));
  } else {
    s.SetOffsetX(r.Int32("shadow"));
    s.SetOffsetY(r.Int32("shadow"));
  }
  s.Intensity = r.Int32("shadow");
  r.Bytes(&s.ShadowColor, 3, "shadow");
}

void WriteFont(TVkLayersWriter& w, const TVkLayerFont& f) {
  w.String(f.Name);
  w.U8(f.Charset);
  w.Colour(f.Color);
  w.Int32(f.Height);
  w.U8(f.Style.ToBits());
}

void ReadFont(TVkLayersReader& r, TVkLayerFont& f) {
  f.Name = r.String("font name");
  f.Charset = r.U8("font");
  f.Color = r.Colour("font");
  f.Height = r.Int32("font");
  // Only the four low bits are taken as styles; higher bits in the file are dropped.
  f.Style = TFontStyles::FromBits(r.U8("font") & 0x0F);
}

// The replacement loses the shape for good: an ordinal of 120 saved as version 12200 is a
// rectangle when loaded again.
void WriteShape(TVkLayersWriter& w, TVkShape s, int32_t version) {
  w.U8(version < kVerNamedShapes && s > 99 ? vksRectangle : s);
}

TVkShape ReadShape(TVkLayersReader& r) {
  return r.Enum<TVkShape>(vksLastShape, vksRectangle, "shape");
}

void WritePoints(TVkLayersWriter& w, int32_t version, const std::vector<TVkDPoint>& pts,
                 bool formattingActive, const std::vector<TVkPointFormat>* formats) {
  // This is the only count in the list. The format records below have none of their own, so there
  // must be exactly one for each point.
  w.Length(static_cast<int64_t>(pts.size()));
  for (const TVkDPoint& p : pts) {
    w.Double(p.X);
    w.Double(p.Y);
  }
  // Readers take the formatting only from 13500 on, so older records are written without it.
  if (formats == nullptr || version < kVerPointFormats) return;
  w.Bool(formattingActive);
  if (!formattingActive) return;
  for (size_t i = 0; i < pts.size(); ++i) {
    // A format list shorter than the points is filled up with default formats, and surplus formats
    // are not written.
    const TVkPointFormat f = i < formats->size() ? (*formats)[i] : TVkPointFormat();
    // Fixed layout: action at byte 0, close flag at 1, four doubles at 8 to 39, arc flags at 40
    // and 41. The remaining bytes are padding and stay zero.
    uint8_t rec[kPointFormatSize] = {};
    rec[0] = f.Action;
    rec[1] = f.ClosePath ? 1 : 0;
    const double curves[4] = {f.CurveX1, f.CurveY1, f.CurveX2, f.CurveY2};
    std::memcpy(rec + 8, curves, sizeof curves);
    rec[40] = f.ArcLarge ? 1 : 0;
    rec[41] = f.ArcSweepCW ? 1 : 0;
    w.Bytes(rec, kPointFormatSize);
  }
}

void ReadPoints(TVkLayersReader& r, int32_t version, std::vector<TVkDPoint>& pts,
                bool* formattingActive, std::vector<TVkPointFormat>* formats) {
  const int32_t n = r.Int32("point count");
  const bool doubles = version >= kVerDoublePoints;
  // The product is taken in 64 bits, since 200,000,000 points of 16 bytes already exceed an int32.
  // This must come before the assign, where a negative count would turn into a huge size_t.
  r.Need(n < 0 ? -1 : int64_t{n} * (doubles ? kPointSize : kLegacyPointSize), "point list");
  pts.assign(static_cast<size_t>(n), TVkDPoint());
  for (TVkDPoint& p : pts) {
    if (doubles) {
      p.X = r.Double("point");
      p.Y = r.Double("point");
    } else {
      p.X = r.Int32("point");
      p.Y = r.Int32("point");
    }
  }
  // Without formats the flag pointer is not touched, so it may be null as well. Otherwise both
  // outputs are reset first, so that an older record does not leave the formatting of an earlier
  // load in place.
  if (formats == nullptr) return;
  *formattingActive = false;
  formats->clear();
  if (version < kVerPointFormats) return;
  *formattingActive = r.Bool("point formatting");
  if (!*formattingActive) return;
  r.Need(int64_t{n} * kPointFormatSize, "point formats");
  formats->resize(static_cast<size_t>(n));
  for (TVkPointFormat& f : *formats) {
    uint8_t rec[kPointFormatSize];
    r.Bytes(rec, kPointFormatSize, "point format");
    // An unknown action is read as a plain line, which keeps the point itself.
    f.Action = rec[0] <= vkpaArcTo ? static_cast<TVkPathAction>(rec[0]) : vkpaLineTo;
    f.ClosePath = rec[1] != 0;
    double curves[4];
    std::memcpy(curves, rec + 8, sizeof curves);
    f.CurveX1 = curves[0];
    f.CurveY1 = curves[1];
    f.CurveX2 = curves[2];
    f.CurveY2 = curves[3];
    f.ArcLarge = rec[40] != 0;
    f.ArcSweepCW = rec[41] != 0;
  }
}

void ReadLegacyRuler(TVkLayersReader& r, TVkRulerMode& mode, TVkUnits& units) {
  mode = r.Bool("ruler") ? vkrmLabel : vkrmNone;
  units = r.Enum<TVkUnits>(vkuMiles, vkuPixels, "ruler units");
}

}  // namespace layersfile

// ---- common part --------------------------------------------------------------------------

int64_t TVkLayer::WriteRecordHead(TVkLayersWriter& w, int32_t v) {
  // The start position is returned to the caller, which writes the fields of its own kind and then
  // hands it to FinishRecord. The order and version gates below must match ReadRecordHead field by
  // field.
  const int64_t start = w.Position();
  w.Int32(0);  // RecordSize, patched by FinishRecord
  w.Int32(v);
  w.Int32(fKind);
  w.Guid(fGuid);
  // The record holds whole numbers here: a width of 12.7 is stored as 13, while a position of 12.7
  // is cut to 12 below.
  w.Length(Round(fWidth));
  w.Length(Round(fHeight));
  w.Bool(fVisible);
  w.Bool(fVisibleBox);
  w.Bool(fSelectable);
  w.Int32(fTransparency);
  w.Double(fOpacity);
  if (v >= kVerFillOpacity) w.Double(fFillOpacity);
  w.Length(Trunc(fPosX));
  w.Length(Trunc(fPosY));
  w.Rect(fClientAreaBox);
  w.Bool(fCropped);
  w.Bool(fLocked);
  w.U8(fOperation);
  w.Length(static_cast<int64_t>(fUserData.size()));
  if (!fUserData.empty()) w.Bytes(fUserData.data(), static_cast<int64_t>(fUserData.size()));
  w.String(fName);
  if (v >= kVerHint) w.String(fHint);
  if (v >= kVerUrl) w.String(fURL);
  w.Bool(fIsMask);
  if (v >= kVerFillOpacity) w.Bool(fMaskInverted);
  w.Bool(fDrawOuter);
  w.Double(fRotate);
  w.Double(fRotateCenterX);
  w.Double(fRotateCenterY);
  if (v >= kVerFlip) w.U8(fFlip);
  w.Int32(fAlphaEdgeFeathering);
  w.Bool(fSelected);
  w.Int32(fGroupIndex);
  w.Bool(fAspectRatioLocked);
  w.Bool(fAntiAlias);
  w.Double(fOriginalAspectRatio);
  if (v >= kVerTag) w.Int32(fTag);
  w.Colour(fBorderColor);
  w.Int32(fBorderWidth);
  w.Colour(fFillColor);
  w.Colour(fFillColor2);
  w.U8(GradientCode(fFillGradient, v));
  WriteShadow(w, fSoftShadow, v >= kVerRuler);
  if (v >= kVerInnerGlow) WriteShadow(w, fInnerGlow, v >= kVerRuler);
  if (v >= kVerUrl) {
    w.Int32(fTextStyling.BorderWidth);
    w.Colour(fTextStyling.BorderColor);
    w.U8(fTextStyling.BorderLineJoin);
    w.Int32(fTextStyling.FillTransparency1);
    w.Int32(fTextStyling.FillTransparency2);
    w.Colour(fTextStyling.FillColor2);
    w.U8(fTextStyling.FillGradient);
  }
  if (v >= kVerRuler) {
    w.U8(fRulerMode);
    w.U8(fRulerUnits);
  }
  // Versions 10310 to 11309 have a byte in this place without a meaning for the reader. It is
  // still written, to keep the fields after it aligned.
  if (v >= kVerScaleLocking)
    w.U8(fScaleLocking.ToBits());
  else if (v >= kVerScaleLockByte)
    w.U8(0);
  if (v >= kVerModifiedDate) w.Double(fModifiedDate);
  return start;
}

void TVkLayer::FinishRecord(TVkLayersWriter& w, int64_t start) {
  // Measured from the start of the size field, so the size includes that field's own four bytes.
  const int64_t size = w.Position() - start;
  w.PatchLength(start, size);
  fLayerSize = static_cast<int32_t>(size);
}

int32_t TVkLayer::ReadRecordHead(TVkLayersReader& r) {
  const int64_t start = r.Position();
  const int32_t size = r.Int32("record size");
  // Four bytes of the record, the size itself, are already read, hence the + 4. A record claiming
  // 500 bytes needs 496 more in the stream.
  if (size < kRecordHeadSize || size > r.Left() + 4) {
    throw EVkException(std::string(kMsgCorrupt) + ": record at offset " + std::to_string(start) +
                       " claims " + std::to_string(size) + " bytes, " +
                       std::to_string(r.Left() + 4) + " are there");
  }
  // From here on Left() counts to the end of this record, not of the stream; the image reader
  // relies on that to find the length of an encoded picture.
  r.SetLimit(start + size);
  fLayerSize = size;
  const int32_t v = r.Int32("version");
  // A version above the current one but within the record range is reported as newer; anything
  // else outside the range counts as corrupt.
  if (v > kCurrentVersion && v <= kMaxRecordVersion) throw EVkException(kMsgNewerVersion);
  if (v < kMinRecordVersion || v > kMaxRecordVersion) throw EVkException(kMsgCorrupt);
  // A record of another kind would be misread field by field.
  if (r.Int32("kind") != fKind)
    throw EVkException(std::string(kMsgCorrupt) + ": record of another layer kind");

  fGuid = r.Guid();
  fWidth = r.Int32("width");
  fHeight = r.Int32("height");
  fVisible = r.Bool();
  fVisibleBox = r.Bool();
  fSelectable = r.Bool();
  fTransparency = r.Int32();
  fOpacity = r.Double();
  // A field that the record's version lacks keeps the value the layer already had, here and at the
  // other gates without an else.
  if (v >= kVerFillOpacity) fFillOpacity = r.Double();
  fPosX = r.Int32("position");
  fPosY = r.Int32("position");
  fClientAreaBox = r.Rect();
  fCropped = r.Bool();
  fLocked = r.Bool();
  const uint8_t op = r.U8("operation");
  fOperation = op <= vklStereoRedGreen ? static_cast<TVkRenderOperation>(op) : vklNormal;
  // A zero or negative length means no user data. A positive one is checked against the record
  // before the buffer is sized.
  const int32_t userLen = r.Int32("user data length");
  fUserData.clear();
  if (userLen > 0) {
    r.Need(userLen, "user data");
    fUserData.resize(static_cast<size_t>(userLen));
    r.Bytes(fUserData.data(), userLen, "user data");
  }
  fName = r.String("name");
  if (v >= kVerHint) fHint = r.String("hint");
  if (v >= kVerUrl) fURL = r.String("URL");
  fIsMask = r.Bool();
  if (v >= kVerFillOpacity) fMaskInverted = r.Bool();
  fDrawOuter = r.Bool();
  fRotate = r.Double();
  fRotateCenterX = r.Double();
  fRotateCenterY = r.Double();
  if (v >= kVerFlip) fFlip = r.Enum<TFlipDir>(fdNone, fdNone, "flip");
  fAlphaEdgeFeathering = r.Int32();
  fSelected = r.Bool();
  fGroupIndex = r.Int32();
  fAspectRatioLocked = r.Bool();
  fAntiAlias = r.Bool();
  fOriginalAspectRatio = r.Double();
  if (v >= kVerTag) fTag = r.Int32();
  fBorderColor = r.Colour();
  fBorderWidth = r.Int32();
  fFillColor = r.Colour();
  fFillColor2 = r.Colour();
  fFillGradient = GradientFromCode(r.U8("gradient"), v);
  ReadShadow(r, fSoftShadow, v >= kVerRuler);
  if (v >= kVerInnerGlow) ReadShadow(r, fInnerGlow, v >= kVerRuler);
  if (v >= kVerUrl) {
    fTextStyling.BorderWidth = r.Int32();
    fTextStyling.BorderColor = r.Colour();
    fTextStyling.BorderLineJoin =
        r.Enum<TVkCanvasPenLineJoin>(vkljMiterClipped, vkljRound, "line join");
    fTextStyling.FillTransparency1 = r.Int32();
    fTextStyling.FillTransparency2 = r.Int32();
    fTextStyling.FillColor2 = r.Colour();
    fTextStyling.FillGradient = r.Enum<TVkGDIPlusGradient>(gpgBottomRight, gpgNone, "gradient");
  }
  if (v >= kVerRuler) {
    fRulerMode = r.Enum<TVkRulerMode>(vkrmLabel, vkrmNone, "ruler mode");
    fRulerUnits = r.Enum<TVkUnits>(vkuMiles, vkuPixels, "ruler units");
  }
  if (v >= kVerScaleLocking)
    fScaleLocking = TVkScaleLocking::FromBits(r.U8("scale locking") & 0x07);
  else if (v >= kVerScaleLockByte)
    (void)r.U8("scale locking");
  if (v >= kVerModifiedDate) fModifiedDate = r.Double("date");
  return v;
}

// Runs after the whole record is read, pixels included, because filling the bitmap can mark it
// modified. The fields were assigned directly, so caches built from the old values are dropped
// here, and the owner, if there is one, is told that a change is pending.
void TVkLayer::FinishLoading() {
  fModified = false;
  if (fKind == vklkImage && Bitmap() != nullptr) Bitmap()->SetModified(false);
  InvalidateCaches();
  if (fOwner != nullptr) fOwner->SetLayersChangePending(true);
}

}  // namespace tessaly
