// Decoding the pixel rows of a device-independent bitmap into a TVkBitmap: shared by the BMP
// reader and the icon and cursor reader, which find the same rows after their own headers.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/vkcodec.h"

namespace tessaly::bmp {

// Where the rows are and how they are coded.
struct DibLayout {
  int width = 0;
  int height = 0;  // positive
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = 0;          // kBiRGB, kBiRLE8, kBiRLE4 or kBiBitFields
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha of 16- and 32-bit pixels
  std::vector<TRGB> palette;         // as many entries as the file gives (at most 256)
};

// How the rows land in the bitmap.
struct DibTarget {
  TVkPixelFormat format = vk24RGB;  // the bitmap is allocated in it by DecodeDib
  bool invert1Bit = false;          // 1 bit into vk1g: invert the stored bits
  bool collectAlpha = false;        // 32 bits into vk24RGB: the alpha values into Alpha
};

// What the alpha values of a 32-bit image were.
enum DibAlpha : uint8_t { daNone, daAllZero, daAllOpaque, daMixed };

// The allocation guard and the pixel format rules of a BMP file: 1 bit -> vk1g; 2, 4 or 8 bits
// native -> vk8p; 16 bits native with a 32-bit-wide mask -> vk16g; 32 bits native -> vk32RGB;
// else vk24RGB.
TVkPixelFormat DibNativeFormat(const DibLayout& Layout, bool Native);

// Allocates Bitmap (after CheckImageAllocation against AvailableBytes) in Target.format and
// decodes the rows at the stream position, reading at most AvailableBytes. A palette index
// beyond the palette gives black. Alpha (32 bits with collectAlpha) receives a vk8g plane of the
// image size and AlphaState what it held. Fails Progress on a bad combination, a failed
// allocation or data that ends before the last row (the rows read so far stay).
bool DecodeDib(TStream& Stream, const DibLayout& Layout, const DibTarget& Target,
               int64_t AvailableBytes, TVkBitmap& Bitmap, TIOMaskPtr* Alpha, DibAlpha* AlphaState,
               TProgressRec& Progress, const char* FormatName);

// What DecodeDib would do with the rows at the stream position, told without decoding them, for
// a header-only read: False when it would fail (a bad combination, a size the allocation guard
// refuses, uncompressed rows the data cannot hold). AlphaState receives the state of the alpha
// plane DecodeDib would hand over (32 bits with collectAlpha into vk24RGB; daNone otherwise),
// read from the rows only until it is known. The stream position is left where it was.
bool ProbeDib(TStream& Stream, const DibLayout& Layout, const DibTarget& Target,
              int64_t AvailableBytes, DibAlpha* AlphaState);

// Bits set in a mask, and the channel value of a pixel for a mask scaled to 8 bits by shifting
// (a 5-bit value v becomes v << 3, the low bits 0).
int MaskWidth(uint32_t mask);

}  // namespace tessaly::bmp
