/*
 * Computes the colour an upper pixel gives over a lower one for each blend operation. BlendColors
 * first looks for a per-channel integer function through ChannelOpFor and runs it on blue, green
 * and red separately. Operations that need the whole pixel (hue family, gray scaling, stereo) go
 * through its own switch, the hue family in 0..1 doubles. Nothing here handles alpha or keeps
 * state, so each result depends only on the arguments.
 */
#include "layers/vkblend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/vkrounding.h"

namespace tessaly {

namespace {

inline int Clamp255(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}
// Clamping comes before the cast because the cast alone wraps: 256 would become 0 instead of 255.
inline uint8_t U8(int v) {
  return static_cast<uint8_t>(Clamp255(v));
}

// Per-channel operations on 0..255 values: t is the upper channel, b the lower.
using ChannelOp = int (*)(int t, int b);

int OpAdd(int t, int b) {
  return std::min(255, t + b);
}
int OpSub(int t, int b) {
  return std::max(0, b - t);
}
// Dividing by t + 1 avoids a zero divisor and makes t = 255 neutral, since b * 256 / 256 is b.
int OpDiv(int t, int b) {
  return std::min(255, b * 256 / (t + 1));
}
int OpMul(int t, int b) {
  return t * b / 255;
}
int OpOr(int t, int b) {
  return t | b;
}
int OpAnd(int t, int b) {
  return t & b;
}
int OpXor(int t, int b) {
  return t ^ b;
}
int OpMax(int t, int b) {
  return std::max(t, b);
}
int OpMin(int t, int b) {
  return std::min(t, b);
}
int OpAverage(int t, int b) {
  return (t + b) / 2;
}
int OpScreen(int t, int b) {
  return 255 - (255 - t) * (255 - b) / 255;
}
// Peaks where t + b is 255 and falls off on both sides: t = 200, b = 100 gives 255 - 45 = 210.
int OpNegation(int t, int b) {
  return 255 - std::abs(255 - t - b);
}
int OpExclusion(int t, int b) {
  return t + b - 2 * t * b / 255;
}
// The lower channel picks the branch: darkening below 128, lightening from there on. OpHardLight
// swaps the arguments so that the upper channel picks instead.
int OpOverlay(int t, int b) {
  return b < 128 ? 2 * t * b / 255 : 255 - 2 * (255 - t) * (255 - b) / 255;
}
int OpHardLight(int t, int b) {
  return OpOverlay(b, t);
}
int OpSoftLight(int t, int b) {
  // Pegtop's continuous form: (1 - 2t) b^2 + 2 t b in unit values.
  const double tt = t / 255.0, bb = b / 255.0;
  return Clamp255(static_cast<int>(Round(((1 - 2 * tt) * bb * bb + 2 * tt * bb) * 255)));
}
// t = 0 is answered first as it would divide by zero. Small t drives the quotient far past 255,
// hence the clamp; t = 100, b = 200 gives 255 - 140 = 115.
int OpColorBurn(int t, int b) {
  return t == 0 ? 0 : Clamp255(255 - (255 - b) * 255 / t);
}
int OpColorDodge(int t, int b) {
  return t == 255 ? 255 : Clamp255(b * 255 / (255 - t));
}
int OpInverseColorDodge(int t, int b) {
  return OpColorDodge(b, t);
}
int OpInverseColorBurn(int t, int b) {
  return OpColorBurn(b, t);
}
// The two halves meet at about 128 along t + b = 255: with t = 100, both b = 155 and b = 156 give
// 128. In the first half t = 255 is possible only with b = 0, and is caught before the division.
int OpSoftDodge(int t, int b) {
  if (t + b < 256) return t == 255 ? 255 : Clamp255(b * 128 / (255 - t));
  return b == 0 ? 0 : Clamp255(255 - (255 - t) * 128 / b);
}
int OpSoftBurn(int t, int b) {
  return OpSoftDodge(b, t);
}
int OpReflect(int t, int b) {
  return t == 255 ? 255 : Clamp255(b * b / (255 - t));
}
int OpGlow(int t, int b) {
  return OpReflect(b, t);
}
int OpFreeze(int t, int b) {
  return t == 0 ? 0 : Clamp255(255 - (255 - b) * (255 - b) / t);
}
int OpEat(int t, int b) {
  return OpFreeze(b, t);
}
int OpSubtractive(int t, int b) {
  return std::max(0, t + b - 255);
}
// Two zeros give 0, but two 255s give 128 + 64 + 64 = 256, so the clamp is needed.
int OpInterpolation(int t, int b) {
  const double ct = std::cos(t * M_PI / 255.0), cb = std::cos(b * M_PI / 255.0);
  return Clamp255(static_cast<int>(Round(128 - 64 * ct - 64 * cb)));
}
// An upper value of 128 leaves b unchanged; others shift it by twice their distance from 128.
int OpStamp(int t, int b) {
  return Clamp255(b + 2 * t - 256);
}
// Rounds halves up, where OpAverage truncates: 1 and 2 give 2 here and 1 there.
int OpXFader(int t, int b) {
  return (t + b + 1) / 2;
}

// A null answer means the operation is not computed channel by channel; both callers test for it.
ChannelOp ChannelOpFor(TVkRenderOperation op) {
  switch (op) {
    case vklAdd:
      return OpAdd;
    case vklSub:
      return OpSub;
    case vklDiv:
      return OpDiv;
    case vklMul:
      return OpMul;
    case vklOR:
      return OpOr;
    case vklAND:
      return OpAnd;
    case vklXOR:
      return OpXor;
    case vklMAX:
      return OpMax;
    case vklMIN:
      return OpMin;
    case vklAverage:
      return OpAverage;
    case vklScreen:
      return OpScreen;
    case vklNegation:
      return OpNegation;
    case vklExclusion:
      return OpExclusion;
    case vklOverlay:
      return OpOverlay;
    case vklHardLight:
      return OpHardLight;
    case vklSoftLight:
      return OpSoftLight;
    case vklXFader:
      return OpXFader;
    case vklColorEdge:
      return OpColorDodge;
    case vklColorBurn:
      return OpColorBurn;
    case vklInverseColorDodge:
      return OpInverseColorDodge;
    case vklInverseColorBurn:
      return OpInverseColorBurn;
    case vklSoftDodge:
      return OpSoftDodge;
    case vklSoftBurn:
      return OpSoftBurn;
    case vklReflect:
      return OpReflect;
    case vklGlow:
      return OpGlow;
    case vklFreeze:
      return OpFreeze;
    case vklEat:
      return OpEat;
    case vklSubtractive:
      return OpSubtractive;
    case vklInterpolation:
      return OpInterpolation;
    case vklStamp:
      return OpStamp;
    default:
      return nullptr;
  }
}

// Hue, saturation, colour and luminosity in the non-separable W3C compositing model.
struct Unit {
  double r, g, b;
};
double Lum(const Unit& c) {
  return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}
// Pulls channels towards the luminosity l until they fit 0..1, which keeps l itself. l, n and x
// must be taken before fix starts changing c. For {1.2, 0.5, 0.5}, l is 0.71 and the result about
// {1, 0.586, 0.586}.
Unit ClipColor(Unit c) {
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto fix = [&](double& v) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  };
  fix(c.r), fix(c.g), fix(c.b);
  return c;
}
Unit SetLum(const Unit& c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}
double Sat(const Unit& c) {
  return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
Unit SetSat(Unit c, double s) {
  double* v[3] = {&c.r, &c.g, &c.b};
  std::sort(v, v + 3, [](const double* a, const double* b) { return *a < *b; });
  if (*v[2] > *v[0]) {
    *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
    *v[2] = s;
  } else {
    *v[1] = *v[2] = 0;
  }
  *v[0] = 0;
  return c;
}
Unit ToUnit(const TRGB& c) {
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0};
}
// TRGB is initialised in the order blue, green, red, the reverse of Unit.
TRGB FromUnit(const Unit& c) {
  auto q = [](double v) { return U8(static_cast<int>(Round(v * 255))); };
  return {q(c.b), q(c.g), q(c.r)};
}

uint8_t Gray(const TRGB& c) {
  return static_cast<uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
}

}  // namespace

