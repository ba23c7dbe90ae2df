// Pixel kernels of the two-layer compositor for normal blending where both samples are present.
// The reference is the double formula; the row kernel for opacity 1 gives the same bytes with
// integer arithmetic.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/vkpixeltypes.h"
#include "platform/vkrounding.h"

namespace tessaly {

// One pixel by the double formula: ab = OpLo * B / 255, at = OpUp * T / 255, wb = (1 - at) * ab,
// A = at + wb; colour round((C * at + Cb * wb) / A) (C when A = 0), alpha round(A * 255).
// T and B are the alphas after the transparency cap (and mask); C is the upper colour after
// its blend operation.
inline uint8_t ComposeClampRound255(double v) {
  const int64_t r = RoundFast(v);  // halves to even
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

inline void ComposeNormalPixel(const TRGB& c, int t, const TRGB& cb, int b, double opUp,
                               double opLo, TRGB& out, uint8_t& outA) {
  const double ab = opLo * b / 255.0;
  const double at = opUp * t / 255.0;
  const double wb = (1 - at) * ab;
  const double alpha = at + wb;
  if (alpha == 0) {
    out = c;
  } else {
    out = {ComposeClampRound255((c.b * at + cb.b * wb) / alpha),
           ComposeClampRound255((c.g * at + cb.g * wb) / alpha),
           ComposeClampRound255((c.r * at + cb.r * wb) / alpha)};
  }
  outA = ComposeClampRound255(alpha * 255);
}

// Normal blending at opacity 1 of N pixels: upper colours Ct with alphas At (capped at CapUp and,
// when Mask is given, at the mask values) over lower colours Cb with alphas Ab (capped at
// CapLo), into Out and OutA, which may be Cb and Ab themselves (else they must not overlap
// the sources). Byte-identical to ComposeNormalPixel with both opacities 1. Answers the AND of
// every result alpha.
uint8_t ComposeNormalRowExact(const TRGB* Ct, const uint8_t* At, int CapUp, const uint8_t* Mask,
                              const TRGB* Cb, const uint8_t* Ab, int CapLo, TRGB* Out,
                              uint8_t* OutA, int N);

// The row kernels this processor can run (scalar first, the one ComposeNormalRowExact uses
// last), so that tests can hold each of them to the double formula.
struct TComposeRowKernel {
  const char* Name;
  uint8_t (*Row)(const TRGB* Ct, const uint8_t* At, int CapUp, const uint8_t* Mask, const TRGB* Cb,
                 const uint8_t* Ab, int CapLo, TRGB* Out, uint8_t* OutA, int N);
};
std::vector<TComposeRowKernel> ComposeRowKernels();

}  // namespace tessaly
