#include "layers/vkcompose_kernel.h"

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

// For each pair (T, B) of capped alphas: the weight of the upper colour, 255 T / D with
// D = 255 T + (255 - T) B, as a fixed-point number with 32 fractional bits (bits 0..32), and
// the result alpha of the double formula (bits 40..47). The exact colour is Cb + (C - Cb) * that
// weight; a fixed-point error below 2^-25 cannot move a result across a rounding boundary except
// at an exact half, because N / D with D <= 65025 lies at least 1 / 130050 away from any half it
// does not equal. Near halves the kernel falls back to the double formula.
constexpr int kAlphaShift = 40;
constexpr uint64_t kWeightMask = (uint64_t(1) << 33) - 1;

const std::vector<uint64_t>& PairTable() {
  static const std::vector<uint64_t> table = [] {
    std::vector<uint64_t> t(65536);
    for (int top = 0; top < 256; ++top)
      for (int bottom = 0; bottom < 256; ++bottom) {
        const uint64_t wt = 255u * top, d = wt + uint64_t(255 - top) * bottom;
        const uint64_t weight = d == 0 ? uint64_t(1) << 32 : ((wt << 32) + d / 2) / d;
        TRGB unused;
        uint8_t alpha;
        ComposeNormalPixel({}, top, {}, bottom, 1.0, 1.0, unused, alpha);
        t[(top << 8) | bottom] = weight | (uint64_t(alpha) << kAlphaShift);
      }
    return t;
  }();
  return table;
}

// Cb + (C - Cb) * weight, plus one half for rounding, in 32.32 fixed point.
inline int64_t Mix(int c, int cb, int64_t weight) {
  return (int64_t(cb) << 32) + (c - cb) * weight + (int64_t(1) << 31);
}

// Whether a mixed value lies within 256 units (2^-24) of a rounding boundary.
inline bool NearHalf(int64_t v) {
  return static_cast<uint32_t>(v) + 256u < 512u;
}

}  // namespace

uint8_t ComposeNormalRowExact(const TRGB* ct, const uint8_t* at, int capUp, const uint8_t* mask,
                              const TRGB* cb, const uint8_t* ab, int capLo, TRGB* out,
                              uint8_t* outA, int n) {
  const uint64_t* table = PairTable().data();
  uint8_t all = 255;
  for (int i = 0; i < n; ++i) {
    int t = std::min<int>(at[i], capUp);
    if (mask) t = std::min<int>(t, mask[i]);
    const int b = std::min<int>(ab[i], capLo);
    const uint64_t e = table[(t << 8) | b];
    const int64_t w = static_cast<int64_t>(e & kWeightMask);
    const TRGB top = ct[i], bottom = cb[i];
    const int64_t vb = Mix(top.b, bottom.b, w), vg = Mix(top.g, bottom.g, w),
                  vr = Mix(top.r, bottom.r, w);
    if (NearHalf(vb) | NearHalf(vg) | NearHalf(vr)) [[unlikely]] {
      ComposeNormalPixel(top, t, bottom, b, 1.0, 1.0, out[i], outA[i]);
    } else {
      out[i] = {static_cast<uint8_t>(vb >> 32), static_cast<uint8_t>(vg >> 32),
                static_cast<uint8_t>(vr >> 32)};
      outA[i] = static_cast<uint8_t>(e >> kAlphaShift);
    }
    all &= outA[i];
  }
  return all;
}

}  // namespace tessaly
