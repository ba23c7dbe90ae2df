// Colour primitives: TColor to TRGB, RGB to and from CMYK and CIE Lab, 8/16-bit scaling.
// The CMYK conversions use the embedded ICC profile when UseCMYKProfile is on and it loads,
// else the plain formulas.
#pragma once

#include <cstdint>

#include "bitmap/vkpixeltypes.h"
#include "platform/vkcolors.h"

namespace tessaly {

// Red, green and blue bytes of a colour; system colours are resolved first.
TRGB TColor2TRGB(TColor color);
TColor TRGB2TColor(const TRGB& rgb);
TRGBA TColor2TRGBA(TColor color);  // the top byte of the colour becomes a

TCMYK RGB2CMYK(const TRGB& rgb);
TRGB CMYK2RGB(const TCMYK& cmyk);
TCIELab RGB2CIELab(const TRGB& rgb);
TRGB CIELab2RGB(const TCIELab& lab);

}  // namespace tessaly
