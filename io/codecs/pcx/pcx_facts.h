// On-disk facts of PaintBrush (PCX) files (little-endian): the 128-byte header, the rows of
// planes and the 256-colour palette at the end.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessaly::pcx {

constexpr int kHeaderSize = 128;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kEncodingNone = 0, kEncodingRle = 1;
constexpr uint8_t kPaletteMarker = 12;  // before the 768-byte palette at the end
constexpr int kPalette256Bytes = 768;
constexpr int kPalette16Bytes = 48;

inline uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

struct THeader {
  uint8_t Manufacturer = kManufacturer;  // always 10
  uint8_t Version = 5;                   // 0, 2, 3, 4 or 5 (5: 256-colour palette possible)
  uint8_t Encoding = kEncodingRle;       // 0 none, 1 run-length
  uint8_t BitsPerPixel = 8;              // bits per pixel in each plane
  uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // the image window, inclusive
  uint16_t HDpi = 0, VDpi = 0;                      // resolution
  uint8_t Palette16[kPalette16Bytes] = {};          // 16 entries red, green, blue
  uint8_t Planes = 1;                               // colour planes
  uint16_t BytesPerLine = 0;                        // bytes of one plane row (even)
  uint16_t PaletteInfo = 1;                         // 1 colour or monochrome, 2 gray

  void Read(const uint8_t* b) {
    Manufacturer = b[0], Version = b[1], Encoding = b[2], BitsPerPixel = b[3];
    XMin = LE16(b + 4), YMin = LE16(b + 6), XMax = LE16(b + 8), YMax = LE16(b + 10);
    HDpi = LE16(b + 12), VDpi = LE16(b + 14);
    std::memcpy(Palette16, b + 16, kPalette16Bytes);
    Planes = b[65], BytesPerLine = LE16(b + 66), PaletteInfo = LE16(b + 68);
  }
  void Write(uint8_t* b) const {
    std::memset(b, 0, kHeaderSize);
    b[0] = Manufacturer, b[1] = Version, b[2] = Encoding, b[3] = BitsPerPixel;
    PutLE16(b + 4, XMin), PutLE16(b + 6, YMin), PutLE16(b + 8, XMax), PutLE16(b + 10, YMax);
    PutLE16(b + 12, HDpi), PutLE16(b + 14, VDpi);
    std::memcpy(b + 16, Palette16, kPalette16Bytes);
    b[65] = Planes, PutLE16(b + 66, BytesPerLine), PutLE16(b + 68, PaletteInfo);
  }
  // Signed, so that a window with max below min gives a size of 0 or less.
  int Width() const { return int(XMax) - int(XMin) + 1; }
  int Height() const { return int(YMax) - int(YMin) + 1; }
};

}  // namespace tessaly::pcx
