// TVkBitmap: pixel accessors per format and the palette. No coordinate checks (callers keep x
// and y inside the image); Full is kept up to date by the setters.
#include <cstring>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// memcpy is used because a pixel of 3 or 6 bytes can start at an address that does not suit the
// alignment of T.
template <typename T>
T LoadAs(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Counterpart of LoadAs: writes exactly sizeof(T) bytes, so neighbouring pixels stay untouched.
template <typename T>
void StoreAs(uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof(T));
}

}  // namespace

// Reduces whatever the format stores to 8 bits per channel. An empty image answers black instead
// of touching a row.
TRGB TVkBitmap::Pixels(int x, int y) {
  if (fPixelFormat == vkNull || IsEmpty()) return {0, 0, 0};
  const uint8_t* row = GetScanline(y);
  switch (fPixelFormat) {
    case vk1g: {
      const uint8_t v = RowBit(row, x) ? 255 : 0;
      return {v, v, v};
    }
    case vk8p:
      // The byte is an index; GetPalette answers black for one beyond the palette.
      return GetPalette(row[x]);
    case vk8g:
      return {row[x], row[x], row[x]};
    case vk16g: {
      // The high byte undoes the multiplication by 257 in SetPixels: 128 is stored as 32896 and
      // reads back as 128.
      const uint8_t v = static_cast<uint8_t>(LoadAs<uint16_t>(row + 2 * x) >> 8);
      return {v, v, v};
    }
    case vk24RGB:
      return LoadAs<TRGB>(row + 3 * x);
    case vk32f: {
      // Expects values from 0 to 1 and truncates: 1.0 gives 255 and 0.5 gives 127.
      const uint8_t v = static_cast<uint8_t>(Trunc(LoadAs<float>(row + 4 * x) * 255.0f));
      return {v, v, v};
    }
    case vkCMYK:
      return CMYK2RGB(LoadAs<TCMYK>(row + 4 * x));
    case vk48RGB: {
      const TRGB48 p = LoadAs<TRGB48>(row + 6 * x);
      // TRGB is filled in the order blue, green, red, hence the reversed list; the low byte of
      // each word is dropped.
      return {static_cast<uint8_t>(p.b >> 8), static_cast<uint8_t>(p.g >> 8),
              static_cast<uint8_t>(p.r >> 8)};
    }
    case vkCIELab:
      return CIELab2RGB(LoadAs<TCIELab>(row + 3 * x));
    case vk32RGB: {
      const TRGBA p = LoadAs<TRGBA>(row + 4 * x);
      return {p.b, p.g, p.r};
    }
    default:
      return {0, 0, 0};
  }
}

// Converts the colour to the stored format and passes it to the setter of that format, which also
// looks after Full.
void TVkBitmap::SetPixels(int x, int y, const TRGB& value) {
  switch (fPixelFormat) {
    case vk1g:
      // No threshold is applied: one channel above 0 is enough, so (1, 0, 0) sets the bit and
      // reads back as white.
      SetPixels_vk1g(x, y, value.r || value.g || value.b);
      break;
    case vk8g:
      SetPixels_vk8(x, y, GrayOf(value));
      break;
    case vk16g:
      SetPixels_vk16g(x, y, static_cast<uint16_t>(GrayOf(value) * 257));
      break;
    case vk24RGB:
      SetPixels_vk24RGB(x, y, value);
      break;
    case vk32f:
      // Scaled to the 0 to 1 range that Pixels expects: a gray of 51 is stored as 0.2.
      SetPixels_vk32f(x, y, static_cast<float>(GrayOf(value)) / 255.0f);
      break;
    case vkCMYK:
      SetPixels_vkCMYK(x, y, RGB2CMYK(value));
      break;
    case vk48RGB:
      SetPixels_vk48RGB(x, y,
                        {static_cast<uint16_t>(value.r * 257), static_cast<uint16_t>(value.g * 257),
                         static_cast<uint16_t>(value.b * 257)});
      break;
    case vkCIELab:
      SetPixels_vkCIELab(x, y, RGB2CIELab(value));
      break;
    case vk32RGB:
      // The alpha byte is overwritten with 255, so where alpha lives in the pixels, SetAlpha has
      // to come after this call.
      SetPixels_vk32RGB(x, y, PackRGBA({value.b, value.g, value.r, 255}));
      break;
    default:
      break;  // vk8p images are not written; vkNull has no pixels
  }
}

