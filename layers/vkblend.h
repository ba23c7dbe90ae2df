// Blend operations of layers: how an upper colour combines with the colour below it.
#pragma once

#include "bitmap/vkpixeltypes.h"
#include "bitmap/vkprocenums.h"

namespace tessaly {

// The upper colour after Operation is applied to Top over Bottom. Row is the destination row,
// which only the interleaving stereo operations look at. vklNormal answers Top.
TRGB BlendColors(TVkRenderOperation Operation, const TRGB& Top, const TRGB& Bottom, int Row);

// Whether BlendColors has a formula of its own for Operation (the others answer Top).
bool IsBlendImplemented(TVkRenderOperation Operation);

}  // namespace tessaly
