/*
 * Keeps a mask's rows in one zeroed buffer. Deselecting a pixel drops the Full flag, while
 * selecting pixels does not raise it again.
 */
#include "bitmap/vkmask.h"

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

bool TVkMask::Allocate(int width, int height, int bitsPerPixel) {
  Free();
  if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 8)) return false;
  fWidth = width;
  fHeight = height;
  fBitsPerPixel = bitsPerPixel;
  // Rounds each row up to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, 8
  // bytes.
  fRowLen = ((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
  fBits.assign(static_cast<std::size_t>(fRowLen * height), 0);
  return true;
}

void TVkMask::Free() {
  fWidth = fHeight = 0;
  fRowLen = 0;
  fFull = false;
  fBits.clear();
}

int TVkMask::GetPixel(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  if (fBitsPerPixel == 8) return row[x];
  return RowBit(row, x) ? 255 : 0;
}

void TVkMask::SetPixel(int x, int y, int value) {
  uint8_t* row = ScanLine(y);
  if (fBitsPerPixel == 8) {
    row[x] = static_cast<uint8_t>(value);
    if (value != 255) fFull = false;
    return;
  }
  SetRowBit(row, x, value != 0);
  if (!value) fFull = false;
}

}  // namespace tessaly
