/*
 * Converts single pixel rows between the forms files store and the forms bitmaps use. The
 * three-byte conversions share one path: single pixels until Dest is aligned if the row is
 * streamed, blocks of 16 through Shuffle48 and its constant tables, then single pixels for the
 * rest. Without SSSE3 the scalar loops do the whole row. The caller sizes the buffers, and nothing
 * is kept between calls except the processor check.
 */
#include "io/codecs/common/vkrowbits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/codecs/common/vkpalette.h"
#include "platform/vkrowbit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tessaly {

// Any Bits other than 8, 4 or 2 is read as 1 bit per pixel. Src and Dest must not overlap, as the
// output would run over input still to be read.
void UnpackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest) {
  switch (Bits) {
    case 8:
      std::memcpy(Dest, Src, static_cast<size_t>(Width));
      return;
    case 4:
      for (int x = 0; x < Width; ++x) Dest[x] = (Src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      return;
    case 2:
      // Pixel 0 sits in the top two bits: x = 5 reads byte 1 with shift 6 - 2 * 1 = 4, so 0xE4
      // there gives 2.
      for (int x = 0; x < Width; ++x) Dest[x] = (Src[x >> 2] >> (6 - 2 * (x & 3))) & 0x03;
      return;
    default:
      for (int x = 0; x < Width; ++x) Dest[x] = RowBit(Src, x) ? 1 : 0;
  }
}

void PackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest) {
  if (Bits == 8) {
    std::memcpy(Dest, Src, static_cast<size_t>(Width));
    return;
  }
  const int perByte = 8 / Bits;
  const int mask = (1 << Bits) - 1;
  // The loop only ORs bits in, so the row has to start at 0. With Bits = 4, x = 3 lands in byte 1
  // with shift 8 - 4 * 2 = 0, the low half.
  std::memset(Dest, 0, static_cast<size_t>(PackedRowBytes(Width, Bits)));
  for (int x = 0; x < Width; ++x)
    Dest[x / perByte] |= static_cast<uint8_t>((Src[x] & mask) << (8 - Bits * (x % perByte + 1)));
}

// Each plane ORs in one bit, so a pixel set in planes 0 and 2 becomes index 5. An index byte has
// room for 8 planes at most.
void MergeBitPlanes(const uint8_t* Planes, int PlaneCount, size_t BytesPerPlane, int Width,
                    uint8_t* Dest) {
  std::memset(Dest, 0, static_cast<size_t>(Width));
  for (int p = 0; p < PlaneCount; ++p) {
    const uint8_t* plane = Planes + BytesPerPlane * p;
    for (int x = 0; x < Width; ++x)
      Dest[x] |= static_cast<uint8_t>((RowBit(plane, x) ? 1 : 0) << p);
  }
}

void IndicesToBGR(const uint8_t* Indices, int Width, const TVkPaletteLookup& Lookup, TRGB* Dest) {
  const TRGB* table = Lookup.Table();
  for (int x = 0; x < Width; ++x) Dest[x] = table[Indices[x]];
}

void GrayToBGR(const uint8_t* Gray, int Width, TRGB* Dest) {
  for (int x = 0; x < Width; ++x) Dest[x] = TRGB{Gray[x], Gray[x], Gray[x]};
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// 16-pixel blocks with SSSE3 byte shuffles where the processor has them (checked once).
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// A rearrangement of 48 bytes held in three 16-byte vectors: output byte k is input byte
// Source(k). m[j][s] picks the bytes of output vector j that come from input vector s.
struct TShuffle48 {
  alignas(16) uint8_t m[3][3][16];
};
template <class F>
constexpr TShuffle48 MakeShuffle48(F source) {
  TShuffle48 t{};
  for (int j = 0; j < 3; ++j)
    for (int s = 0; s < 3; ++s)
      for (int i = 0; i < 16; ++i) {
        // A mask byte of 0x80 makes the shuffle write 0, so the three partial results can be ORed.
        // In kSwapOuter, output byte 15 is input byte 17: its mask is 1 for vector 1 and 0x80 for
        // the other two.
        const int k = source(16 * j + i);
        t.m[j][s][i] = k / 16 == s ? uint8_t(k % 16) : 0x80;
      }
  return t;
}
// Pixels of three bytes with the first and third swapped.
constexpr TShuffle48 kSwapOuter = MakeShuffle48([](int k) {
  return k % 3 == 0 ? k + 2 : k % 3 == 2 ? k - 2 : k;
});
// Three planes of 16 bytes (vector c holds component c) to 16 pixels, and back.
constexpr TShuffle48 kInterleave = MakeShuffle48([](int k) { return 16 * (k % 3) + k / 3; });
// Undoes kInterleave: output byte 17, the second byte of plane 1, is input byte 3 * 1 + 1 = 4, the
// middle byte of pixel 1.
constexpr TShuffle48 kDeinterleave = MakeShuffle48([](int k) { return 3 * (k % 16) + k / 16; });

__attribute__((target("ssse3"))) inline void Shuffle48(const TShuffle48& t, const __m128i* in,
                                                       __m128i* out) {
  const auto* m = reinterpret_cast<const __m128i*>(&t.m[0][0][0]);
  for (int j = 0; j < 3; ++j)
    out[j] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], _mm_load_si128(m + 3 * j)),
                                       _mm_shuffle_epi8(in[1], _mm_load_si128(m + 3 * j + 1))),
                          _mm_shuffle_epi8(in[2], _mm_load_si128(m + 3 * j + 2)));
}

