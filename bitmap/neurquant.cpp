/*
 * Chooses a palette of at most the wanted number of colours and maps colours to its indices. The
 * constructor fills the caller's array by one route (gray ramp, existing palette, exact colours,
 * boxes or network) and leaves the state by which GetRGBIndex recognises that route. For 8-bit
 * sources the lookup still reads the bitmap, which must therefore outlive the quantizer.
 */
#include "bitmap/neurquant.h"

#include <algorithm>

#include "bitmap/vkboxsplit.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkneuquant.h"
#include "bitmap/vkpaletterefine.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkrounding.h"

namespace tessaly {

TVkQuantizer::TVkQuantizer(TVkBitmap* SrcBitmap, TRGB* ColorMap, int NCol, bool AlwaysSubSample)
    : fNCol(NCol), fFoundColors(NCol), fSrcBmp(SrcBitmap) {
  if (!SrcBitmap || NCol < 1) return;
  fGrayScale = !AlwaysSubSample && SrcBitmap->IsGrayScale(0);
  const TVkPixelFormat format = SrcBitmap->PixelFormat();

  if (!fGrayScale && format == vk24RGB) {
    TRGBImageView view;
    view.width = SrcBitmap->Width();
    view.height = SrcBitmap->Height();
    view.row = [SrcBitmap](int y) {
      return reinterpret_cast<const TRGB*>(SrcBitmap->GetScanline(y));
    };
    // An image with few enough colours keeps them exactly, and no splitter or network is built.
    if (FindExactColors(view, ColorMap)) return;
    const TVkGlobalSettings& settings = VkGlobalSettings();
    fMethod = settings.ColorReductionAlgorithm();
    // Automatic choice: 16 colours use boxes, 256 the network.
    if (fMethod < 0) fMethod = NCol < 128 ? 1 : 0;
    if (fMethod == 1) {
      fQT = std::make_unique<TBoxSplitter>(view, NCol, ColorMap);
    } else {
      fQT = std::make_unique<TNeuQuantNet>(view, NCol, settings.ColorReductionQuality(), ColorMap);
      // Method 2: the network's palette refined over every pixel, with its own lookup.
      if (fMethod == 2) {
        // Saved now, because the next assignment destroys the network.
        fSampleFactor = static_cast<const TNeuQuantNet&>(*fQT).SampleFactor();
        fQT = std::make_unique<TRefinedPalette>(view, ColorMap, NCol);
      }
    }
    return;
  }

  if (fGrayScale) {
    for (int i = 0; i < NCol; ++i) {
      // Rounded even steps: 4 colours give 0, 85, 170, 255. One colour would divide by zero.
      const uint8_t v = NCol == 1 ? 0 : static_cast<uint8_t>(Trunc(i * 255.0 / (NCol - 1) + 0.5));
      ColorMap[i] = TRGB{v, v, v};
    }
  } else if (format == vk8p) {
    const int n = std::min(NCol, SrcBitmap->PaletteLength());
    for (int i = 0; i < n; ++i) ColorMap[i] = SrcBitmap->Palette(i);
  }
}

TVkQuantizer::~TVkQuantizer() = default;

bool TVkQuantizer::FindExactColors(const TRGBImageView& view, TRGB* ColorMap) {
  auto list = std::make_unique<std::vector<TRGB>>();
  list->reserve(static_cast<size_t>(std::min(fNCol, 4096)));
  for (int y = 0; y < view.height; ++y) {
    const TRGB* row = view.row(y);
    for (int x = 0; x < view.width; ++x) {
      if (std::find(list->begin(), list->end(), row[x]) != list->end()) continue;
      // Gives up at the first colour too many, leaving ColorMap untouched.
      if (static_cast<int>(list->size()) == fNCol) return false;
      list->push_back(row[x]);
    }
  }
  std::copy(list->begin(), list->end(), ColorMap);
  fFoundColors = static_cast<int>(list->size());
  fSQ = std::move(list);
  return true;
}

int TVkQuantizer::GetRGBIndex(const TRGB& cl) const {
  if (fSQ) {
    const auto it = std::find(fSQ->begin(), fSQ->end(), cl);
    return it == fSQ->end() ? -1 : static_cast<int>(it - fSQ->begin());
  }
  // Equal bands: with 16 colours, level 200 gives 12.
  if (fGrayScale) return cl.r * fNCol / 256;
  if (fQT) return fQT->Lookup(cl);
  if (fSrcBmp && fSrcBmp->PixelFormat() == vk8p) {
    const int n = fSrcBmp->PaletteLength();
    for (int i = 0; i < n; ++i)
      if (fSrcBmp->Palette(i) == cl) return i;
    // Not found: one past the last entry, unlike the -1 above.
    return n;
  }
  return 0;
}

int TVkQuantizer::SampleFactor() const {
  const auto* net = dynamic_cast<const TNeuQuantNet*>(fQT.get());
  return net ? net->SampleFactor() : fSampleFactor;
}

}  // namespace tessaly
