/*
 * Turns packed pixel rows into float samples for the filter and packs the filtered samples again.
 * FilterChannels fixes the sample count that DecodeRow and EncodeRow both use, so the three
 * switches must list the same formats. A format with 0 channels makes both conversions return
 * without touching their output.
 */
#include "proc/vkresamplerows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vkrowbit.h"

// Row loops: see the note in vkresamplecore.cpp on the vectoriser cost model.
#pragma GCC optimize("vect-cost-model=dynamic")

namespace tessaly {
namespace {

inline uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}
// Negative values need lround: adding 0.5 and truncating would turn -3.0 into -2.
inline int8_t ToSignedByte(float v) {
  return static_cast<int8_t>(std::lround(std::clamp(v, -128.0f, 127.0f)));
}
inline uint16_t ToWord(float v) {
  return static_cast<uint16_t>(std::clamp(v, 0.0f, 65535.0f) + 0.5f);
}

}  // namespace

int FilterChannels(TVkPixelFormat format) {
  switch (format) {
    case vk1g:
    case vk8g:
    case vk16g:
    case vk32f:
      return 1;
    case vk24RGB:
    case vk48RGB:
    case vkCIELab:
      return 3;
    case vkCMYK:
    case vk32RGB:
      return 4;
    default:
      return 0;  // vkNull; vk8p holds palette indexes, which do not blend
  }
}

void DecodeRow(TVkPixelFormat format, const uint8_t* row, int width, float* out) {
  const size_t n = static_cast<size_t>(width) * FilterChannels(format);
  switch (format) {
    case vk1g:
      // Bits spread to 0 and 255 so that a filtered value measures the share of white; EncodeRow
      // cuts it at the midpoint, 127.5.
      for (int x = 0; x < width; ++x) out[x] = RowBit(row, x) ? 255.0f : 0.0f;
      return;
    case vk8g:
    case vk24RGB:
    case vkCMYK:
    case vk32RGB:
      for (size_t i = 0; i < n; ++i) out[i] = row[i];
      return;
    case vk16g:
    case vk48RGB:
      for (size_t i = 0; i < n; ++i) {
        uint16_t w;
        // The row is only a byte pointer, so words are copied out rather than read through a cast
        // pointer.
        std::memcpy(&w, row + 2 * i, 2);
        out[i] = w;
      }
      return;
    case vk32f:
      std::memcpy(out, row, n * sizeof(float));
      return;
    case vkCIELab:
      for (size_t i = 0; i < n; i += 3) {
        out[i] = row[i];
        // The second and third bytes are signed. Read as unsigned, -1 and 1 would average to (255
        // + 1) / 2 = 128 instead of 0.
        out[i + 1] = static_cast<int8_t>(row[i + 1]);
        out[i + 2] = static_cast<int8_t>(row[i + 2]);
      }
      return;
    default:
      return;
  }
}

void EncodeRow(TVkPixelFormat format, const float* in, int width, uint8_t* row) {
  const size_t n = static_cast<size_t>(width) * FilterChannels(format);
  switch (format) {
    case vk1g:
      // The loop sets white bits only, so the row must start at zero; this also clears the padding
      // bits. A width of 10 takes 2 bytes.
      std::memset(row, 0, (static_cast<size_t>(width) + 7) / 8);
      for (int x = 0; x < width; ++x)
        if (in[x] >= 127.5f) SetRowBit(row, x, true);
      return;
    case vk8g:
    case vk24RGB:
    case vkCMYK:
    case vk32RGB:
      for (size_t i = 0; i < n; ++i) row[i] = ToByte(in[i]);
      return;
    case vk16g:
    case vk48RGB:
      for (size_t i = 0; i < n; ++i) {
        const uint16_t w = ToWord(in[i]);
        std::memcpy(row + 2 * i, &w, 2);
      }
      return;
    case vk32f:
      // Floats are stored without limits, so overshoot from kernels with negative lobes is kept.
      std::memcpy(row, in, n * sizeof(float));
      return;
    case vkCIELab:
      for (size_t i = 0; i < n; i += 3) {
        row[i] = ToByte(in[i]);
        row[i + 1] = static_cast<uint8_t>(ToSignedByte(in[i + 1]));
        row[i + 2] = static_cast<uint8_t>(ToSignedByte(in[i + 2]));
      }
      return;
    default:
      return;
  }
}

}  // namespace tessaly
