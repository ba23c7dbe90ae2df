#include "platform/vkcolors.h"

namespace tessaly {

TColor ColorToRGB(TColor color) {
  // Plain colours stand for themselves; -1 and every other value outside the system-colour
  // range resolve to black.
  if (color >= 0) return color;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0x80000000u) return 0x000000;
  // The classic Windows default scheme, so that system colours resolve the same everywhere.
  static constexpr TColor kSystem[] = {
      0xC8C8C8,  // scroll bar
      0x000000,  // background (desktop)
      0xD1B499,  // active caption
      0xDBCDBF,  // inactive caption
      0xF0F0F0,  // menu
      0xFFFFFF,  // window
      0x646464,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0x000000,  // caption text
      0xB4B4B4,  // active border
      0xFCF7F4,  // inactive border
      0xABABAB,  // application work space
      0xD77800,  // highlight
      0xFFFFFF,  // highlight text
      0xF0F0F0,  // button face
      0xA0A0A0,  // button shadow
      0x6D6D6D,  // gray text
      0x000000,  // button text
      0x000000,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x696969,  // 3D dark shadow
      0xE3E3E3,  // 3D light
      0x000000,  // info text
      0xE1FFFF,  // info background
      0x000000,  // (unused)
      0xCC6600,  // hot light
      0xEAD1B9,  // gradient active caption
      0xF2E4D7,  // gradient inactive caption
      0xFF9933,  // menu highlight
      0xF0F0F0,  // menu bar
  };
  const uint32_t index = static_cast<uint32_t>(color) & 0x00FFFFFFu;
  return index < sizeof(kSystem) / sizeof(kSystem[0]) ? kSystem[index] : 0x000000;
}

}  // namespace tessaly