// The range test relies on the enum order from vklRed to vklStereoRedGreen; an operation added
// between them counts as implemented even without a case in BlendColors.
bool IsBlendImplemented(TVkRenderOperation op) {
  return op == vklNormal || ChannelOpFor(op) != nullptr ||
         (op >= vklRed && op <= vklStereoRedGreen);
}

TRGB BlendColors(TVkRenderOperation op, const TRGB& t, const TRGB& b, int row) {
  if (op == vklNormal) return t;
  if (ChannelOp f = ChannelOpFor(op)) return {U8(f(t.b, b.b)), U8(f(t.g, b.g)), U8(f(t.r, b.r))};
  const Unit ut = ToUnit(t), ub = ToUnit(b);
  switch (op) {
    // Channel replacement: the upper layer supplies one channel, the lower the others.
    case vklRed:
      return {b.b, b.g, t.r};
    case vklGreen:
      return {b.b, t.g, b.r};
    case vklBlue:
      return {t.b, b.g, b.r};
    case vklHue:
      // SetLum comes last because SetSat changes the luminosity.
      return FromUnit(SetLum(SetSat(ut, Sat(ub)), Lum(ub)));
    case vklSaturation:
      return FromUnit(SetLum(SetSat(ub, Sat(ut)), Lum(ub)));
    case vklColor:
      return FromUnit(SetLum(ut, Lum(ub)));
    case vklLuminosity:
      return FromUnit(SetLum(ub, Lum(ut)));
    case vklLuminosity2: {
      // The lower colour scaled to the upper colour's gray level.
      const int gb = Gray(b), gt = Gray(t);
      // Besides avoiding a zero divisor, this catches near-blacks: blue 9 alone has gray 99 / 100
      // = 0.
      if (gb == 0) return {U8(gt), U8(gt), U8(gt)};
      // Saturated colours can overshoot: pure blue has gray 28, so a gray of 56 asks for 510 and
      // U8 cuts it to 255.
      return {U8(b.b * gt / gb), U8(b.g * gt / gb), U8(b.r * gt / gb)};
    }
    // Anaglyph stereo: the upper layer is the right eye, the lower one the left eye.
    case vklStereoBW:
      return {Gray(t), Gray(t), Gray(b)};
    case vklStereoColor:
      return {t.b, t.g, b.r};
    case vklStereoColorDubois: {
      // Dubois' least-squares red-cyan matrices, in thousandths.
      const int r = (456 * b.r + 500 * b.g + 176 * b.b - 43 * t.r - 88 * t.g - 2 * t.b) / 1000;
      const int g = (-40 * b.r - 38 * b.g - 16 * b.b + 378 * t.r + 734 * t.g - 18 * t.b) / 1000;
      const int bl = (-15 * b.r - 21 * b.g - 5 * b.b - 72 * t.r - 113 * t.g + 1226 * t.b) / 1000;
      return {U8(bl), U8(g), U8(r)};
    }
    case vklStereoEven:
      // Parity follows the destination row, so moving a layer does not change which rows show it.
      return (row & 1) == 0 ? t : b;  // interleaved rows for line displays
    case vklStereoOdd:
      return (row & 1) == 1 ? t : b;
    case vklStereoRedGreen:
      return {0, t.g, b.r};
    default:
      return t;
  }
}

}  // namespace tessaly
