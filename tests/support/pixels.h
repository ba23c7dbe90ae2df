// A bitmap's picture as plain RGBA values, to compare what two readings or two formats gave.
#pragma once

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

}  // namespace tessaly::testing
