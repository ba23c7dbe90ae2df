/*
 * Converts single colours and rows between TColor, RGB, CMYK and CIE Lab. CMYK calls choose
 * between the colour engine and integer formulas at each call, and the single-pixel versions are
 * rows of length one, so both follow the same choice. Lab conversion goes through linear light and
 * XYZ in floating point, then packs the result into bytes.
 */
#include "bitmap/vkcolorconv.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bitmap/vkcmykengine.h"
#include "bitmap/vkglobals.h"
#include "platform/vkrounding.h"

namespace tessaly {

TRGB TColor2TRGB(TColor color) {
  const TColor c = ColorToRGB(color);
  return TRGB{GetBValue(c), GetGValue(c), GetRValue(c)};
}

TColor TRGB2TColor(const TRGB& rgb) {
  return RGBToColor(rgb.r, rgb.g, rgb.b);
}

TRGBA TColor2TRGBA(TColor color) {
  const TColor c = ColorToRGB(color);
  return TRGBA{GetBValue(c), GetGValue(c), GetRValue(c),
               static_cast<uint8_t>(static_cast<uint32_t>(c) >> 24)};
}

// ---- CMYK ----

TCMYK RGB2CMYKFormula(const TRGB& rgb) {
  // The largest component becomes k and the others are scaled against it. RGB (200, 100, 0) gives
  // c 255, m 127, y 0, k 200; converting back yields green 200 * 127 / 255 = 99, one lower because
  // both divisions truncate.
  const int k = std::max({rgb.r, rgb.g, rgb.b});
  // Black would divide by zero; it is stored as no coloured ink and full black.
  if (k == 0) return TCMYK{255, 255, 255, 0};
  return TCMYK{static_cast<uint8_t>(rgb.r * 255 / k), static_cast<uint8_t>(rgb.g * 255 / k),
               static_cast<uint8_t>(rgb.b * 255 / k), static_cast<uint8_t>(k)};
}

TRGB CMYK2RGBFormula(const TCMYK& cmyk) {
  return TRGB{static_cast<uint8_t>(cmyk.k * cmyk.y / 255),
              static_cast<uint8_t>(cmyk.k * cmyk.m / 255),
              static_cast<uint8_t>(cmyk.k * cmyk.c / 255)};
}

bool CMYKProfileInUse() {
  // The setting is tested first, so the profile is not inflated or loaded while the setting is
  // off.
  return VkGlobalSettings().UseCMYKProfile() && TCMYKEngine::Instance() != nullptr;
}

void RGB2CMYKRow(const TRGB* src, TCMYK* dst, size_t n) {
  if (CMYKProfileInUse()) {
    TCMYKEngine::Instance()->RGBToCMYK(src, dst, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = RGB2CMYKFormula(src[i]);
}

void CMYK2RGBRow(const TCMYK* src, TRGB* dst, size_t n) {
  if (CMYKProfileInUse()) {
    TCMYKEngine::Instance()->CMYKToRGB(src, dst, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = CMYK2RGBFormula(src[i]);
}

TCMYK RGB2CMYK(const TRGB& rgb) {
  TCMYK out;
  RGB2CMYKRow(&rgb, &out, 1);
  return out;
}

TRGB CMYK2RGB(const TCMYK& cmyk) {
  TRGB out;
  CMYK2RGBRow(&cmyk, &out, 1);
  return out;
}

// ---- CIE Lab ----

namespace {

// Linear light of an sRGB byte, tabled once: the input has only 256 values.
double SRGBToLinear(uint8_t v) {
  static const auto table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    }
    return t;
  }();
  return table[v];
}

double LabF(double t) {
  // The cube root is too steep near zero, so small values use a straight line that meets it near
  // the cutoff. LabFInverse tests the cube against the same cutoff to choose the matching branch.
  return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double LabFInverse(double t) {
  const double t3 = t * t * t;
  return t3 > 0.008856 ? t3 : (t - 0.13793103448) / 7.787;
}

uint8_t LinearToSRGB(double v) {
  // Negative light, which colours outside sRGB can produce, takes the linear branch, so pow does
  // not get a negative base. The clamp below then brings such values to 0 and excess ones to 255.
  v = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
  return static_cast<uint8_t>(std::clamp<int64_t>(Round(v * 255), 0, 255));
}

// Low byte of a truncated value, as the stored bytes keep it.
uint8_t LowByte(double v) {
  // Going through int64_t keeps negative values defined: -3.7 truncates to -3, becomes 253, and
  // reads as -3 again once cast to int8_t.
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

}  // namespace

TCIELab RGB2CIELab(const TRGB& rgb) {
  const double r = SRGBToLinear(rgb.r), g = SRGBToLinear(rgb.g), b = SRGBToLinear(rgb.b);
  const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
  const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
  const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
  const double fy = LabF(y);
  // Dark colours use the linear lightness formula, while a and b below still use fy from LabF.
  const double l = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
  return TCIELab{LowByte(l * 2.55), static_cast<int8_t>(LowByte(500 * (LabF(x) - fy))),
                 static_cast<int8_t>(LowByte(200 * (fy - LabF(z))))};
}

TRGB CIELab2RGB(const TCIELab& lab) {
  // The factor is 1 / 2.55, undoing the scaling of the stored byte: 128 becomes about 50.2.
  const double l = lab.l * 0.39215686275;
  const double fy = (l + 16) / 116;
  const double fx = fy + lab.a / 500.0;
  const double fz = fy - lab.b / 200.0;
  const double x = LabFInverse(fx) * 0.95047;
  const double y = LabFInverse(fy);
  const double z = LabFInverse(fz) * 1.08883;
  const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  const double b = 0.0557 * x - 0.204 * y + 1.057 * z;
  return TRGB{LinearToSRGB(b), LinearToSRGB(g), LinearToSRGB(r)};
}

}  // namespace tessaly
