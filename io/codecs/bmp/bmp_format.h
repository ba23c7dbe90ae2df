// On-disk facts of Windows device-independent bitmaps: magics, header sizes, compression codes
// and the headers themselves, each able to read and write its own bytes (little-endian).
#pragma once

#include <cstdint>
#include <cstring>

namespace tessaly::bmp {

constexpr uint8_t kMagic[2] = {'B', 'M'};
constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;   // OS/2 version 1 (BITMAPCOREHEADER)
constexpr int kInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr int kV2HeaderSize = 52;     // 40 bytes and the red, green and blue masks
constexpr int kV3HeaderSize = 56;     // and the alpha mask
constexpr int kOS2V2HeaderSize = 64;  // OS/2 version 2: the 40 bytes and 24 bytes of its own
constexpr int kV4HeaderSize = 108;
constexpr int kV5HeaderSize = 124;
constexpr int kMaxReadHeaderSize = 64;  // bytes of an unknown header size that are read
constexpr int kMaxBitsPerPixel = 32;

// Compression codes of the information header.
constexpr uint32_t kBiRGB = 0;
constexpr uint32_t kBiRLE8 = 1;
constexpr uint32_t kBiRLE4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiAlphaBitFields = 6;  // four masks after a 40-byte header

// Run-length escape codes (the byte after a 0 count).
constexpr uint8_t kRleEndOfLine = 0;
constexpr uint8_t kRleEndOfBitmap = 1;
constexpr uint8_t kRleDelta = 2;

// Masks of 16-bit (5-5-5) and 32-bit (8-8-8-8) pixels without bit fields.
constexpr uint32_t kMasks16[4] = {0x7C00, 0x03E0, 0x001F, 0};
constexpr uint32_t kMasks32[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

inline uint32_t GetLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
inline void PutLE(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes of one row: padded to a multiple of 4; 64-bit so that no width overflows it.
constexpr int64_t RowBytes(int64_t width, int bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// The 14-byte file header.
struct FileHeader {
  uint8_t magic[2] = {kMagic[0], kMagic[1]};  // "BM"
  uint32_t fileSize = 0;                      // bytes of the whole file (0: unknown)
  uint32_t pixelOffset = 0;                   // first pixel row, from the start of this header

  bool HasMagic() const { return magic[0] == kMagic[0] && magic[1] == kMagic[1]; }
  void Read(const uint8_t* b) {
    magic[0] = b[0];
    magic[1] = b[1];
    fileSize = GetLE(b + 2, 4);
    pixelOffset = GetLE(b + 10, 4);
  }
  void Write(uint8_t* b) const {
    std::memset(b, 0, kFileHeaderSize);
    b[0] = magic[0];
    b[1] = magic[1];
    PutLE(b + 2, fileSize, 4);
    PutLE(b + 10, pixelOffset, 4);
  }
};

// The information header in any of its sizes; the core header's 16-bit fields widen into it.
struct InfoHeader {
  uint32_t size = kInfoHeaderSize;  // bytes of this header, as stored
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top-down
  uint16_t planes = 1;
  uint16_t bitCount = 0;  // bits per pixel
  uint32_t compression = kBiRGB;
  uint32_t imageSize = 0;  // bytes of pixel data (0 allowed when uncompressed)
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;  // palette entries (0: 2^bits)
  uint32_t colorsImportant = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (headers of 52 bytes and more)

  bool IsCore() const { return size == kCoreHeaderSize; }
  // Bytes of one palette entry after this header.
  int PaletteEntrySize() const { return IsCore() ? 3 : 4; }

  // b holds min(size, kMaxReadHeaderSize) bytes (size first); the rest counts as 0.
  void Read(const uint8_t* b, uint32_t headerSize) {
    *this = InfoHeader();
    size = headerSize;
    if (IsCore()) {
      width = static_cast<int32_t>(GetLE(b + 4, 2));  // unsigned 16-bit fields
      height = static_cast<int32_t>(GetLE(b + 6, 2));
      planes = static_cast<uint16_t>(GetLE(b + 8, 2));
      bitCount = static_cast<uint16_t>(GetLE(b + 10, 2));
      return;
    }
    uint8_t full[kMaxReadHeaderSize] = {};
    std::memcpy(full, b, headerSize < kMaxReadHeaderSize ? headerSize : kMaxReadHeaderSize);
    width = static_cast<int32_t>(GetLE(full + 4, 4));
    height = static_cast<int32_t>(GetLE(full + 8, 4));
    planes = static_cast<uint16_t>(GetLE(full + 12, 2));
    bitCount = static_cast<uint16_t>(GetLE(full + 14, 2));
    compression = GetLE(full + 16, 4);
    imageSize = GetLE(full + 20, 4);
    xPelsPerMeter = static_cast<int32_t>(GetLE(full + 24, 4));
    yPelsPerMeter = static_cast<int32_t>(GetLE(full + 28, 4));
    colorsUsed = GetLE(full + 32, 4);
    colorsImportant = GetLE(full + 36, 4);
    if (HasOwnMasks())
      for (int i = 0; i < 4; ++i)
        masks[i] = i < 3 || size >= kV3HeaderSize ? GetLE(full + 40 + 4 * i, 4) : 0;
  }
  // Headers of 52, 56, 108 and 124 bytes (and larger ones) carry the masks after the 40 bytes;
  // the OS/2 version 2 header of 64 bytes does not.
  bool HasOwnMasks() const { return size >= kV2HeaderSize && size != kOS2V2HeaderSize; }

  // Writes size bytes (12, 40 or 64); the core header keeps 16 bits of width and height.
  void Write(uint8_t* b) const {
    std::memset(b, 0, size);
    PutLE(b, size, 4);
    if (IsCore()) {
      PutLE(b + 4, static_cast<uint32_t>(width), 2);
      PutLE(b + 6, static_cast<uint32_t>(height), 2);
      PutLE(b + 8, planes, 2);
      PutLE(b + 10, bitCount, 2);
      return;
    }
    PutLE(b + 4, static_cast<uint32_t>(width), 4);
    PutLE(b + 8, static_cast<uint32_t>(height), 4);
    PutLE(b + 12, planes, 2);
    PutLE(b + 14, bitCount, 2);
    PutLE(b + 16, compression, 4);
    PutLE(b + 20, imageSize, 4);
    PutLE(b + 24, static_cast<uint32_t>(xPelsPerMeter), 4);
    PutLE(b + 28, static_cast<uint32_t>(yPelsPerMeter), 4);
    PutLE(b + 32, colorsUsed, 4);
    PutLE(b + 36, colorsImportant, 4);
  }
};

}  // namespace tessaly::bmp
