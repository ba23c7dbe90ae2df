// Enumerations of the processing operations that the bitmap and the layers name.
#pragma once

#include <cstdint>

namespace tessaly {

enum TResampleFilter : uint8_t {
  rfNone = 0,
  rfTriangle,
  rfHermite,
  rfBell,
  rfBSpline,
  rfLanczos3,
  rfMitchell,
  rfNearest,
  rfLinear,
  rfFastLinear,
  rfBilinear,
  rfBicubic,
  rfProjectBW,
  rfProjectWB,
  rfWICNearestNeighbor,
  rfWICLinear,
  rfWICCubic,
  rfWICFant,
  rfWICCubicHQ,
};

enum TFlipDir : uint8_t { fdHorizontal = 0, fdVertical = 1, fdNone = 2 };
using TFlipDirection = TFlipDir;

enum TVkAntialiasMode : uint8_t { vkrNone = 0, vkrFast = 1, vkrBilinear = 2, vkrBicubic = 3 };

// How a layer's (or a merged bitmap's) colours combine with the colours below.
enum TVkRenderOperation : uint8_t {
  vklNormal = 0,
  vklAdd,
  vklSub,
  vklDiv,
  vklMul,
  vklOR,
  vklAND,
  vklXOR,
  vklMAX,
  vklMIN,
  vklAverage,
  vklScreen,
  vklNegation,
  vklExclusion,
  vklOverlay,
  vklHardLight,
  vklSoftLight,
  vklXFader,
  vklColorEdge,
  vklColorBurn,
  vklInverseColorDodge,
  vklInverseColorBurn,
  vklSoftDodge,
  vklSoftBurn,
  vklReflect,
  vklGlow,
  vklFreeze,
  vklEat,
  vklSubtractive,
  vklInterpolation,
  vklStamp,
  vklRed,
  vklGreen,
  vklBlue,
  vklHue,
  vklSaturation,
  vklColor,
  vklLuminosity,
  vklStereoBW,
  vklStereoColor,
  vklStereoColorDubois,
  vklStereoEven,
  vklStereoOdd,
  vklLuminosity2,
  vklStereoRedGreen,
};

}  // namespace tessaly
