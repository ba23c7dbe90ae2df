// Row helpers shared by the codecs: packed indices of 1, 2, 4 or 8 bits, bit planes, byte
// order of colour components, palette lookup into 24-bit rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

class TVkPaletteLookup;

// Bytes of a row of Width pixels at Bits per pixel, rounded up to whole bytes.
constexpr int64_t PackedRowBytes(int64_t Width, int Bits) {
  return (Width * Bits + 7) / 8;
}

// Width indices of Bits (1, 2, 4 or 8) per pixel, most significant bits first, to one byte each.
void UnpackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest);
// The reverse: one byte per index (only the low Bits used) to packed indices; the unused low
// bits of the last byte are 0.
void PackIndices(const uint8_t* Src, int Bits, int Width, uint8_t* Dest);

// Planes of one row, each BytesPerPlane bytes of 1 bit per pixel, plane 0 first: index bit p comes
// from plane p (PCX and planar EGA layout).
void MergeBitPlanes(const uint8_t* Planes, int PlaneCount, size_t BytesPerPlane, int Width,
                    uint8_t* Dest);

// Indices to a 24-bit row through the lookup.
void IndicesToBGR(const uint8_t* Indices, int Width, const TVkPaletteLookup& Lookup, TRGB* Dest);
// Gray bytes to a 24-bit row.
void GrayToBGR(const uint8_t* Gray, int Width, TRGB* Dest);

// Swaps the first and third byte of each 3-byte pixel (RGB <-> BGR), Src and Dest may be equal.
void SwapRedBlue(const uint8_t* Src, int Width, uint8_t* Dest);
// The same into a row of a large image, which is written past the cache (the image is read
// again only long after, and writing through the cache would first read the memory in).
void SwapRedBlueIntoImage(const uint8_t* Src, int Width, uint8_t* Dest);
// Three planes of Width bytes each (red, green, blue) to a 24-bit image row (written past the
// cache as above) and back.
void PlanesToBGR(const uint8_t* Red, const uint8_t* Green, const uint8_t* Blue, int Width,
                 TRGB* Dest);
void BGRToPlanes(const TRGB* Src, int Width, uint8_t* Red, uint8_t* Green, uint8_t* Blue);

// Inverts every bit of Count bytes.
void InvertBytes(uint8_t* Data, size_t Count);
// Reverses the order of Width pixels of Bytes each.
void MirrorRow(uint8_t* Row, int Width, int Bytes);
// Reverses the order of Width 1-bit pixels of a packed row (the padding bits are kept 0).
void MirrorBits(uint8_t* Row, int Width);

}  // namespace tessaly
