// A packed raster in memory: the working form of pictures inside rotations and blurs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vkrowbit.h"

namespace tessaly {

// Rows of width * bytesPerPixel bytes, top row first, no padding. bytesPerPixel 0 means one bit
// per pixel (leftmost pixel in the most significant bit, rows of (width + 7) / 8 bytes).
struct TRaster {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 1;
  std::vector<uint8_t> data;

  TRaster() = default;
  TRaster(int w, int h, int bpp) : width(w), height(h), bytesPerPixel(bpp) {
    data.assign(RowBytes() * static_cast<size_t>(h), 0);
  }
  size_t RowBytes() const {
    return bytesPerPixel == 0 ? (static_cast<size_t>(width) + 7) / 8
                              : static_cast<size_t>(width) * bytesPerPixel;
  }
  uint8_t* Row(int y) { return data.data() + RowBytes() * y; }
  const uint8_t* Row(int y) const { return data.data() + RowBytes() * y; }
  uint8_t* Pixel(int x, int y) { return Row(y) + static_cast<size_t>(x) * bytesPerPixel; }
  const uint8_t* Pixel(int x, int y) const {
    return Row(y) + static_cast<size_t>(x) * bytesPerPixel;
  }
  bool Bit(int x, int y) const { return RowBit(Row(y), x); }
  void SetBit(int x, int y, bool on) { SetRowBit(Row(y), x, on); }
  // Every pixel := the bytesPerPixel bytes at `value` (for 1-bit rasters: value[0] != 0 sets all).
  void Fill(const uint8_t* value);
};

}  // namespace tessaly
