/*
 * Converts colour tables between their byte layouts in files and TRGB arrays, and prepares
 * palettes for lookup and for bitmaps. Decoding and encoding step through the bytes by the entry
 * size of the layout, so the caller's buffers must hold Count entries of that size. TRGB is
 * initialised blue first, which is why the BGR layouts copy straight across and RGB swaps.
 */
#include "io/codecs/common/vkpalette.h"

#include <algorithm>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

void DecodePaletteEntries(const uint8_t* Src, int Count, TVkPaletteEntryLayout Layout, TRGB* Dest,
                          uint8_t* Alpha) {
  const int step = PaletteEntryBytes(Layout);
  for (int i = 0; i < Count; ++i, Src += step) {
    // Layouts without an alpha byte answer 255, opaque; the fourth byte of pelBGRX is ignored.
    uint8_t a = 255;
    switch (Layout) {
      case pelBGR:
      case pelBGRX:
        Dest[i] = TRGB{Src[0], Src[1], Src[2]};
        break;
      case pelBGRA:
        Dest[i] = TRGB{Src[0], Src[1], Src[2]};
        a = Src[3];
        break;
      case pelRGB:
        Dest[i] = TRGB{Src[2], Src[1], Src[0]};
        break;
      case pelRGB555:
        // The 16-bit entry is stored low byte first.
        Dest[i] = Expand555(static_cast<uint16_t>(Src[0] | (Src[1] << 8)));
        break;
    }
    if (Alpha != nullptr) Alpha[i] = a;
  }
}

void EncodePaletteEntries(const TRGB* Src, int Count, TVkPaletteEntryLayout Layout, uint8_t* Dest) {
  const int step = PaletteEntryBytes(Layout);
  for (int i = 0; i < Count; ++i, Dest += step) {
    const TRGB c = Src[i];
    switch (Layout) {
      case pelBGR:
        Dest[0] = c.b, Dest[1] = c.g, Dest[2] = c.r;
        break;
      case pelBGRX:
      case pelBGRA:
        Dest[0] = c.b, Dest[1] = c.g, Dest[2] = c.r;
        // TRGB has no alpha, so a BGRA entry is written opaque and the spare byte of BGRX as 0.
        Dest[3] = Layout == pelBGRA ? 255 : 0;
        break;
      case pelRGB:
        Dest[0] = c.r, Dest[1] = c.g, Dest[2] = c.b;
        break;
      case pelRGB555: {
        // Drops the low 3 bits of each channel: red 255, green 128, blue 8 give 31, 16, 1, so v is
        // 0x7E01 and the bytes are 01 7E.
        const int v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
        Dest[0] = static_cast<uint8_t>(v), Dest[1] = static_cast<uint8_t>(v >> 8);
        break;
      }
    }
  }
}

void TVkPaletteLookup::Assign(const TRGB* Palette, int Count) {
  const int n = std::clamp(Count, 0, 256);
  // Clears the whole table first, so that indices beyond the palette give black and nothing from
  // an earlier Assign remains.
  std::fill(fTable, fTable + 256, TRGB{0, 0, 0});
  if (n > 0) std::copy(Palette, Palette + n, fTable);
}

std::vector<TRGB> GrayRamp(int Count) {
  std::vector<TRGB> ramp(static_cast<size_t>(std::max(Count, 0)));
  for (int i = 0; i < Count; ++i) {
    // Spreads the steps from 0 to 255: a Count of 4 gives 0, 85, 170, 255. A single entry is
    // black, which also avoids dividing by zero.
    const auto v = static_cast<uint8_t>(Count > 1 ? i * 255 / (Count - 1) : 0);
    ramp[i] = TRGB{v, v, v};
  }
  return ramp;
}

void SetBitmapPalette(TVkBitmap& Bitmap, const std::vector<TRGB>& Palette) {
  // Palette images always carry 256 entries; the file's own count is the number used.
  std::vector<TRGB> full(Palette.begin(), Palette.begin() + std::min<size_t>(Palette.size(), 256));
  // Taken before the padding, since afterwards the size is always 256.
  const int used = static_cast<int>(full.size());
  full.resize(256, TRGB{0, 0, 0});
  Bitmap.SetPaletteBuffer(full);
  Bitmap.SetPaletteUsed(used);
}

}  // namespace tessaly
