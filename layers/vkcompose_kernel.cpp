#include "layers/vkcompose_kernel.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSALY_COMPOSE_X86 1
#endif

namespace tessaly {

// Exact integer form of the double formula at opacity 1. With wt = 255 T, wb = (255 - T) B and
// D = wt + wb, the formula's alpha is the rational D / 255 and each channel the rational
// N / D with N = C wt + Cb wb = Cb D + (C - Cb) wt (0 <= N <= 255 D < 2^24).
// - D / 255 is never a half (255 is odd), so the alpha is floor((D + 127) / 255).
// - A channel N / D that is not a half lies at least 1 / (2 D) >= 1 / 130050 from every half,
//   while the double formula's rounding errors stay below 1e-12; both round it alike.
// - At an exact half the result depends on the formula's own rounding errors (it goes either
//   way), so such a pixel is computed by the double formula itself. Ties are rare (about 2 in
//   10^4 channels over all inputs).
// - D = 0 (both alphas 0) gives the upper colour and alpha 0, as the formula's A = 0 case.
// T = 255 gives the upper colour with alpha 255; T = 0 with B > 0 leaves the lower pixel as it
// is (N = Cb D).

namespace {

inline void ExactPixel(const TRGB& c, int t, const TRGB& cb, int b, TRGB& out, uint8_t& outA) {
  const int wt = 255 * t, d = wt + (255 - t) * b;
  if (t == 255 || d == 0) {
    out = c;
    outA = static_cast<uint8_t>(t);
    return;
  }
  if (t == 0) {
    out = cb;
    outA = static_cast<uint8_t>(b);
    return;
  }
  // Round half up by integers: (2N + D) div 2D; a zero remainder marks an exact half.
  const int twoD = 2 * d;
  int rem = 0;
  auto channel = [&](int top, int bottom) {
    const int n2 = 2 * (bottom * d + (top - bottom) * wt) + d;
    rem |= (n2 % twoD == 0);
    return static_cast<uint8_t>(n2 / twoD);
  };
  const TRGB mixed{channel(c.b, cb.b), channel(c.g, cb.g), channel(c.r, cb.r)};
  if (rem) {
    ComposeNormalPixel(c, t, cb, b, 1.0, 1.0, out, outA);
    return;
  }
  out = mixed;
  outA = static_cast<uint8_t>((d + 127) / 255);
}

// Capped alphas of pixel i.
inline int UpperAlpha(const uint8_t* at, int capUp, const uint8_t* mask, int i) {
  const int t = std::min<int>(at[i], capUp);
  return mask ? std::min<int>(t, mask[i]) : t;
}

uint8_t RowScalarFrom(const TRGB* ct, const uint8_t* at, int capUp, const uint8_t* mask,
                      const TRGB* cb, const uint8_t* ab, int capLo, TRGB* out, uint8_t* outA,
                      int from, int n) {
  uint8_t all = 255;
  for (int i = from; i < n; ++i) {
    ExactPixel(ct[i], UpperAlpha(at, capUp, mask, i), cb[i], std::min<int>(ab[i], capLo), out[i],
               outA[i]);
    all &= outA[i];
  }
  return all;
}

uint8_t RowScalar(const TRGB* ct, const uint8_t* at, int capUp, const uint8_t* mask, const TRGB* cb,
                  const uint8_t* ab, int capLo, TRGB* out, uint8_t* outA, int n) {
  return RowScalarFrom(ct, at, capUp, mask, cb, ab, capLo, out, outA, 0, n);
}

#ifdef TESSALY_COMPOSE_X86

// Colours in blocks of eight pixels: 8 alpha bytes and 24 colour bytes, pixels 0-3 in the lower
// half of each register and 4-7 in the upper half. Per pixel, in 16-bit lanes (for sixteen
// pixels at once where both blocks of a pair have partial alphas): wb, D and the alpha;
// then, in 32 bits, the weights W and 2^24 - W of the upper and lower colour, where
// 2^24 - W = round(wb * (2^24 / D)) in single floats lies within 2.5 of 2^24 wb / D (two
// roundings of relative size 2^-24, and the last to an integer). Per channel,
// V = C W + Cb (2^24 - W) + 2^23 + Slack (exact modulo 2^32) is 2^24 (x + 1/2) + Slack for the
// exact channel value x = N / D, give or take 255 * 2.5 < Slack. Where the low 24 bits of V are
// at least 2 Slack, x + 1/2 is not within Slack of an integer and the top byte of V is
// round(x); the rest (every exact half, and values within 8e-5 of one) is flagged and those
// pixels go through ExactPixel.
constexpr int kSlack = 640;

// The block's 24 colour bytes: bytes 0-15 in the lower half, 8-23 in the upper half (pixels
// 0-3 and 4-7 start at byte 0 of the lower and byte 4 of the upper half).
__attribute__((target("avx2"), always_inline)) inline __m256i LoadBlock(const uint8_t* p) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
}

// A constant the compiler may keep in a register or spill, but not rebuild in every block from
// a general register (which costs two instructions each time).
template <typename V>
__attribute__((target("avx2"), always_inline)) inline V Opaque(V v) {
  asm("" : "+x"(v));
  return v;
}

// V + Slack of one channel: C W + Cb (2^24 - W) + 2^23 + Slack.
__attribute__((target("avx2"), always_inline)) inline __m256i Mix(__m256i c, __m256i cb,
                                                                  __m256i weight, __m256i rest,
                                                                  __m256i offset) {
  return _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(c, weight), _mm256_mullo_epi32(cb, rest)), offset);
}

