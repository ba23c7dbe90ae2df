// Pixels of 1-bit rows: the high bit of each byte is the leftmost pixel.
#pragma once

#include <cstdint>

namespace tessaly {

// Pixel x of a 1-bit row.
inline bool RowBit(const uint8_t* row, int x) {
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}
inline void SetRowBit(uint8_t* row, int x, bool on) {
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (on)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<uint8_t>(~bit);
}

}  // namespace tessaly
