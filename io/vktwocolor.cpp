/*
 * Reduces a bitmap to one bit per pixel: one scan collects the distinct colours, and the count
 * decides between keeping an exact pair and converting to black and white.
 */
#include "io/vktwocolor.h"

#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {
int64_t Lightness(const TRGB& c) {
  return Round((21.0 * c.r + 71.0 * c.g + 8.0 * c.b) / 100.0);
}
}  // namespace

std::unique_ptr<TVkBitmap> MakeTwoColorCopy(TVkBitmap& Source, TRGB Palette[2]) {
  const int w = Source.Width(), h = Source.Height();
  TRGB found[2] = {};
  int count = 0;
  for (int y = 0; y < h && count <= 2; ++y) {
    for (int x = 0; x < w && count <= 2; ++x) {
      const TRGB c = Source.Pixels(x, y);
      if (count > 0 && c == found[0]) continue;
      if (count > 1 && c == found[1]) continue;
      if (count < 2) found[count] = c;
      // A third colour raises count to 3 without being stored, which ends both loops early.
      ++count;
    }
  }
  auto out = std::make_unique<TVkBitmap>();
  // A bitmap of a single colour, or with no pixels, takes this path too.
  if (count != 2) {
    out->Assign(Source);
    out->SetPixelFormat(vk1g);
    Palette[0] = TRGB{0, 0, 0};
    Palette[1] = TRGB{255, 255, 255};
    return out;
  }
  if (Lightness(found[1]) < Lightness(found[0])) std::swap(found[0], found[1]);
  Palette[0] = found[0];
  Palette[1] = found[1];
  if (!out->Allocate(w, h, vk1g, 0.0)) return out;
  // Only lighter pixels are written; the darker ones rely on the zero fill from Allocate.
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out->GetScanline(y);
    for (int x = 0; x < w; ++x)
      if (Source.Pixels(x, y) == found[1]) SetRowBit(row, x, true);
  }
  return out;
}

}  // namespace tessaly