// The constants of the AVX2 kernel, made once per row.
struct AvxConstants {
  __m128i zero, ones, byte1, byte254, spread0, spread1;
  __m256 f24;
  __m256i w255, w127, div255, word1, one24, low, offset, nearLimit;
  __m256i pickB, pickG, pickR, putB, putG, putR, gather;
};

__attribute__((target("avx2"), always_inline)) inline AvxConstants MakeAvxConstants() {
  AvxConstants k;
  k.zero = _mm_setzero_si128();
  k.ones = _mm_set1_epi8(-1);
  k.byte1 = Opaque(_mm_set1_epi8(1));
  k.byte254 = Opaque(_mm_set1_epi8(-2));
  k.w255 = Opaque(_mm256_set1_epi16(255));
  k.w127 = Opaque(_mm256_set1_epi16(127));
  k.div255 = Opaque(_mm256_set1_epi16(-32639));  // 32897
  k.word1 = Opaque(_mm256_set1_epi16(1));
  k.f24 = Opaque(_mm256_set1_ps(16777216.0f));
  k.one24 = Opaque(_mm256_set1_epi32(1 << 24));
  k.low = Opaque(_mm256_set1_epi32((1 << 24) - 1));
  k.offset = Opaque(_mm256_set1_epi32((1 << 23) + kSlack));
  k.nearLimit = Opaque(_mm256_set1_epi32(2 * kSlack - 1));
  // The pixel of each colour byte of a block, for byte masks.
  k.spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  k.spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  // Blue bytes of pixels 0-3 (lower half) and 4-7 (upper half, loaded from byte 8) into 32-bit
  // lanes, green and red one byte further; and the top bytes of the channels' V back into
  // pixel order, 12 bytes per half, the halves then side by side.
  k.pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 4, -1, -1,
                             -1, 7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
  // (adding to the selecting byte of each lane only, so the zeroing bytes stay as they are)
  k.pickG = _mm256_add_epi8(k.pickB, _mm256_set1_epi32(1));
  k.pickR = _mm256_add_epi8(k.pickB, _mm256_set1_epi32(2));
  k.putB = _mm256_setr_epi8(3, -1, -1, 7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1, -1, -1, 3, -1, -1,
                            7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1, -1, -1);
  k.putG = _mm256_setr_epi8(-1, 3, -1, -1, 7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1, -1, -1, 3, -1,
                            -1, 7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1, -1);
  k.putR = _mm256_setr_epi8(-1, -1, 3, -1, -1, 7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1, -1, -1, 3,
                            -1, -1, 7, -1, -1, 11, -1, -1, 15, -1, -1, -1, -1);
  k.gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  return k;
}

// The pointers of a row at pixel I.
struct AvxRow {
  const TRGB* ct;
  const TRGB* cb;
  TRGB* out;
  uint8_t* outA;
  bool keepAlpha;  // OutA holds the capped lower alphas already
};

// Eight pixels whose upper alphas are 0 or 255 only (the bulk of glyph pictures): each pixel
// takes the upper colour (T = 255, or both alphas 0) or keeps the lower one; the alpha is
// max(T, B). T and B in the low 8 bytes; answers the alphas with the high 8 bytes set.
__attribute__((target("avx2"), always_inline)) inline __m128i Binary8(const AvxConstants& k,
                                                                      const AvxRow& r, int i,
                                                                      __m128i t, __m128i b) {
  const uint8_t* top = reinterpret_cast<const uint8_t*>(r.ct + i);
  const uint8_t* bottom = reinterpret_cast<const uint8_t*>(r.cb + i);
  uint8_t* dst = reinterpret_cast<uint8_t*>(r.out + i);
  const __m128i takeTop = _mm_or_si128(_mm_cmpeq_epi8(t, k.ones), _mm_cmpeq_epi8(b, k.zero));
  const __m128i a = _mm_max_epu8(t, b);
  const int take = _mm_movemask_epi8(takeTop) & 0xFF;
  if (take == 0xFF) {
    std::memcpy(dst, top, 24);
  } else if (take != 0) {
    const __m128i lo = _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(top)),
                                       _mm_shuffle_epi8(takeTop, k.spread0));
    const __m128i hi =
        _mm_blendv_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + 16)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + 16)),
                        _mm_shuffle_epi8(takeTop, k.spread1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), hi);
  } else if (dst != bottom) {
    std::memcpy(dst, bottom, 24);
  }
  if (take != 0 || !r.keepAlpha) _mm_storel_epi64(reinterpret_cast<__m128i*>(r.outA + i), a);
  return _mm_unpacklo_epi64(a, k.ones);
}

