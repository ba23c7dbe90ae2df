#include "io/codecs/common/vkwriterpalette.h"

#include <algorithm>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

TWriterPalette::TWriterPalette(TVkBitmap& Image, int Colours, TVkBitmap* Keep, int KeepFrom) {
  Colours = std::clamp(Colours, 1, 256);
  fColors.assign(size_t(Colours), TRGB{0, 0, 0});
  fQuantizer = std::make_unique<TVkQuantizer>(&Image, fColors.data(), Colours);
  fGray = fQuantizer->GrayScale();
  fUsed = fQuantizer->HasExactList() ? std::max(1, fQuantizer->FoundColors()) : Colours;
  if (!fGray) return;

  std::array<bool, 256> used{};
  const int w = Image.Width(), h = Image.Height();
  if (Image.PixelFormat() == vk24RGB) {
    if (Keep && (Keep->Width() != w || Keep->Height() != h)) Keep = nullptr;
    for (int y = 0; y < h; ++y) {
      const TRGB* rgb = reinterpret_cast<const TRGB*>(Image.GetScanline(y));
      const uint8_t* k = Keep ? Keep->GetScanline(y) : nullptr;
      for (int x = 0; x < w; ++x)
        if (!k || k[x] >= KeepFrom) used[rgb[x].r] = true;
    }
  }
  const int levels = static_cast<int>(std::count(used.begin(), used.end(), true));
  fOwnLevels = levels > 0 && levels <= Colours;
  if (fOwnLevels) {
    int k = 0;
    for (int v = 0; v < 256; ++v)
      if (used[size_t(v)]) fColors[size_t(k++)] = TRGB{uint8_t(v), uint8_t(v), uint8_t(v)};
    std::fill(fColors.begin() + k, fColors.end(), TRGB{0, 0, 0});
    fUsed = k;
    // Each level its entry; a level the picture lacks the nearest one (the lower on ties).
    for (int v = 0, e = 0; v < 256; ++v) {
      while (e + 1 < k && fColors[size_t(e + 1)].r - v < v - fColors[size_t(e)].r) ++e;
      fGrayIndex[size_t(v)] = static_cast<uint8_t>(e);
    }
  } else {
    // The nearest entry of the ramp v_i = round(i * 255 / (N - 1)); the quantizer's own gray
    // index, r * N div 256, lands up to a whole step away from it.
    for (int v = 0; v < 256; ++v)
      fGrayIndex[size_t(v)] = static_cast<uint8_t>((v * (Colours - 1) * 2 + 255) / 510);
    fUsed = Colours;
  }
}

int TWriterPalette::Index(const TRGB& cl) const {
  if (fGray) return fGrayIndex[cl.r];
  return std::clamp(fQuantizer->GetRGBIndex(cl), 0, static_cast<int>(fColors.size()) - 1);
}

}  // namespace tessaly
