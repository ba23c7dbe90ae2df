// Pixel formats and pixel records shared by the whole engine.
#pragma once

#include <array>
#include <cstdint>

#include "platform/vkrowbit.h"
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

// What each pixel format is, in one table by ordinal.
struct TVkPixelFormatFacts {
  int Bits;           // per pixel
  int Channels;       // samples per pixel
  int BytesPerPixel;  // whole bytes per pixel (0 for vk1g, whose pixels are bits)
  bool Alpha;         // the pixels carry their own alpha (vk32RGB's fourth byte)
  const char* Name;   // the value's name
};
inline constexpr TVkPixelFormatFacts kPixelFormatFacts[11] = {
    {0, 0, 0, false, "vkNull"},    {1, 1, 0, false, "vk1g"},    {8, 1, 1, false, "vk8p"},
    {8, 1, 1, false, "vk8g"},      {16, 1, 2, false, "vk16g"},  {24, 3, 3, false, "vk24RGB"},
    {32, 1, 4, false, "vk32f"},    {32, 4, 4, false, "vkCMYK"}, {48, 3, 6, false, "vk48RGB"},
    {24, 3, 3, false, "vkCIELab"}, {32, 4, 4, true, "vk32RGB"},
};
// The facts of f (vkNull's for a value outside the enumeration).
constexpr const TVkPixelFormatFacts& PixelFormatFacts(TVkPixelFormat f) {
  return kPixelFormatFacts[f <= vk32RGB ? f : vkNull];
}
// The table's columns as arrays by ordinal, for code that indexes them.
inline constexpr auto kPixelFormatBits = [] {
  std::array<int, 11> a{};
  for (int i = 0; i < 11; ++i) a[i] = kPixelFormatFacts[i].Bits;
  return a;
}();
inline constexpr auto kPixelFormatChannels = [] {
  std::array<int, 11> a{};
  for (int i = 0; i < 11; ++i) a[i] = kPixelFormatFacts[i].Channels;
  return a;
}();

// The value name of a format ("vk24RGB"), as tools and logs show it.
const char* PixelFormatName(TVkPixelFormat f);

}  // namespace tessaly
