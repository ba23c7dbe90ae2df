// A bitmap's picture as plain RGBA values, to compare what two readings or two formats gave.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {
class TVkBitmap;
}

namespace tessaly::testing {

struct TRgbaPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, rows top-down; alpha 255 without an alpha channel
  bool operator==(const TRgbaPicture&) const = default;
};

TRgbaPicture RgbaPicture(TVkBitmap& Bitmap);
// "" when equal, else where they first differ.
std::string RgbaDifference(const TRgbaPicture& A, const TRgbaPicture& B);

// Same size, format and stored pixels of every row (the unused low bits of a 1-bit row's last
// byte do not count); with WithAlpha the alpha channels too, which both have or both lack.
::testing::AssertionResult SamePixels(TVkBitmap& A, TVkBitmap& B, bool WithAlpha = true);

}  // namespace tessaly::testing
