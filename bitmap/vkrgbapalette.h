// A palette of at most N colours with alpha for a picture whose alpha has levels other than 0
// and 255: the exact colours when there are few enough, else colour and alpha quantized
// together (median cut over the distinct colours, then Lloyd passes), and the nearest entry of
// any colour and alpha.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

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
  // The entry nearest to the colour and alpha (squared distance over the four channels).
  int Lookup(const TRGB& c, uint8_t a) const;

 private:
  void BuildIndex();
  struct Entry {
    int b, g, r, a, index;
  };
  std::vector<TRGBA> fColors;
  std::vector<Entry> fSorted;          // by green
  std::array<int, 257> fGreenStart{};  // first sorted position with green >= v
  bool fExact = false;
};

}  // namespace tessaly
