/*
 * Mirrors a pixel row by a method chosen from its depth: bit reversal for 1-bit rows, and copying
 * whole pixels from the far end for the others.
 */
#include "proc/vkfliprow.h"

#include <algorithm>
#include <cstring>

namespace tessaly {
namespace {

// Swaps the nibbles, then bit pairs, then neighbouring bits: 0xD0 becomes 0x0D, 0x07 and finally
// 0x0B.
constexpr uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void MirrorBits(const uint8_t* src, uint8_t* dst, int width) {
  const int bytes = (width + 7) / 8;
  for (int i = 0; i < bytes; ++i) dst[i] = ReverseBits(src[bytes - 1 - i]);
  // The unused low bits of the last source byte come first after the reversal. For width 10 there
  // are 2 bytes and 6 such bits, so the row must move left by 6.
  const int shift = width % 8 ? 8 - width % 8 : 0;
  if (shift == 0) return;
  // Runs upwards because each byte takes its low bits from the next one, which must not have been
  // shifted yet.
  for (int i = 0; i < bytes - 1; ++i)
    dst[i] = static_cast<uint8_t>(dst[i] << shift | dst[i + 1] >> (8 - shift));
  dst[bytes - 1] = static_cast<uint8_t>(dst[bytes - 1] << shift);
}

// The pixel size is a template argument, so each memcpy has a constant length.
template <int kBytes>
void MirrorFixed(const uint8_t* src, uint8_t* dst, int width) {
  const uint8_t* s = src + static_cast<size_t>(width - 1) * kBytes;
  for (int x = 0; x < width; ++x, s -= kBytes, dst += kBytes) std::memcpy(dst, s, kBytes);
}

}  // namespace

void MirrorRow(const uint8_t* src, uint8_t* dst, int width, int bitsPerPixel) {
  if (width <= 0) return;
  switch (bitsPerPixel) {
    case 1:
      return MirrorBits(src, dst, width);
    case 8:
      return std::reverse_copy(src, src + width, dst), void();
    case 16:
      return MirrorFixed<2>(src, dst, width);
    case 24:
      return MirrorFixed<3>(src, dst, width);
    case 32:
      return MirrorFixed<4>(src, dst, width);
    case 48:
      return MirrorFixed<6>(src, dst, width);
    default:
      break;
  }
  const int bytes = bitsPerPixel / 8;
  for (int x = 0; x < width; ++x)
    std::memcpy(dst + static_cast<size_t>(x) * bytes,
                src + static_cast<size_t>(width - 1 - x) * bytes, bytes);
}

}  // namespace tessaly
