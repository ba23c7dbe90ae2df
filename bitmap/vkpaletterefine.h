// Lloyd (k-means) refinement of a palette over every pixel of an image, and the nearest palette
// colour by squared RGB distance.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/vkpalettesearch.h"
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
  TPaletteSearch<3> fSearch;
  // The image's distinct colours (0xRRGGBB + 1, 0 marking a free slot) hashed with their
  // nearest entries: the lookups of the image's own pixels.
  std::vector<uint32_t> fKeys;
  std::vector<uint16_t> fValues;
  uint32_t fMask = 0;
  int fPassesRun = 0;
};

// The distinct values of Packed, ascending, with how often each occurs (Packed is sorted).
void CountDistinct(std::vector<uint32_t>& Packed, std::vector<uint32_t>& Distinct,
                   std::vector<uint32_t>& Counts);

}  // namespace tessaly
