// Enumerations and small records shared by the layer classes and the view's layer stack.
#pragma once

#include <cstdint>
#include <string>

#include "bitmap/vkprocenums.h"
#include "platform/vkcolors.h"
#include "platform/vkrect.h"
#include "platform/vkset.h"

namespace tessaly {

enum TVkLayerKind : uint8_t {
  vklkImage,
  vklkShape,
  vklkLine,
  vklkPolyline,
  vklkText,
  vklkAngle,
};

enum TVkGDIPlusGradient : uint8_t {
  gpgNone,
  gpgHorizontal,
  gpgVertical,
  gpgHorzCenter,
  gpgVertCenter,
  gpgDiagonal,
  gpgDiagonal2,
  gpgDiagCenter,
  gpgDiagCenter2,
  gpgLeft,
  gpgRight,
  gpgTop,
  gpgBottom,
  gpgTopLeft,
  gpgTopRight,
  gpgBottomLeft,
  gpgBottomRight,
};

enum TVkRulerMode : uint8_t { vkrmNone, vkrmHintOnly, vkrmLabel };
enum TVkUnits : uint8_t {
  vkuPixels,
  vkuInches,
  vkuKM,
  vkuMeters,
  vkuCentimeters,
  vkuMillimeters,
  vkuMicrons,
  vkuNanometers,
  vkuFeet,
  vkuYards,
  vkuMiles,
};
enum TVkCanvasPenLineJoin : uint8_t { vkljMiter, vkljBevel, vkljRound, vkljMiterClipped };

enum TVkLayerFeatures : uint8_t {
  vklfBorder,
  vklfFill,
  vklfGradient,
  vklfRotation,
  vklfMoveRotationCenter,
  vklfTextEditing,
  vklfPointEditing,
  vklfShape,
  vklfAspectRatio,
  vklfFont,
};

enum TVkLineEndShape : uint8_t {
  vkesNone,
  vkesArrow,
  vkesCircle,
  vkesDiamond,
  vkesArrow2,
  vkesReverseArrow,
  vkesBar,
  vkesDot,
  vkesArrowBar,
  vkesDecorative,
};
enum TVkLineLabelPos : uint8_t {
  vklpHide,
  vklpAtStart,
  vklpAtEnd,
  vklpAbove,
  vklpBelow,
  vklpAutoAbove,
  vklpAutoBelow,
};
enum TVkAlignment : uint8_t { vkjLeft, vkjRight, vkjCenter, vkjJustify };
enum TVkLayout : uint8_t { vklTop, vklBottom, vklCenter };
enum TVkTextOverflow : uint8_t { vkoTruncate, vkoShrink, vkoHide };
enum TVkAngleMode : uint8_t { vkaNormal, vkaInverted, vkaSmallOnly, vkaLargeOnly };
enum TVkGPPenStyle : uint8_t {
  vkgpSolid,
  vkgpDash,
  vkgpDot,
  vkgpDashDot,
  vkgpDashDotDot,
  vkgpNarrowDash,
  vkgpWideDash,
};
enum TVkPathAction : uint8_t {
  vkpaMoveTo,
  vkpaLineTo,
  vkpaBezierCurveTo,
  vkpaQuadraticCurveTo,
  vkpaArcTo,
};

// The predefined shapes: 124 ordinals from vksEllipse. Only the ordinals the engine itself
// relies on carry names here; the rest are stored and restored by number.
enum TVkShape : uint8_t {
  vksEllipse = 0,
  vksRectangle = 4,
  vksLastShape = 123,
};
constexpr int kVkShapeCount = 124;
// Display name of a shape ("Ellipse", "Rectangle", else "Shape %d").
std::string ShapeName(TVkShape shape);

enum TVkScaleLock : uint8_t { vkslBorder, vkslFont, vkslSize };
using TVkScaleLocking = TSet<TVkScaleLock, uint8_t>;

// Magnifier-lens settings of an image layer (display only).
enum TVkMagnifyStyle : uint8_t { vkmRectangle, vkmEllipse };
enum TVkMagnifySource : uint8_t { vkmBackgroundLayer, vkmCanvas };
struct TVkLayerMagnification {
  bool Enabled = false;
  double Rate = 2.0;
  TVkMagnifyStyle Style = vkmRectangle;
  TVkMagnifySource Source = vkmCanvas;
  bool operator==(const TVkLayerMagnification&) const = default;
};

// Outline and fill styling of text.
struct TVkCanvasTextStyling {
  int32_t BorderWidth = 0;
  TColor BorderColor = clBlack;
  TVkCanvasPenLineJoin BorderLineJoin = vkljRound;
  int32_t FillTransparency1 = 255;
  int32_t FillTransparency2 = 255;
  TColor FillColor2 = clNone;
  TVkGDIPlusGradient FillGradient = gpgNone;
  void Reset() { *this = TVkCanvasTextStyling(); }
  bool operator==(const TVkCanvasTextStyling&) const = default;
};

// A plain font description, as the layers file stores it.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, uint8_t>;
struct TVkLayerFont {
  std::string Name = "Arial";
  uint8_t Charset = 1;  // the platform's default character set
  TColor Color = clBlack;
  int32_t Height = -16;  // platform height: negative values are character heights in pixels
  TFontStyles Style;

  // Point size at the screen's 96 pixels per inch.
  int32_t Size() const;
  void SetSize(int32_t points);
  bool operator==(const TVkLayerFont&) const = default;
};

// Points of line and polyline layers, in background-bitmap pixels.
struct TVkDPoint {
  double X = 0, Y = 0;
  bool operator==(const TVkDPoint&) const = default;
};
// Path formatting of one polyline point.
struct TVkPointFormat {
  TVkPathAction Action = vkpaLineTo;
  bool ClosePath = false;
  double CurveX1 = 0, CurveY1 = 0, CurveX2 = 0, CurveY2 = 0;
  bool ArcLarge = false;
  bool ArcSweepCW = false;
  bool operator==(const TVkPointFormat&) const = default;
};

// A rectangle in floating-point background pixels.
struct TVkDoubleRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TVkDoubleRect&) const = default;
};
// An integer rectangle given by corner and size.
struct TVkRectangle {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const TVkRectangle&) const = default;
};

}  // namespace tessaly
