/*
 * Creates the settings object on first use and hands every caller that same instance.
 */
#include "layers/vklayersettings.h"

namespace tessaly {

TVkLayerSettings& LayerSettings() {
  static TVkLayerSettings settings;
  return settings;
}

}  // namespace tessaly
