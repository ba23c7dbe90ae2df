#include "io/codecs/common/vkrowbits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/codecs/common/vkpalette.h"

namespace tessaly {

void UnpackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest) {
  switch (Bits) {
    case 8:
      std::memcpy(Dest, Src, static_cast<size_t>(Width));
      return;
    case 4:
      for (int x = 0; x < Width; ++x) Dest[x] = (Src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      return;
    case 2:
      for (int x = 0; x < Width; ++x) Dest[x] = (Src[x >> 2] >> (6 - 2 * (x & 3))) & 0x03;
      return;
    default:
      for (int x = 0; x < Width; ++x) Dest[x] = (Src[x >> 3] >> (7 - (x & 7))) & 0x01;
  }
}

void PackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest) {
  if (Bits == 8) {
    std::memcpy(Dest, Src, static_cast<size_t>(Width));
    return;
  }
  const int perByte = 8 / Bits;
  const int mask = (1 << Bits) - 1;
  std::memset(Dest, 0, static_cast<size_t>(PackedRowBytes(Width, Bits)));
  for (int x = 0; x < Width; ++x)
    Dest[x / perByte] |= static_cast<uint8_t>((Src[x] & mask) << (8 - Bits * (x % perByte + 1)));
}

void MergeBitPlanes(const uint8_t* Planes, int PlaneCount, size_t BytesPerPlane, int Width,
                    uint8_t* Dest) {
  std::memset(Dest, 0, static_cast<size_t>(Width));
  for (int p = 0; p < PlaneCount; ++p) {
    const uint8_t* plane = Planes + BytesPerPlane * p;
    for (int x = 0; x < Width; ++x)
      Dest[x] |= static_cast<uint8_t>(((plane[x >> 3] >> (7 - (x & 7))) & 1) << p);
  }
}

void IndicesToBGR(const uint8_t* Indices, int Width, const TVkPaletteLookup& Lookup, TRGB* Dest) {
  const TRGB* table = Lookup.Table();
  for (int x = 0; x < Width; ++x) Dest[x] = table[Indices[x]];
}

void GrayToBGR(const uint8_t* Gray, int Width, TRGB* Dest) {
  for (int x = 0; x < Width; ++x) Dest[x] = TRGB{Gray[x], Gray[x], Gray[x]};
}

void SwapRedBlue(const uint8_t* Src, int Width, uint8_t* Dest) {
  // Four bytes at a time: the pixel's three reversed, the fourth (the next pixel's first byte)
  // written back as it was, so that the next step, and Src == Dest, still find it.
  int x = 0;
  for (; x + 1 < Width; ++x, Src += 3, Dest += 3) {
    uint32_t v;
    std::memcpy(&v, Src, 4);
    const uint32_t out = (__builtin_bswap32(v) >> 8) | (v & 0xFF000000u);
    std::memcpy(Dest, &out, 4);
  }
  if (x < Width) {
    const uint8_t a = Src[0], b = Src[1], c = Src[2];
    Dest[0] = c, Dest[1] = b, Dest[2] = a;
  }
}

void PlanesToBGR(const uint8_t* Red, const uint8_t* Green, const uint8_t* Blue, int Width,
                 TRGB* Dest) {
  for (int x = 0; x < Width; ++x) Dest[x] = TRGB{Blue[x], Green[x], Red[x]};
}

void BGRToPlanes(const TRGB* Src, int Width, uint8_t* Red, uint8_t* Green, uint8_t* Blue) {
  for (int x = 0; x < Width; ++x) {
    Red[x] = Src[x].r;
    Green[x] = Src[x].g;
    Blue[x] = Src[x].b;
  }
}

void InvertBytes(uint8_t* Data, size_t Count) {
  for (size_t i = 0; i < Count; ++i) Data[i] = static_cast<uint8_t>(~Data[i]);
}

void MirrorRow(uint8_t* Row, int Width, int Bytes) {
  uint8_t tmp[8];
  for (int a = 0, b = Width - 1; a < b; ++a, --b) {
    std::memcpy(tmp, Row + a * Bytes, Bytes);
    std::memcpy(Row + a * Bytes, Row + b * Bytes, Bytes);
    std::memcpy(Row + b * Bytes, tmp, Bytes);
  }
}

void MirrorBits(uint8_t* Row, int Width) {
  std::vector<uint8_t> bits(static_cast<size_t>(Width));
  UnpackIndices(Row, 1, Width, bits.data());
  std::reverse(bits.begin(), bits.end());
  PackIndices(bits.data(), 1, Width, Row);
}

}  // namespace tessaly
