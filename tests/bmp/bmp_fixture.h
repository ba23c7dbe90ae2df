// BMP files built byte for byte for the tests, and runners for the codec entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "support/codec_test_support.h"
#include "support/iofixtures.h"

namespace tessaly::bmptest {

using testing::Bytes;

struct BmpSpec {
  uint32_t headerSize = 40;
  int32_t width = 2, height = 2;  // negative height: top-down
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<TRGB> palette;  // written as 4-byte entries (3-byte after a core header)
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> masks;  // inside the header (52 bytes and more) or after it
  int32_t ppm = 2835;
  Bytes pixels;              // the pixel data as stored
  int64_t pixelOffset = -1;  // -1: right after the palette
};

Bytes MakeBmp(const BmpSpec& spec);

// Runs BMPReadStream over bytes; false when it aborted (the reason in *error).
bool ReadBmp(const Bytes& bytes, TVkBitmap& bmp, TIOParams& params, TIOMaskPtr& mask,
             std::string* error = nullptr);
// Runs BMPWriteStream into bytes with Params.BMP_HandleTransparency.
bool WriteBmp(TVkBitmap& bmp, TIOParams& params, Bytes& bytes);

// Each pixel as r, g, b, a (a = 255 without alpha), the alpha taken from Mask when given.
std::vector<uint8_t> Rgba(TVkBitmap& bmp, const TVkBitmap* mask = nullptr);

}  // namespace tessaly::bmptest