// The colours of eight pixels from wb and D (at least 1) in 16-bit lanes, after their alphas
// are stored. T and B (low 8 bytes) are for the pixels computed again.
__attribute__((target("avx2"), always_inline)) inline void Colours8(const AvxConstants& k,
                                                                    const AvxRow& r, int i,
                                                                    __m128i wb, __m128i d,
                                                                    __m128i t, __m128i b) {
  const uint8_t* top = reinterpret_cast<const uint8_t*>(r.ct + i);
  const uint8_t* bottom = reinterpret_cast<const uint8_t*>(r.cb + i);
  uint8_t* dst = reinterpret_cast<uint8_t*>(r.out + i);
  const __m256 wbF = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(wb));
  const __m256 dF = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(d));
  const __m256i rest = _mm256_cvtps_epi32(_mm256_mul_ps(wbF, _mm256_div_ps(k.f24, dF)));
  const __m256i weight = _mm256_sub_epi32(k.one24, rest);
  const __m256i cTop = LoadBlock(top), cBot = LoadBlock(bottom);
  const __m256i vB = Mix(_mm256_shuffle_epi8(cTop, k.pickB), _mm256_shuffle_epi8(cBot, k.pickB),
                         weight, rest, k.offset);
  const __m256i vG = Mix(_mm256_shuffle_epi8(cTop, k.pickG), _mm256_shuffle_epi8(cBot, k.pickG),
                         weight, rest, k.offset);
  const __m256i vR = Mix(_mm256_shuffle_epi8(cTop, k.pickR), _mm256_shuffle_epi8(cBot, k.pickR),
                         weight, rest, k.offset);
  // V + Slack has the top byte of V unless its low 24 bits are below 2 Slack (flagged).
  const __m256i nearest =
      _mm256_min_epu32(_mm256_min_epu32(_mm256_and_si256(vB, k.low), _mm256_and_si256(vG, k.low)),
                       _mm256_and_si256(vR, k.low));
  const __m256i flags = _mm256_cmpeq_epi32(_mm256_min_epu32(nearest, k.nearLimit), nearest);
  const __m256i bytes = _mm256_permutevar8x32_epi32(
      _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(vB, k.putB), _mm256_shuffle_epi8(vG, k.putG)),
          _mm256_shuffle_epi8(vR, k.putR)),
      k.gather);
  const uint32_t flagged = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(flags)));
  // A flagged pixel is computed again from its inputs, which the stores may overwrite.
  TRGB lower[8];
  if (flagged != 0) [[unlikely]]
    std::memcpy(lower, bottom, 24);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(bytes, 1));
  if (flagged != 0) [[unlikely]] {
    alignas(16) uint8_t tv[16], bv[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tv), t);
    _mm_store_si128(reinterpret_cast<__m128i*>(bv), b);
    _mm256_zeroupper();  // code without VEX encoding runs slowly with dirty upper halves
    for (int j = 0; j < 8; ++j)
      if ((flagged >> j) & 1)
        ExactPixel(r.ct[i + j], tv[j], lower[j], bv[j], r.out[i + j], r.outA[i + j]);
  }
}

// The 16-bit work of up to sixteen pixels: wt = 255 T, wb = (255 - T) B, D = wt + wb and the
// alpha (D + 127) div 255, which is ((D + 127) * 32897) >> 23. The weight of the lower colour,
// 2^24 - W, comes from wb; with D = 0 (both alphas 0) it is 0 (D counts as 1), so the colour
// is the upper one.
struct Alphas16 {
  __m256i wb, d;  // d: D, at least 1
  __m128i a;
};

__attribute__((target("avx2"), always_inline)) inline Alphas16 MakeAlphas16(const AvxConstants& k,
                                                                            __m128i t, __m128i b) {
  const __m256i t16 = _mm256_cvtepu8_epi16(t), b16 = _mm256_cvtepu8_epi16(b);
  const __m256i wb = _mm256_mullo_epi16(_mm256_sub_epi16(k.w255, t16), b16);
  const __m256i d = _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(t16, 8), t16), wb);
  const __m256i alpha16 =
      _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(d, k.w127), k.div255), 7);
  return {wb, _mm256_max_epu16(d, k.word1),
          _mm_packus_epi16(_mm256_castsi256_si128(alpha16), _mm256_extracti128_si256(alpha16, 1))};
}

