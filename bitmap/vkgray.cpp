/*
 * Copies the global gray coefficients into a value, so later setting changes leave it alone.
 */
#include "bitmap/vkgray.h"

#include "bitmap/vkglobals.h"

namespace tessaly {

TGrayWeights TGrayWeights::Current() {
  const TVkGlobalSettings& s = VkGlobalSettings();
  return TGrayWeights{s.RedToGrayCoef(), s.GreenToGrayCoef(), s.BlueToGrayCoef()};
}

}  // namespace tessaly
