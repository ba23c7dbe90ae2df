// Process-wide defaults of the layer engine.
#pragma once

#include <cstdint>

#include "layers/vklayertypes.h"

namespace tessaly {

struct TVkLayerSettings {
  TVkShape DefaultLayerShape = vksEllipse;   // shape of new shape layers
  TVkUnits DefaultMeasureUnits = vkuPixels;  // ruler units of new layers
  int32_t LayerShadowAlphaThreshold = 50;    // alpha below which merged shadows ignore pixels
  int32_t LayersThumbnailSize = 250;         // longest thumbnail side in layers files
};

// The one settings object; lives until the program ends.
TVkLayerSettings& LayerSettings();

}  // namespace tessaly