// Eight pixels with partial alphas (T and B in the low 8 bytes); answers the alphas with the
// high 8 bytes set.
__attribute__((target("avx2"), always_inline)) inline __m128i General8(const AvxConstants& k,
                                                                       const AvxRow& r, int i,
                                                                       __m128i t, __m128i b) {
  const Alphas16 p = MakeAlphas16(k, t, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(r.outA + i), p.a);
  Colours8(k, r, i, _mm256_castsi256_si128(p.wb), _mm256_castsi256_si128(p.d), t, b);
  return _mm_unpacklo_epi64(p.a, k.ones);
}

// Sixteen pixels with partial alphas in both blocks of eight.
__attribute__((target("avx2"), always_inline)) inline __m128i General16(const AvxConstants& k,
                                                                        const AvxRow& r, int i,
                                                                        __m128i t, __m128i b) {
  const Alphas16 p = MakeAlphas16(k, t, b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r.outA + i), p.a);
  Colours8(k, r, i, _mm256_castsi256_si128(p.wb), _mm256_castsi256_si128(p.d), t, b);
  Colours8(k, r, i + 8, _mm256_extracti128_si256(p.wb, 1), _mm256_extracti128_si256(p.d, 1),
           _mm_srli_si128(t, 8), _mm_srli_si128(b, 8));
  return p.a;
}

// Blocks of sixteen pixels, each half of alphas 0 and 255 only taken as such; then a block of
// eight; the rest one by one.
__attribute__((target("avx2"))) uint8_t RowAvx2(const TRGB* ct, const uint8_t* at, int capUp,
                                                const uint8_t* mask, const TRGB* cb,
                                                const uint8_t* ab, int capLo, TRGB* out,
                                                uint8_t* outA, int n) {
  const AvxConstants k = MakeAvxConstants();
  const AvxRow r{ct, cb, out, outA, outA == ab && capLo >= 255};
  const __m128i capU = _mm_set1_epi8(static_cast<char>(capUp));
  const __m128i capL = _mm_set1_epi8(static_cast<char>(capLo));
  __m128i all = k.ones;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i t = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)), capU);
    if (mask) t = _mm_min_epu8(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)));
    const __m128i b = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ab + i)), capL);
    // T + 1 wraps 255 to 0, so T is 0 or 255 where (T + 1) & 254 is 0.
    const int binary = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(_mm_add_epi8(t, k.byte1), k.byte254), k.zero));
    const bool binaryLo = (binary & 0xFF) == 0xFF, binaryHi = (binary >> 8) == 0xFF;
    if (!binaryLo && !binaryHi) {
      all = _mm_and_si128(all, General16(k, r, i, t, b));
      continue;
    }
    const __m128i tHi = _mm_srli_si128(t, 8), bHi = _mm_srli_si128(b, 8);
    all = _mm_and_si128(all, binaryLo ? Binary8(k, r, i, t, b) : General8(k, r, i, t, b));
    all = _mm_and_si128(
        all, binaryHi ? Binary8(k, r, i + 8, tHi, bHi) : General8(k, r, i + 8, tHi, bHi));
  }
  if (i + 8 <= n) {
    __m128i t = _mm_min_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + i)), capU);
    if (mask) t = _mm_min_epu8(t, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)));
    const __m128i b = _mm_min_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ab + i)), capL);
    all = _mm_and_si128(all, _mm_testz_si128(_mm_add_epi8(t, k.byte1), k.byte254)
                                 ? Binary8(k, r, i, t, b)
                                 : General8(k, r, i, t, b));
    i += 8;
  }
  _mm256_zeroupper();
  alignas(16) uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
  uint8_t result = 255;
  for (uint8_t v : lanes) result &= v;
  return result & RowScalarFrom(ct, at, capUp, mask, cb, ab, capLo, out, outA, i, n);
}

#endif

}  // namespace

std::vector<TComposeRowKernel> ComposeRowKernels() {
  std::vector<TComposeRowKernel> kernels{{"scalar", RowScalar}};
#ifdef TESSALY_COMPOSE_X86
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", RowAvx2});
#endif
  return kernels;
}

uint8_t ComposeNormalRowExact(const TRGB* ct, const uint8_t* at, int capUp, const uint8_t* mask,
                              const TRGB* cb, const uint8_t* ab, int capLo, TRGB* out,
                              uint8_t* outA, int n) {
  static const auto kRow = ComposeRowKernels().back().Row;
  return kRow(ct, at, capUp, mask, cb, ab, capLo, out, outA, n);
}

}  // namespace tessaly
