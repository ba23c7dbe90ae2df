// A palette of at most N colours with alpha for a picture whose alpha has levels other than 0
// and 255: the exact colours when there are few enough, else colour and alpha quantized
// together (median cut over the distinct colours with their alpha applied, then Lloyd passes),
// and the nearest entry of any colour and alpha.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bitmap/vkpalettesearch.h"
#include "bitmap/vkpixeltypes.h"

namespace tessaly {

class TRGBAPalette {
 public:
  // Row(y) gives the colours and Alpha(y) the alphas of row y of a Width x Height picture.
  TRGBAPalette(int Width, int Height, const std::function<const TRGB*(int)>& Row,
               const std::function<const uint8_t*(int)>& Alpha, int N);

  // The entries, in ascending order of alpha (opaque entries last).
  const std::vector<TRGBA>& Colors() const { return fColors; }
  // Whether every colour and alpha of the picture is an entry.
  bool Exact() const { return fExact; }
  // The entry nearest to the colour and alpha (squared distance over the four channels, with
  // the alpha applied to the colour unless the palette is exact).
  int Lookup(const TRGB& c, uint8_t a) const;

 private:
  std::vector<TRGBA> fColors;
  TPaletteSearch<4> fSearch;        // over fColors
  std::vector<uint32_t> fDistinct;  // the picture's colours and alphas (0xAARRGGBB), ascending
  std::vector<uint16_t> fNearest;   // the entry nearest to each of them
  bool fExact = false;
  bool fPremultiplied = false;  // fSearch holds the entries with their alpha applied
};

}  // namespace tessaly