bool TVkBitmap::Pixels_vk1g(int x, int y) {
  return RowBit(GetScanline(y), x);
}

// Like the other setters, this one can clear Full but not set it, because one white pixel says
// nothing about the rest of the image.
void TVkBitmap::SetPixels_vk1g(int x, int y, bool value) {
  SetRowBit(GetScanline(y), x, value);
  if (!value) fFull = false;
}

// Gives the stored byte as it is; in a vk8p image that is the palette index, not a gray level.
uint8_t TVkBitmap::Pixels_vk8(int x, int y) {
  return GetScanline(y)[x];
}

// SetAlpha also uses this on the alpha channel, where a value below 255 means that the channel is
// no longer fully opaque.
void TVkBitmap::SetPixels_vk8(int x, int y, uint8_t value) {
  GetScanline(y)[x] = value;
  if (value != 255) fFull = false;
}

uint16_t TVkBitmap::Pixels_vk16g(int x, int y) {
  return LoadAs<uint16_t>(GetScanline(y) + 2 * x);
}

void TVkBitmap::SetPixels_vk16g(int x, int y, uint16_t value) {
  StoreAs(GetScanline(y) + 2 * x, value);
  if (value != 65535) fFull = false;
}

TRGB TVkBitmap::Pixels_vk24RGB(int x, int y) {
  return LoadAs<TRGB>(GetScanline(y) + 3 * x);
}

void TVkBitmap::SetPixels_vk24RGB(int x, int y, const TRGB& value) {
  StoreAs(GetScanline(y) + 3 * x, value);
  if (value.r != 255 || value.g != 255 || value.b != 255) fFull = false;
}

// Returns all four stored bytes, including the alpha byte that Pixels drops.
uint32_t TVkBitmap::Pixels_vk32RGB(int x, int y) {
  return LoadAs<uint32_t>(GetScanline(y) + 4 * x);
}

void TVkBitmap::SetPixels_vk32RGB(int x, int y, uint32_t value) {
  StoreAs(GetScanline(y) + 4 * x, value);
  // The mask leaves out the top byte, so alpha has no say in Full: 0x00FFFFFF still counts as
  // white.
  if ((value & 0xFFFFFF) != 0xFFFFFF) fFull = false;
}

float TVkBitmap::Pixels_vk32f(int x, int y) {
  return LoadAs<float>(GetScanline(y) + 4 * x);
}

void TVkBitmap::SetPixels_vk32f(int x, int y, float value) {
  StoreAs(GetScanline(y) + 4 * x, value);
  // Values above 1.0 count as white too.
  if (value < 1.0f) fFull = false;
}

TCMYK TVkBitmap::Pixels_vkCMYK(int x, int y) {
  return LoadAs<TCMYK>(GetScanline(y) + 4 * x);
}

void TVkBitmap::SetPixels_vkCMYK(int x, int y, const TCMYK& value) {
  StoreAs(GetScanline(y) + 4 * x, value);
  if (value.c != 255 || value.m != 255 || value.y != 255 || value.k != 255) fFull = false;
}

TCIELab TVkBitmap::Pixels_vkCIELab(int x, int y) {
  return LoadAs<TCIELab>(GetScanline(y) + 3 * x);
}

void TVkBitmap::SetPixels_vkCIELab(int x, int y, const TCIELab& value) {
  StoreAs(GetScanline(y) + 3 * x, value);
  fFull = false;  // a Lab pixel never has all three bytes 255 for a real colour
}

TRGB48 TVkBitmap::Pixels_vk48RGB(int x, int y) {
  return LoadAs<TRGB48>(GetScanline(y) + 6 * x);
}

void TVkBitmap::SetPixels_vk48RGB(int x, int y, const TRGB48& value) {
  StoreAs(GetScanline(y) + 6 * x, value);
  if (value.r != 65535 || value.g != 65535 || value.b != 65535) fFull = false;
}

