// On-disk facts of Windows icon and cursor files: the 6-byte header, the 16-byte directory
// entries, and what an image inside starts with (a DIB information header or a PNG signature).
#pragma once

#include <cstdint>
#include <cstring>

#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/png/png_private.h"

namespace tessaly::ico {

constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr int kMaxSide = 256;  // a directory byte of 0 means 256
constexpr uint16_t kTypeIcon = 1;
constexpr uint16_t kTypeCursor = 2;
constexpr int kHotSpotSize = 4;  // a bare cursor resource starts with hot spot x and y
constexpr int kDibHeaderSize = bmp::kInfoHeaderSize;

inline bool IsPng(const uint8_t* b) {
  return std::memcmp(b, tessaly::kPngSignature, 8) == 0;
}

// The file header.
struct Header {
  uint16_t reserved = 0;
  uint16_t type = kTypeIcon;  // 1 icon, 2 cursor
  uint16_t count = 0;         // directory entries

  void Read(const uint8_t* b) {
    reserved = static_cast<uint16_t>(bmp::GetLE(b, 2));
    type = static_cast<uint16_t>(bmp::GetLE(b + 2, 2));
    count = static_cast<uint16_t>(bmp::GetLE(b + 4, 2));
  }
  void Write(uint8_t* b) const {
    bmp::PutLE(b, reserved, 2);
    bmp::PutLE(b + 2, type, 2);
    bmp::PutLE(b + 4, count, 2);
  }
};

// One directory entry.
struct Entry {
  uint8_t width = 0;       // 0 means 256
  uint8_t height = 0;      // 0 means 256
  uint8_t colorCount = 0;  // palette entries (0: none or 256)
  uint8_t reserved = 0;
  uint16_t planes = 0;    // cursors: hot spot x
  uint16_t bitCount = 0;  // cursors: hot spot y
  uint32_t bytes = 0;     // bytes of the image
  uint32_t offset = 0;    // of the image, from the start of the file

  int Width() const { return width != 0 ? width : kMaxSide; }
  int Height() const { return height != 0 ? height : kMaxSide; }
  void Read(const uint8_t* b) {
    width = b[0];
    height = b[1];
    colorCount = b[2];
    reserved = b[3];
    planes = static_cast<uint16_t>(bmp::GetLE(b + 4, 2));
    bitCount = static_cast<uint16_t>(bmp::GetLE(b + 6, 2));
    bytes = bmp::GetLE(b + 8, 4);
    offset = bmp::GetLE(b + 12, 4);
  }
  void Write(uint8_t* b) const {
    b[0] = width;
    b[1] = height;
    b[2] = colorCount;
    b[3] = reserved;
    bmp::PutLE(b + 4, planes, 2);
    bmp::PutLE(b + 6, bitCount, 2);
    bmp::PutLE(b + 8, bytes, 4);
    bmp::PutLE(b + 12, offset, 4);
  }
};

// Bits for a colour count: 2 -> 1, 16 -> 4, 255 or 256 -> 8 (the smallest power that holds it).
inline int BitsOfColorCount(int colors) {
  int bits = 0;
  while ((1 << bits) < colors && bits < 8) ++bits;
  return bits;
}

}  // namespace tessaly::ico
