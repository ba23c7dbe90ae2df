// TVkBitmap: scans of the pixels (gray, black, blank, equality) and the format check.
#include <cstdlib>
#include <cstring>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {

// Calls f(row, usedBytes) for every row, read-only; stops when f answers false.
template <typename F>
bool ScanRows(TVkBitmap& b, F f) {
  // Padding at the end of a row is left out, since its content is not part of the picture.
  const int64_t used = VkUsedRowBytes(b.Width(), b.BitCount());
  const TVkDataAccess access = b.Access();
  b.SetAccess({vkdRead});
  bool all = true;
  // f also receives the row index. The row pointer is good just during the call: with vkFile
  // storage the next GetScanline unmaps it.
  for (int y = 0; y < b.Height() && all; ++y) all = f(b.GetScanline(y), used, y);
  // The last row may still be mapped after the loop, which is why the callers follow up with
  // ReleaseWorkingMap.
  b.SetAccess(access);
  return all;
}

// The limit is inclusive; a tolerance of 0 asks for equal values.
bool Close(int a, int b, int tolerance) {
  return std::abs(a - b) <= tolerance;
}

}  // namespace

// Compares red with blue and blue with green, so red and green may differ by twice the tolerance:
// with 2, the values r = 10, b = 12, g = 14 pass. An empty image counts as gray.
bool TVkBitmap::IsGrayScale(int Tolerance) {
  if (IsEmpty()) return true;
  switch (fPixelFormat) {
    case vk8p:
      // Judged by the palette without reading pixels, so a coloured entry that no pixel uses still
      // gives false.
      for (const TRGB& c : fRGBPalette)
        if (!Close(c.r, c.b, Tolerance) || !Close(c.b, c.g, Tolerance)) return false;
      return true;
    case vk24RGB:
    case vk32RGB: {
      const int step = fPixelFormat == vk24RGB ? 3 : 4;
      const int w = fWidth;
      const bool gray = ScanRows(*this, [&](const uint8_t* row, int64_t, int) {
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = row + x * step;  // b, g, r
          if (!Close(p[2], p[0], Tolerance) || !Close(p[0], p[1], Tolerance)) return false;
        }
        return true;
      });
      ReleaseWorkingMap();
      return gray;
    }
    case vk48RGB: {
      const int w = fWidth;
      const bool gray = ScanRows(*this, [&](const uint8_t* row, int64_t, int) {
        for (int x = 0; x < w; ++x) {
          TRGB48 p;
          std::memcpy(&p, row + 6 * x, 6);
          // The tolerance is measured in 16-bit steps here, so the same number is 257 times
          // stricter than for 8-bit channels.
          if (!Close(p.r, p.b, Tolerance) || !Close(p.b, p.g, Tolerance)) return false;
        }
        return true;
      });
      ReleaseWorkingMap();
      return gray;
    }
    default:
      return true;
  }
}

// Looks for bytes that are 0, not for colours: in vk32RGB the alpha byte counts too, and in vk8p
// the answer means that every index is 0.
bool TVkBitmap::IsAllBlack() {
  if (IsEmpty()) return true;
  const bool black = ScanRows(*this, [](const uint8_t* row, int64_t used, int) {
    for (int64_t i = 0; i < used; ++i)
      if (row[i]) return false;
    return true;
  });
  ReleaseWorkingMap();
  return black;
}

// Each used byte is compared with the very first one, so an image filled with RGB (10, 10, 10) is
// blank, while one filled with (10, 20, 30) is not.
bool TVkBitmap::IsBlank() {
  if (IsEmpty()) return true;
  // Copied by value, because the mapped row it comes from is released as soon as ScanRows asks for
  // a row.
  const uint8_t first = GetScanline(0)[0];
  const bool blank = ScanRows(*this, [first](const uint8_t* row, int64_t used, int) {
    for (int64_t i = 0; i < used; ++i)
      if (row[i] != first) return false;
    return true;
  });
  ReleaseWorkingMap();
  return blank;
}

bool TVkBitmap::IsSize(int aWidth, int aHeight, TVkPixelFormat aPixelFormat) const {
  return Width() == aWidth && Height() == aHeight && PixelFormat() == aPixelFormat;
}