// Gives direct access to the stored pixel. With vkFile storage the pointer lasts until the next
// GetScanline or ReleaseWorkingMap. Writes through it bypass Full and Changed, so the writer has
// to handle both. The same goes for the two accessors that follow.
TRGB* TVkBitmap::PPixels_vk24RGB(int x, int y) {
  return reinterpret_cast<TRGB*>(GetScanline(y) + 3 * x);
}
TRGBA* TVkBitmap::PPixels_vk32RGB(int x, int y) {
  return reinterpret_cast<TRGBA*>(GetScanline(y) + 4 * x);
}
TRGB48* TVkBitmap::PPixels_vk48RGB(int x, int y) {
  return reinterpret_cast<TRGB48*>(GetScanline(y) + 6 * x);
}

uint8_t TVkBitmap::Alpha(int x, int y) {
  // Alpha sits in the fourth byte of the pixel: for x = 5 that is byte 23 of the row.
  if (fPixelFormat == vk32RGB && fAlphaLocation == iaRGBA) return GetScanline(y)[4 * x + 3];
  TVkBitmap* a = AlphaChannel();
  // Without a channel the image counts as opaque.
  return a ? a->GetScanline(y)[x] : 255;
}

void TVkBitmap::SetAlpha(int x, int y, uint8_t value) {
  if (fPixelFormat == vk32RGB && fAlphaLocation == iaRGBA) {
    // Full speaks of the colours, so it is left alone here; the channel's own flag is handled by
    // SetPixels_vk8 below.
    GetScanline(y)[4 * x + 3] = value;
    return;
  }
  if (TVkBitmap* a = AlphaChannel()) a->SetPixels_vk8(x, y, value);
}

// ---- Palette ---------------------------------------------------------------------------------

TRGB* TVkBitmap::GetPaletteBuffer() {
  // The pointer dies when the palette vector is replaced or resized, and changes made through it
  // do not reach the colour table of a TBitmap.
  return fRGBPalette.empty() ? nullptr : fRGBPalette.data();
}

TRGB TVkBitmap::GetPalette(int index) const {
  if (index < 0 || index >= static_cast<int>(fRGBPalette.size())) return {0, 0, 0};
  return fRGBPalette[index];
}

// An index outside the palette is ignored without reporting a change. With TBitmap storage the
// entry is written to its colour table as well, so that both stay equal.
void TVkBitmap::SetPalette(int index, const TRGB& value) {
  if (index < 0 || index >= static_cast<int>(fRGBPalette.size())) return;
  fRGBPalette[index] = value;
  if (fLocation == vkTBitmap && fBitmap)
    fBitmap->SetColorTableEntry(index, {value.b, value.g, value.r, 0});
  Changed();
}

int TVkBitmap::GetPaletteLength() const {
  return static_cast<int>(fRGBPalette.size());
}
int TVkBitmap::GetPaletteUsed() const {
  return fPaletteUsed;
}
void TVkBitmap::SetPaletteUsed(int value) {
  fPaletteUsed = value;
}

// Takes over the palette at the length given. A vk8p image in a TBitmap also gets a new colour
// table, in which the fourth byte of each entry is 0.
void TVkBitmap::SetPaletteBuffer(const std::vector<TRGB>& palette) {
  fRGBPalette = palette;
  if (fLocation == vkTBitmap && fBitmap && fPixelFormat == vk8p) {
    std::vector<TRGBQuad> table(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
      table[i] = {palette[i].b, palette[i].g, palette[i].r, 0};
    fBitmap->SetColorTable(table);
    // Recorded again so that the next UpdateFromTBitmap compares against the present format and
    // does not take this call for a change from outside.
    fSeenTBitmapFormat = static_cast<int>(fBitmap->PixelFormat());
  }
  Changed();
}

// An empty palette counts as null as well.
bool TVkBitmap::IsPaletteNull() const {
  for (const TRGB& c : fRGBPalette)
    if (c.r || c.g || c.b) return false;
  return true;
}

// Does nothing if Dest is not a TVkBitmap or is this bitmap.
void TVkBitmap::CopyPaletteTo(TVkBaseBitmap& Dest) const {
  auto* dest = dynamic_cast<TVkBitmap*>(&Dest);
  if (!dest || dest == this) return;
  if (fRGBPalette.empty()) {
    dest->fRGBPalette.clear();
    dest->fPaletteUsed = 256;
    return;
  }
  // Goes through the setter rather than assigning the vector, so that a target held in a TBitmap
  // gets its colour table updated.
  dest->SetPaletteBuffer(fRGBPalette);
  dest->fPaletteUsed = fPaletteUsed;
}

}  // namespace tessaly
