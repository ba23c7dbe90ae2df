/*
 * Turns rows of gray or colour pixels into packed one-bit rows by threshold, ordered pattern or
 * error diffusion. BinarizeRows reduces each source row to gray levels, decides white or black per
 * pixel, and packs the decisions into the destination row. Rows are fetched through callbacks, and
 * callers ask BinarizeReads first because unsupported formats are not rejected later. The
 * threshold method reads the whole source once beforehand to find its level.
 */
#include "bitmap/vkconvert_bw.h"

#include <cstring>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "platform/vkrowbit.h"

namespace tessaly {

const uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

bool IsGrayFormat(TVkPixelFormat f) {
  return f == vk8g || f == vk16g || f == vk32f;
}

// The pixel as a colour: gray formats give their 8-bit level on all three components.
TRGB ColourAt(const TBWSource& src, const uint8_t* row, int x) {
  // Multi-byte values are copied out with memcpy, so a row needs no particular alignment. An index
  // byte is used unchecked, so the palette must have an entry for each index that occurs.
  switch (src.format) {
    case vk8p:
      return src.palette[row[x]];
    case vk24RGB: {
      TRGB c;
      std::memcpy(&c, row + x * 3, 3);
      return c;
    }
    case vk48RGB: {
      TRGB48 c;
      std::memcpy(&c, row + x * 6, 6);
      return TRGB482TRGB(c);
    }
    default: {
      // A format with no case here stays at level 0 and would come out as black.
      uint8_t v = 0;
      if (src.format == vk8g) {
        v = row[x];
      } else if (src.format == vk16g) {
        uint16_t w;
        std::memcpy(&w, row + x * 2, 2);
        v = Scale16To8(w);
      } else if (src.format == vk32f) {
        float f;
        std::memcpy(&f, row + x * 4, 4);
        v = FloatTo8(f);
      }
      return TRGB{v, v, v};
    }
  }
}

// Gray level 0..255 of a pixel: the level itself for gray formats, gray8 for colours.
void LevelRow(const TBWSource& src, const uint8_t* row, const TGrayWeights& w, uint8_t* out) {
  const bool gray = IsGrayFormat(src.format);
  for (int x = 0; x < src.width; ++x) {
    const TRGB c = ColourAt(src, row, x);
    // Gray formats skip the weights, so their level cannot shift through rounding.
    out[x] = gray ? c.r : Gray8(c, w);
  }
}

// The automatic threshold: gray8 of the mean colour, each channel's mean being the integer mean
// of the per-row integer means. Gray formats average their 8-bit levels.
int AutoThreshold(const TBWSource& src, const TGrayWeights& w) {
  // Truncating per row and then per image can differ from one overall mean. Rows of 10, 13 and 20,
  // 21 give 11 and 20, then 15, where the plain mean is 16. Both dimensions must be positive,
  // which BinarizeRows checks.
  int64_t sum[3] = {0, 0, 0};
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* row = src.row(y);
    int64_t rowSum[3] = {0, 0, 0};
    for (int x = 0; x < src.width; ++x) {
      const TRGB c = ColourAt(src, row, x);
      rowSum[0] += c.r;
      rowSum[1] += c.g;
      rowSum[2] += c.b;
    }
    for (int ch = 0; ch < 3; ++ch) sum[ch] += rowSum[ch] / src.width;
  }
  const int r = static_cast<int>(sum[0] / src.height), g = static_cast<int>(sum[1] / src.height),
            b = static_cast<int>(sum[2] / src.height);
  return IsGrayFormat(src.format) ? r : Gray8(r, g, b, w);
}

// Clearing first means only white pixels need setting, and the unused bits of the last byte stay
// 0: ten pixels fill two bytes, with six bits spare.
void PackBits(const std::vector<uint8_t>& white, uint8_t* dst) {
  const size_t bytes = (white.size() + 7) / 8;
  std::memset(dst, 0, bytes);
  for (size_t x = 0; x < white.size(); ++x)
    if (white[x]) SetRowBit(dst, static_cast<int>(x), true);
}

}  // namespace

bool BinarizeReads(TVkPixelFormat format, TVkDitherMethod method) {
  switch (format) {
    case vk8p:
    case vk8g:
    case vk16g:
    case vk24RGB:
    case vk32f:
      return true;
    case vk48RGB:
      return method != vkThreshold;  // the threshold reads vk48RGB through vk24RGB
    default:
      return false;
  }
}

void BinarizeRows(const TBWSource& src, const std::function<uint8_t*(int y)>& dstRow,
                  TVkDitherMethod method, const TGrayWeights& weights) {
  if (src.width <= 0 || src.height <= 0) return;
  const int w = src.width;
  std::vector<uint8_t> level(w), white(w);
  const int threshold = method == vkThreshold ? AutoThreshold(src, weights) : 0;
  // Floyd-Steinberg error of the current and the next row, one spare cell at each end.
  std::vector<int> err, nextErr;
  if (method == vkDithering) {
    err.assign(w + 2, 0);
    nextErr.assign(w + 2, 0);
  }
  for (int y = 0; y < src.height; ++y) {
    LevelRow(src, src.row(y), weights, level.data());
    if (method == vkThreshold) {
      // A level equal to the threshold counts as white, so a gray-format image of one even level
      // becomes entirely white.
      for (int x = 0; x < w; ++x) white[x] = level[x] >= threshold;
    } else if (method == vkOrdered) {
      // Dividing by 4 brings levels to the table's range of 0 to 63. Level 130 gives 32, which is
      // white over entry 0 but black over entry 32.
      for (int x = 0; x < w; ++x) white[x] = level[x] / 4 > kBayer8[x & 7][y & 7];
    } else {
      // After the swap this buffer still holds the errors of the row just finished, which must not
      // leak into the row below.
      std::fill(nextErr.begin(), nextErr.end(), 0);
      for (int x = 0; x < w; ++x) {
        // Pixel x keeps its error in cell x + 1, so the left neighbour of pixel 0 and the right
        // neighbour of the last pixel land in the spare cells.
        const int v = level[x] + err[x + 1];
        white[x] = v >= 128;
        const int e = v - (white[x] ? 255 : 0);
        // The error goes 7/16 right, then 3/16, 5/16 and 1/16 to the row below. An error of 100
        // spreads as 43, 18, 31 and 6; the 2 lost to truncation are dropped.
        err[x + 2] += e * 7 / 16;
        nextErr[x] += e * 3 / 16;
        nextErr[x + 1] += e * 5 / 16;
        nextErr[x + 2] += e / 16;
      }
      err.swap(nextErr);
    }
    PackBits(white, dstRow(y));
  }
}

}  // namespace tessaly
