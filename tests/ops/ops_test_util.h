// Small helpers shared by the processing tests: patterned bitmaps and byte-level comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkrowbit.h"
#include "support/pixels.h"

namespace tessaly::testing_ops {

inline const TVkPixelFormat kAllFormats[] = {vk1g,  vk8p,   vk8g,    vk16g,    vk24RGB,
                                             vk32f, vkCMYK, vk48RGB, vkCIELab, vk32RGB};

// One pixel format at one size, for tests run over every format.
struct FormatSizeCase {
  TVkPixelFormat format;
  int w, h;
};

// Every format at each of the sizes (width, height), format by format.
inline std::vector<FormatSizeCase> AllFormatsAt(std::initializer_list<std::pair<int, int>> sizes) {
  std::vector<FormatSizeCase> cases;
  for (TVkPixelFormat f : kAllFormats)
    for (auto [w, h] : sizes) cases.push_back({f, w, h});
  return cases;
}

// Test names of the form vk24RGB_7x11.
inline std::string FormatSizeCaseName(const ::testing::TestParamInfo<FormatSizeCase>& info) {
  return std::string(PixelFormatName(info.param.format)) + "_" + std::to_string(info.param.w) +
         "x" + std::to_string(info.param.h);
}

// Bytes of a row that hold pixels.
inline size_t UsedBytes(const TVkBitmap& b) {
  return static_cast<size_t>((static_cast<int64_t>(b.Width()) * b.BitCount() + 7) / 8);
}

// A bitmap whose used bytes follow a pattern that differs from pixel to pixel and row to row.
inline std::unique_ptr<TVkBitmap> Patterned(int w, int h, TVkPixelFormat f, int seed = 1) {
  auto b = std::make_unique<TVkBitmap>(w, h, f, -1, 255);
  const size_t n = UsedBytes(*b);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->GetScanline(y);
    for (size_t i = 0; i < n; ++i)
      row[i] = static_cast<uint8_t>((i * 31 + y * 17 + seed * 7) ^ (i >> 2));
  }
  return b;
}

// Pixel (x, y) as its bytes (1-bit: one byte 0 or 1).
inline std::vector<uint8_t> PixelBytes(TVkBitmap& b, int x, int y) {
  const uint8_t* row = b.GetScanline(y);
  if (b.BitCount() == 1) return {static_cast<uint8_t>(RowBit(row, x) ? 1 : 0)};
  const int bpp = b.BitCount() / 8;
  return std::vector<uint8_t>(row + static_cast<size_t>(x) * bpp,
                              row + static_cast<size_t>(x + 1) * bpp);
}

using testing::SamePixels;

// Fills the alpha channel (created when missing) with a pattern.
inline void PatternAlpha(TVkBitmap& b, int seed = 3) {
  TVkBitmap& a = *b.AlphaChannel();
  for (int y = 0; y < a.Height(); ++y) {
    uint8_t* row = a.GetScanline(y);
    for (int x = 0; x < a.Width(); ++x) row[x] = static_cast<uint8_t>(x * 13 + y * 29 + seed);
  }
  a.SetFull(false);
}

}  // namespace tessaly::testing_ops
