// TVkWorkBitmap: a scratch raster of typed samples.
#include <cstring>
#include <new>

#include "bitmap/vkmemory.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

TVkWorkBitmap::TVkWorkBitmap(int width, int height, int bitsPerSample) {
  AllocateBits(width, height, bitsPerSample);
}

TVkWorkBitmap::~TVkWorkBitmap() {
  FreeBits();
}

// Also zeroes the size fields, so a bitmap whose next allocation fails is left empty.
void TVkWorkBitmap::FreeBits() {
  VkFreeMem(fBlock);
  fBlock = nullptr;
  for (uint8_t* p : fFragments) VkFreeMem(p);
  fFragments.clear();
  fWidth = fHeight = fBitsPerSample = 0;
  fRowLen = 0;
  fRowsPerFragment = 0;
}

// Old pixels are gone even when this throws. A non-positive argument leaves the bitmap empty
// without an error.
void TVkWorkBitmap::AllocateBits(int width, int height, int bitsPerSample) {
  FreeBits();
  if (width <= 0 || height <= 0 || bitsPerSample <= 0) return;
  const int64_t rowLen = VkRowLen(width, bitsPerSample, 32);
  // Tested by division, since the product itself could overflow.
  if (rowLen > INT64_MAX / height) throw std::bad_alloc();
  fBlock = static_cast<uint8_t*>(VkAllocMem(rowLen * height, vkmaAuto));
  if (!fBlock) {
    // No single block: try ever smaller fragments, down to one row each. For height 10, n = 4
    // gives 3 rows in each of 4 fragments, then 2 in 5, then 1 in 10.
    for (int64_t n = 4;; n *= 2) {
      const int64_t rowsPer = (height + n - 1) / n;
      std::vector<uint8_t*> frags =
          VkAllocFragments((height + rowsPer - 1) / rowsPer, rowsPer * rowLen);
      if (!frags.empty()) {
        fFragments = std::move(frags);
        fRowsPerFragment = static_cast<int>(rowsPer);
        break;
      }
      if (n >= height) throw std::bad_alloc();
    }
  }
  fWidth = width;
  fHeight = height;
  fBitsPerSample = bitsPerSample;
  fRowLen = rowLen;
}

// Fragments run top-down: with 3 rows each, row 7 is row 1 of fragment 2. The single block is
// bottom-up, so row 0 lies last.
uint8_t* TVkWorkBitmap::GetScanline(int row) {
  if (!fFragments.empty())
    return fFragments[row / fRowsPerFragment] +
           static_cast<int64_t>(row % fRowsPerFragment) * fRowLen;
  return fBlock + static_cast<int64_t>(fHeight - 1 - row) * fRowLen;
}

void TVkWorkBitmap::SetBit(int x, int y, bool value) {
  SetRowBit(GetScanline(y), x, value);
}

// Judged by bit count alone: a bitmap allocated as vk8p answers vk8g, and vk32RGB answers vk32f.
TVkPixelFormat TVkWorkBitmap::GetPixelFormat() const {
  switch (fBitsPerSample) {
    case 1:
      return vk1g;
    case 8:
      return vk8g;
    case 16:
      return vk16g;
    case 24:
      return vk24RGB;
    case 32:
      return vk32f;
    default:
      return vkNull;
  }
}

bool TVkWorkBitmap::Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat,
                             double, int) {
  try {
    AllocateBits(ImageWidth, ImageHeight, PixelFormatFacts(ImagePixelFormat).Bits);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // False also for an empty size or vkNull, which has 0 bits.
  return fWidth > 0;
}

bool TVkWorkBitmap::Allocate(int ImageWidth, int ImageHeight, TColor, int) {
  return Allocate(ImageWidth, ImageHeight, vk24RGB);
}

void TVkWorkBitmap::Assign(const TVkBaseBitmap& SourceRef) {
  // AllocateBits would free the very rows to be copied.
  if (&SourceRef == this) return;
  auto& Source = const_cast<TVkBaseBitmap&>(SourceRef);
  AllocateBits(Source.Width(), Source.Height(), Source.BitCount());
  // Row lengths can differ by padding; the shorter one keeps the copy inside both rows.
  const int64_t n = std::min(fRowLen, Source.RowLen());
  for (int r = 0; r < fHeight; ++r)
    std::memcpy(GetScanline(r), Source.GetScanline(r), static_cast<size_t>(n));
}

}  // namespace tessaly
