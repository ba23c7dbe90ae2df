// The string form of layer properties: "Name=Value" lines, as the view's list of default
// layer properties holds them. Keys are the property names, compared without case.
#pragma once

#include <string>
#include <vector>

#include "layers/vkxLayers.h"

namespace tessaly {

// Applies one property; raises EVkException for an unknown key or a value that does not fit.
void SetLayerProperty(TVkLayer& layer, const std::string& key, const std::string& value);
// Applies every "Name=Value" line in order.
void ApplyLayerProperties(TVkLayer& layer, const std::vector<std::string>& lines);

}  // namespace tessaly
