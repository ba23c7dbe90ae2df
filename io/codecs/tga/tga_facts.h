// On-disk facts of Targa files (little-endian): the 18-byte header, the version 2 footer and the
// 495-byte extension area.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessaly::tga {

constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // followed by a zero byte in the footer
constexpr int kSignatureSize = 18;                  // with the zero byte

// Image types.
constexpr uint8_t kTypeMapped = 1, kTypeTrueColor = 2, kTypeGray = 3;
constexpr uint8_t kRleOffset = 8;  // 9, 10, 11: the same types run-length encoded

// Image descriptor bits.
constexpr uint8_t kAlphaBitsMask = 0x0F;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

// Extension area offsets.
constexpr int kExtAuthor = 2, kExtTextSize = 41;
constexpr int kExtStamp = 367;  // month, day, year, hour, minute, second: 16 bits each
constexpr int kExtJob = 379;
constexpr int kExtKeyColor = 470;  // 0, red, green, blue
constexpr int kExtAspect = 474;    // numerator, denominator
constexpr int kExtGamma = 478;     // numerator, denominator
constexpr int kExtAttributes = 494;
constexpr uint8_t kAttributesAlpha = 3;  // the alpha bits hold real alpha

inline uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, v & 0xFFFF), PutLE16(p + 2, v >> 16);
}

struct THeader {
  uint8_t IdLength = 0;      // bytes of the image ID after the header
  uint8_t ColorMapType = 0;  // 0 none, 1 present
  uint8_t ImageType = 0;     // 1, 2, 3 or 9, 10, 11 (run-length)
  uint16_t MapFirst = 0;     // index of the first colour map entry
  uint16_t MapLength = 0;    // colour map entries
  uint8_t MapEntryBits = 0;  // 15, 16, 24 or 32
  uint16_t XOrigin = 0, YOrigin = 0;
  uint16_t Width = 0, Height = 0;
  uint8_t PixelDepth = 0;  // bits per pixel: 1, 4, 8, 16, 24 or 32
  uint8_t Descriptor = 0;  // alpha bits, right-to-left, top-to-bottom

  void Read(const uint8_t* b) {
    IdLength = b[0], ColorMapType = b[1], ImageType = b[2];
    MapFirst = LE16(b + 3), MapLength = LE16(b + 5), MapEntryBits = b[7];
    XOrigin = LE16(b + 8), YOrigin = LE16(b + 10), Width = LE16(b + 12), Height = LE16(b + 14);
    PixelDepth = b[16], Descriptor = b[17];
  }
  void Write(uint8_t* b) const {
    b[0] = IdLength, b[1] = ColorMapType, b[2] = ImageType;
    PutLE16(b + 3, MapFirst), PutLE16(b + 5, MapLength), b[7] = MapEntryBits;
    PutLE16(b + 8, XOrigin), PutLE16(b + 10, YOrigin), PutLE16(b + 12, Width);
    PutLE16(b + 14, Height), b[16] = PixelDepth, b[17] = Descriptor;
  }

  bool Compressed() const { return ImageType >= 9; }
  uint8_t BaseType() const { return Compressed() ? ImageType - kRleOffset : ImageType; }
  // The types and depths this format knows (the detection test and the reader's first check).
  bool KnownTypeAndDepth() const {
    const bool type = (ImageType >= 1 && ImageType <= 3) || (ImageType >= 9 && ImageType <= 11);
    const bool depth = PixelDepth == 1 || PixelDepth == 4 || PixelDepth == 8 || PixelDepth == 16 ||
                       PixelDepth == 24 || PixelDepth == 32;
    return type && depth;
  }
  int MapEntryBytes() const { return (MapEntryBits + 7) / 8; }
  // Bytes of the image ID and colour map between the header and the pixels.
  int64_t PrefixBytes() const {
    return IdLength + (ColorMapType == 1 ? int64_t(MapLength) * MapEntryBytes() : 0);
  }
  // The fewest bytes the pixels can take: the raw rows, or one full run packet per 128 pixels.
  int64_t MinPixelBytes() const {
    const int64_t pixels = int64_t(Width) * Height;
    if (!Compressed()) return (int64_t(Width) * PixelDepth + 7) / 8 * Height;
    const int unit = (PixelDepth + 7) / 8;
    return (pixels + 127) / 128 * (1 + unit);
  }
};

// The detection test: a known type and depth, a colour map type of 0 or 1, a non-zero size, and
// a file long enough for the ID, the colour map and the smallest pixel data the header implies
// (the header has no magic, so the size it implies is what confirms it).
inline bool LooksLikeTarga(const uint8_t* b, int64_t FileSize) {
  THeader h;
  h.Read(b);
  if (!h.KnownTypeAndDepth() || h.ColorMapType > 1 || h.Width == 0 || h.Height == 0) return false;
  if (h.ColorMapType == 1 && h.MapEntryBits != 15 && h.MapEntryBits != 16 && h.MapEntryBits != 24 &&
      h.MapEntryBits != 32)
    return false;
  return kHeaderSize + h.PrefixBytes() + h.MinPixelBytes() <= FileSize;
}

}  // namespace tessaly::tga
