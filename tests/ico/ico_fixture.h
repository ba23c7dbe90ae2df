// Icon and cursor files built byte for byte for the tests, and runners for the entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/ico/icofilter.h"
#include "io/ioparams.h"
#include "support/codec_test_support.h"
#include "support/iofixtures.h"

namespace tessaly::icotest {

using testing::Bytes;

// One image: a DIB (header, palette, colour rows, AND mask) or any other bytes (a PNG).
struct IconImage {
  uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
  uint16_t planes = 1, bitCount = 0;  // cursors: hot spot x and y
  Bytes data;
  int64_t offset = -1;  // -1: after the previous image
  int64_t bytes = -1;   // -1: data.size()
};
Bytes MakeIcon(uint16_t type, const std::vector<IconImage>& images);

// A DIB of w x h: bits per pixel, palette (4-byte entries), colour rows and AND mask rows as
// stored (bottom-up, padded).
Bytes MakeDib(int w, int h, int bits, const std::vector<TRGB>& palette, const Bytes& colour,
              const Bytes& andMask);

// ICOReadStream / CURReadStream over bytes; false when it aborted (the reason in *error).
bool ReadIcon(const Bytes& bytes, TVkBitmap& bmp, TIOParams& params, TIOMaskPtr& mask,
              std::string* error = nullptr, bool cursor = false);
// ICOWriteStream / CURWriteStream with the ICO_Sizes entries before the first empty one.
bool WriteIcon(TVkBitmap& bmp, TIOParams& params, Bytes& bytes, bool cursor = false);

// Each pixel as r, g, b, a; the alpha from mask, else the bitmap's channel, else 255.
std::vector<uint8_t> Rgba(TVkBitmap& bmp, const TVkBitmap* mask = nullptr);

}  // namespace tessaly::icotest
