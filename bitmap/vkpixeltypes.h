// Pixel formats and pixel records shared by the whole engine.
#pragma once

#include <cstdint>

#include "platform/vkset.h"

namespace tessaly {

enum TVkPixelFormat : uint8_t {
  vkNull = 0,
  vk1g = 1,
  vk8p = 2,
  vk8g = 3,
  vk16g = 4,
  vk24RGB = 5,
  vk32f = 6,
  vkCMYK = 7,
  vk48RGB = 8,
  vkCIELab = 9,
  vk32RGB = 10,
};
using TVkPixelFormats = TSet<TVkPixelFormat, uint16_t>;

#pragma pack(push, 1)
struct TRGB {  // vk24RGB pixel: blue, green, red
  uint8_t b, g, r;
  bool operator==(const TRGB&) const = default;
};
struct TRGBA {  // vk32RGB pixel: blue, green, red, alpha
  uint8_t b, g, r, a;
  bool operator==(const TRGBA&) const = default;
};
struct TRGB48 {  // vk48RGB pixel: red, green, blue words (note: reverse of TRGB)
  uint16_t r, g, b;
  bool operator==(const TRGB48&) const = default;
};
struct TCMYK {  // vkCMYK pixel, complemented: 255 no ink, 0 full ink
  uint8_t c, m, y, k;
  bool operator==(const TCMYK&) const = default;
};
struct TCIELab {  // vkCIELab pixel: L*2.55, then signed a and b
  uint8_t l;
  int8_t a, b;
  bool operator==(const TCIELab&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3 && sizeof(TRGBA) == 4 && sizeof(TRGB48) == 6);
static_assert(sizeof(TCMYK) == 4 && sizeof(TCIELab) == 3);

// Bits per pixel and channel count of each format, by ordinal.
constexpr int kPixelFormatBits[11] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
constexpr int kPixelFormatChannels[11] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};

// Pixel x of a 1-bit row (the high bit of each byte is the leftmost pixel).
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

// The value name of a format ("vk24RGB"), as tools and logs show it.
const char* PixelFormatName(TVkPixelFormat f);

}  // namespace tessaly
