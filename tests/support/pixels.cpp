#include "support/pixels.h"

#include <cstdio>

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
  for (size_t i = 0; i < A.Pixels.size(); ++i)
    if (A.Pixels[i] != B.Pixels[i]) {
      std::snprintf(text, sizeof text, "pixel %d,%d: %08X against %08X",
                    static_cast<int>(i % A.Width), static_cast<int>(i / A.Width), A.Pixels[i],
                    B.Pixels[i]);
      return text;
    }
  return "";
}

}  // namespace tessaly::testing