__attribute__((target("ssse3"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__attribute__((target("ssse3"))) inline void Store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 48 bytes at p; with Stream past the cache (for image rows written once and read much later),
// which needs p 16-byte aligned.
__attribute__((target("ssse3"))) inline void Store48(uint8_t* p, const __m128i* v, bool stream) {
  for (int j = 0; j < 3; ++j)
    if (stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16 * j), v[j]);
    else
      Store(p + 16 * j, v[j]);
}

// Each answers the pixels it did (a multiple of 16); the caller does the rest.
__attribute__((target("ssse3"))) int SwapRedBlueSsse3(const uint8_t* Src, int Width, uint8_t* Dest,
                                                      bool stream) {
  int x = 0;
  for (; x + 16 <= Width; x += 16) {
    // All 48 bytes are loaded before any is stored, so Src and Dest may be the same row.
    const __m128i in[3] = {Load(Src + 3 * x), Load(Src + 3 * x + 16), Load(Src + 3 * x + 32)};
    __m128i out[3];
    Shuffle48(kSwapOuter, in, out);
    Store48(Dest + 3 * x, out, stream);
  }
  // Streaming stores are weakly ordered; the fence puts them before any store that follows.
  if (stream) _mm_sfence();
  return x;
}

__attribute__((target("ssse3"))) int InterleaveSsse3(const uint8_t* P0, const uint8_t* P1,
                                                     const uint8_t* P2, int Width, uint8_t* Dest,
                                                     bool stream) {
  int x = 0;
  for (; x + 16 <= Width; x += 16) {
    const __m128i in[3] = {Load(P0 + x), Load(P1 + x), Load(P2 + x)};
    __m128i out[3];
    Shuffle48(kInterleave, in, out);
    Store48(Dest + 3 * x, out, stream);
  }
  if (stream) _mm_sfence();
  return x;
}

__attribute__((target("ssse3"))) int GatherSsse3(const uint8_t* Src, int Width, uint8_t* P0,
                                                 uint8_t* P1, uint8_t* P2) {
  int x = 0;
  for (; x + 16 <= Width; x += 16) {
    const __m128i in[3] = {Load(Src + 3 * x), Load(Src + 3 * x + 16), Load(Src + 3 * x + 32)};
    __m128i out[3];
    Shuffle48(kDeinterleave, in, out);
    Store(P0 + x, out[0]);
    Store(P1 + x, out[1]);
    Store(P2 + x, out[2]);
  }
  return x;
}
#else
// Sends the callers to their scalar loops on other processors; the stubs below let the same
// calling code compile there.
bool HasSsse3() {
  return false;
}
int SwapRedBlueSsse3(const uint8_t*, int, uint8_t*, bool) {
  return 0;
}
int InterleaveSsse3(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*, bool) {
  return 0;
}
int GatherSsse3(const uint8_t*, int, uint8_t*, uint8_t*, uint8_t*) {
  return 0;
}
#endif

// Pixels of three bytes from Dest on before a 16-byte boundary (3 x = -Dest modulo 16).
int PixelsToAlignment(const void* Dest) {
  // 11 is the inverse of 3 modulo 16 (3 * 11 = 33). An address ending in 4 lacks 12 bytes, and 12
  // * 11 % 16 = 4 pixels fill them. Every address has such a solution, of at most 15 pixels.
  return int((16 - (reinterpret_cast<uintptr_t>(Dest) & 15)) % 16 * 11 % 16);
}

void SwapRedBlueScalar(const uint8_t* Src, int Width, uint8_t* Dest) {
  for (int x = 0; x < Width; ++x) {
    const uint8_t a = Src[3 * x], b = Src[3 * x + 1], c = Src[3 * x + 2];
    Dest[3 * x] = c, Dest[3 * x + 1] = b, Dest[3 * x + 2] = a;
  }
}

void SwapRedBlue(const uint8_t* Src, int Width, uint8_t* Dest, bool stream) {
  int x = 0;
  if (HasSsse3()) {
    // The row may end before the boundary: with Width 5 and 12 pixels to go, the scalar loop does
    // all 5 and the block loop gets width 0.
    x = stream ? std::min(Width, PixelsToAlignment(Dest)) : 0;
    SwapRedBlueScalar(Src, x, Dest);
    x += SwapRedBlueSsse3(Src + 3 * x, Width - x, Dest + 3 * x, stream);
  }
  SwapRedBlueScalar(Src + 3 * x, Width - x, Dest + 3 * x);
}

}  // namespace

void SwapRedBlue(const uint8_t* Src, int Width, uint8_t* Dest) {
  SwapRedBlue(Src, Width, Dest, false);
}

void SwapRedBlueIntoImage(const uint8_t* Src, int Width, uint8_t* Dest) {
  SwapRedBlue(Src, Width, Dest, true);
}

void PlanesToBGR(const uint8_t* Red, const uint8_t* Green, const uint8_t* Blue, int Width,
                 TRGB* Dest) {
  int x = 0;
  if (HasSsse3()) {
    for (const int head = std::min(Width, PixelsToAlignment(Dest)); x < head; ++x)
      Dest[x] = TRGB{Blue[x], Green[x], Red[x]};
    // Blue goes first to match the b, g, r order of the TRGB values built here. Dest + x is now
    // 16-byte aligned, as streaming needs, unless the head took the whole row and no block is left
    // to store.
    x += InterleaveSsse3(Blue + x, Green + x, Red + x, Width - x,
                         reinterpret_cast<uint8_t*>(Dest + x), true);
  }
  for (; x < Width; ++x) Dest[x] = TRGB{Blue[x], Green[x], Red[x]};
}

void BGRToPlanes(const TRGB* Src, int Width, uint8_t* Red, uint8_t* Green, uint8_t* Blue) {
  // The blocks cover a multiple of 16 pixels and the loop goes on from there: Width 20 leaves it
  // 4.
  int x =
      HasSsse3() ? GatherSsse3(reinterpret_cast<const uint8_t*>(Src), Width, Blue, Green, Red) : 0;
  for (; x < Width; ++x) {
    Red[x] = Src[x].r;
    Green[x] = Src[x].g;
    Blue[x] = Src[x].b;
  }
}

void InvertBytes(uint8_t* Data, size_t Count) {
  for (size_t i = 0; i < Count; ++i) Data[i] = static_cast<uint8_t>(~Data[i]);
}

void MirrorRow(uint8_t* Row, int Width, int Bytes) {
  // Holds one pixel during the swap, so Bytes may be at most 8. The middle pixel of an odd Width
  // stays in place.
  uint8_t tmp[8];
  for (int a = 0, b = Width - 1; a < b; ++a, --b) {
    std::memcpy(tmp, Row + a * Bytes, Bytes);
    std::memcpy(Row + a * Bytes, Row + b * Bytes, Bytes);
    std::memcpy(Row + b * Bytes, tmp, Bytes);
  }
}

void MirrorBits(uint8_t* Row, int Width) {
  // Reversing the packed bits directly would bring the padding to the front when Width is not a
  // multiple of 8, so each pixel gets a byte of its own first. With Width 10, pixel 0 becomes
  // pixel 9, which is bit 6 of byte 1.
  std::vector<uint8_t> bits(static_cast<size_t>(Width));
  UnpackIndices(Row, 1, Width, bits.data());
  std::reverse(bits.begin(), bits.end());
  PackIndices(bits.data(), 1, Width, Row);
}

}  // namespace tessaly
