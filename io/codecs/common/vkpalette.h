// Colour tables as files store them, and palette lookups that cannot index past the table.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

class TVkBitmap;

// How one palette entry is laid out on disk.
enum TVkPaletteEntryLayout : uint8_t {
  pelBGR,    // 3 bytes blue, green, red (Targa 24-bit maps, OS/2 BMP)
  pelBGRX,   // 4 bytes blue, green, red, reserved (BMP RGBQUAD)
  pelBGRA,   // 4 bytes blue, green, red, alpha (Targa 32-bit maps)
  pelRGB,    // 3 bytes red, green, blue (PCX)
  pelRGB555  // 2 bytes little-endian, red in bits 10-14, green 5-9, blue 0-4 (Targa 15/16-bit)
};
constexpr int PaletteEntryBytes(TVkPaletteEntryLayout layout) {
  return layout == pelRGB555 ? 2 : (layout == pelBGRX || layout == pelBGRA) ? 4 : 3;
}

// A 5-5-5 value with each 5-bit component times 8 (the low three bits stay 0).
inline TRGB Expand555(uint16_t v) {
  return TRGB{static_cast<uint8_t>((v & 0x1F) << 3), static_cast<uint8_t>(((v >> 5) & 0x1F) << 3),
              static_cast<uint8_t>(((v >> 10) & 0x1F) << 3)};
}

// Count entries from Src into Dest; Alpha (may be null) receives the alpha bytes of pelBGRA
// entries and 255 for every other layout.
void DecodePaletteEntries(const uint8_t* Src, int Count, TVkPaletteEntryLayout Layout, TRGB* Dest,
                          uint8_t* Alpha = nullptr);
// Count entries from Src into Dest in the layout (reserved bytes 0, alpha 255).
void EncodePaletteEntries(const TRGB* Src, int Count, TVkPaletteEntryLayout Layout, uint8_t* Dest);

// A 256-entry lookup built from a palette of any length: indices beyond the palette give
// black, so a file's pixel indices never read past its colour table.
class TVkPaletteLookup {
 public:
  TVkPaletteLookup() = default;
  TVkPaletteLookup(const TRGB* Palette, int Count) { Assign(Palette, Count); }
  void Assign(const TRGB* Palette, int Count);
  void Assign(const std::vector<TRGB>& Palette) { Assign(Palette.data(), int(Palette.size())); }
  const TRGB& operator[](uint8_t Index) const { return fTable[Index]; }
  const TRGB* Table() const { return fTable; }

 private:
  TRGB fTable[256] = {};
};

// A gray ramp of Count entries (0 to 255 evenly).
std::vector<TRGB> GrayRamp(int Count);

// Sets the bitmap's palette to the entries (the bitmap must already have its size and format).
void SetBitmapPalette(TVkBitmap& Bitmap, const std::vector<TRGB>& Palette);

}  // namespace tessaly
