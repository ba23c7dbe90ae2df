// Lloyd (k-means) refinement of a palette over every pixel of an image, and the nearest palette
// colour by squared RGB distance through a green-sorted index over the refined palette.
#pragma once

#include <array>
#include <vector>

#include "bitmap/vkquantstate.h"

namespace tessaly {

class TRefinedPalette final : public TQuantizerState {
 public:
  static constexpr int kDefaultPasses = 16;

  // Refines ColorMap[0..N) in place: each pass moves every colour to the mean of the pixels
  // nearest to it (a colour no pixel is nearest to stays); stops after Passes passes or when a
  // pass changes nothing.
  TRefinedPalette(const TRGBImageView& Image, TRGB* ColorMap, int N, int Passes = kDefaultPasses);

  // The palette index nearest to cl (squared distance; the lower index on ties).
  int Lookup(const TRGB& cl) const override;
  int PassesRun() const { return fPassesRun; }

 private:
  void BuildIndex(const TRGB* colorMap, int n);
  int Nearest(int b, int g, int r) const;

  struct Entry {
    int b, g, r, index;
  };
  std::vector<Entry> fSorted;          // the palette sorted by green, then by index
  std::array<int, 257> fGreenStart{};  // first sorted position with green >= v
  int fPassesRun = 0;
};

}  // namespace tessaly
