// Colour primitives: TColor to TRGB, RGB to and from CMYK and CIE Lab, 8/16-bit scaling.
// The CMYK conversions use the embedded ICC profile when UseCMYKProfile is on and it loads,
// else the plain formulas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/vkpixeltypes.h"
#include "platform/vkcolors.h"

namespace tessaly {

// Red, green and blue bytes of a colour; system colours are resolved first.
TRGB TColor2TRGB(TColor color);
TColor TRGB2TColor(const TRGB& rgb);
TRGBA TColor2TRGBA(TColor color);  // the top byte of the colour becomes a

// CMYK bytes are stored complemented (255 = no ink). These follow UseCMYKProfile.
TCMYK RGB2CMYK(const TRGB& rgb);
TRGB CMYK2RGB(const TCMYK& cmyk);
// Whole rows of n pixels; the colour engine converts them in one call.
void RGB2CMYKRow(const TRGB* src, TCMYK* dst, size_t n);
void CMYK2RGBRow(const TCMYK* src, TRGB* dst, size_t n);

// The plain formulas, whatever the setting.
TCMYK RGB2CMYKFormula(const TRGB& rgb);
TRGB CMYK2RGBFormula(const TCMYK& cmyk);

// Whether the colour engine path is taken now: UseCMYKProfile is on and the embedded profile
// loaded (the profile and its transforms are built once, on the first call).
bool CMYKProfileInUse();

// CIE Lab with D65 white and sRGB primaries; l holds L * 2.55, a and b are signed.
TCIELab RGB2CIELab(const TRGB& rgb);
TRGB CIELab2RGB(const TCIELab& lab);

// 8 <-> 16-bit scaling: up by 257 (so 255 becomes 65535), down by taking the high byte.
constexpr uint16_t Scale8To16(uint8_t v) {
  return static_cast<uint16_t>(v * 257);
}
constexpr uint8_t Scale16To8(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}
constexpr TRGB48 TRGB2TRGB48(const TRGB& c) {
  return TRGB48{Scale8To16(c.r), Scale8To16(c.g), Scale8To16(c.b)};
}
constexpr TRGB TRGB482TRGB(const TRGB48& c) {
  return TRGB{Scale16To8(c.b), Scale16To8(c.g), Scale16To8(c.r)};
}

}  // namespace tessaly