// Compares size, format and pixel bytes. The palette and the alpha channel take no part, so two
// vk8p images with equal indexes and different palettes are equal here.
bool TVkBitmap::Equals(TVkBitmap& Bitmap) {
  if (&Bitmap == this) return true;
  if (!IsSize(Bitmap.Width(), Bitmap.Height(), Bitmap.PixelFormat())) return false;
  if (IsEmpty()) return true;
  // With the padding left out, images that differ merely in row alignment can be equal.
  const int64_t used = VkUsedRowBytes(fWidth, fBitCount);
  std::vector<uint8_t> mine(static_cast<size_t>(used));
  bool same = true;
  for (int y = 0; y < fHeight && same; ++y) {
    std::memcpy(mine.data(), GetScanline(y), mine.size());
    same = std::memcmp(mine.data(), Bitmap.GetScanline(y), mine.size()) == 0;
  }
  ReleaseWorkingMap();
  Bitmap.ReleaseWorkingMap();
  return same;
}

// Mixes in the size, the format and then the used bytes row by row, the same data that Equals
// compares, so equal bitmaps give equal hashes. The order matters, and the unsigned product wraps
// by definition.
uint64_t TVkBitmap::GetHash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(Width()));
  mix(static_cast<uint64_t>(Height()));
  mix(PixelFormat());
  if (IsEmpty()) return h;
  // The lambda answers true every time, so no row is skipped.
  ScanRows(*this, [&](const uint8_t* row, int64_t used, int) {
    for (int64_t i = 0; i < used; ++i) mix(row[i]);
    return true;
  });
  ReleaseWorkingMap();
  return h;
}

// An empty set allows every format. Otherwise, with AutoConvert, the image is converted to the
// first allowed format in the preference row of its present format.
bool TVkBitmap::CheckFormat(TVkPixelFormats AllowedFormats, bool AutoConvert) {
  const TVkPixelFormat current = PixelFormat();
  if (AllowedFormats.Empty() || AllowedFormats.Contains(current)) return true;
  if (!AutoConvert) return false;
  // Indexed by the enum value, so the rows must stay in the order of TVkPixelFormat. For a vk8g
  // image with vk24RGB and vk48RGB allowed, vk16g and vk32f are passed over and vk24RGB is taken.
  static const std::vector<TVkPixelFormat> kPreference[11] = {
      {},                                              // vkNull
      {vk8g, vk16g, vk32f, vk24RGB},                   // vk1g
      {vk24RGB, vkCMYK, vk48RGB, vkCIELab},            // vk8p
      {vk16g, vk32f, vk24RGB, vkCMYK, vk48RGB},        // vk8g
      {vk32f, vk8g, vk48RGB, vk24RGB, vkCMYK},         // vk16g
      {vkCMYK, vkCIELab, vk48RGB, vk8p, vk16g, vk8g},  // vk24RGB
      {vk16g, vk8g, vk24RGB, vk48RGB, vkCIELab},       // vk32f
      {vk24RGB, vk48RGB, vkCIELab, vk8g},              // vkCMYK
      {vk24RGB, vkCMYK, vkCIELab, vk16g},              // vk48RGB
      {vk24RGB, vkCMYK, vk48RGB, vk8g},                // vkCIELab
      {vk24RGB, vkCMYK, vk48RGB, vk8g},                // vk32RGB
  };
  // The answer says whether the image now has an allowed format: a wrapped TBitmap cannot take
  // every conversion.
  for (TVkPixelFormat f : kPreference[current]) {
    if (AllowedFormats.Contains(f)) {
      SetPixelFormat(f);
      return AllowedFormats.Contains(PixelFormat());
    }
  }
  // Catches allowed formats missing from the preference row, such as vk32RGB, which is in none of
  // them. The search runs from the highest enum value down.
  for (int f = vk32RGB; f >= vkNull; --f) {
    if (AllowedFormats.Contains(static_cast<TVkPixelFormat>(f))) {
      SetPixelFormat(static_cast<TVkPixelFormat>(f));
      return AllowedFormats.Contains(PixelFormat());
    }
  }
  return false;
}

}  // namespace tessaly
