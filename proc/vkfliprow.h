// Mirroring of one pixel row, the core of the horizontal flip.
#pragma once

#include <cstdint>

namespace tessaly {

// dst := src mirrored: pixel x of src becomes pixel width - 1 - x of dst. bitsPerPixel is 1 or a
// multiple of 8; src and dst must not overlap. For 1 bit per pixel the used bytes are reversed
// with the bits of each byte reversed, then the row is shifted left to start at bit 0.
void MirrorRow(const uint8_t* src, uint8_t* dst, int width, int bitsPerPixel);

}  // namespace tessaly
