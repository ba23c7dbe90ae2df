/*
 * Reduces bitmaps to comparable values and reports where two differ. RgbaPicture turns a bitmap
 * into 32-bit values, so pictures held in different pixel formats can be compared, and
 * RgbaDifference describes the first mismatch. SamePixels is stricter: it wants equal formats and
 * compares the stored row bytes before it turns to the alpha channels.
 */
#include "support/pixels.h"

#include <cstdio>
#include <cstring>

#include "bitmap/vkxBitmaps.h"

namespace tessaly::testing {

TRgbaPicture RgbaPicture(TVkBitmap& Bitmap) {
  TRgbaPicture p;
  p.Width = Bitmap.Width();
  p.Height = Bitmap.Height();
  const bool alpha = Bitmap.HasAlphaChannel();
  p.Pixels.reserve(static_cast<size_t>(p.Width) * p.Height);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const TRGB c = Bitmap.Pixels(x, y);
      const uint32_t a = alpha ? Bitmap.Alpha(x, y) : 255;
      // An opaque pure red pixel becomes 0xFFFF0000.
      p.Pixels.push_back(a << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
  return p;
}

std::string RgbaDifference(const TRgbaPicture& A, const TRgbaPicture& B) {
  char text[128];
  if (A.Width != B.Width || A.Height != B.Height) {
    std::snprintf(text, sizeof text, "%d x %d against %d x %d", A.Width, A.Height, B.Width,
                  B.Height);
    return text;
  }
  // The index runs row by row, so with width 5 index 7 is reported as pixel 2,1.
  for (size_t i = 0; i < A.Pixels.size(); ++i)
    if (A.Pixels[i] != B.Pixels[i]) {
      std::snprintf(text, sizeof text, "pixel %d,%d: %08X against %08X",
                    static_cast<int>(i % A.Width), static_cast<int>(i / A.Width), A.Pixels[i],
                    B.Pixels[i]);
      return text;
    }
  return "";
}

::testing::AssertionResult SamePixels(TVkBitmap& A, TVkBitmap& B, bool WithAlpha) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
    return ::testing::AssertionFailure()
           << A.Width() << "x" << A.Height() << "/" << PixelFormatName(A.PixelFormat()) << " vs "
           << B.Width() << "x" << B.Height() << "/" << PixelFormatName(B.PixelFormat());
  const size_t n = static_cast<size_t>(VkUsedRowBytes(A.Width(), A.BitCount()));
  // A 1-bit row of width 13 uses 5 bits of its last byte: spare is 3 and the mask 0xF8. Width 16
  // gives spare 0 and the full mask 0xFF.
  const int spare = A.BitCount() == 1 ? (8 - A.Width() % 8) % 8 : 0;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << spare);
  // The n > 0 test protects the n - 1 below when a row has no bytes.
  for (int y = 0; y < A.Height() && n > 0; ++y) {
    const uint8_t* pa = A.GetScanline(y);
    const std::vector<uint8_t> ra(pa, pa + n);  // A's row, before B's is mapped
    const uint8_t* pb = B.GetScanline(y);
    if (std::memcmp(ra.data(), pb, n - 1) != 0 || ((ra[n - 1] ^ pb[n - 1]) & lastMask) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  }
  // The alpha bitmaps are compared by a second call that passes false here, so the recursion ends
  // after one level.
  if (!WithAlpha) return ::testing::AssertionSuccess();
  TVkBitmap* aa = A.AlphaChannelOpt();
  TVkBitmap* ba = B.AlphaChannelOpt();
  if (!aa || !ba) {
    if (!aa && !ba) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "only " << (aa ? "the first" : "the second") << " has an alpha channel";
  }
  ::testing::AssertionResult alpha = SamePixels(*aa, *ba, false);
  if (!alpha) return ::testing::AssertionFailure() << "alpha channel: " << alpha.message();
  return alpha;
}

}  // namespace tessaly::testing
