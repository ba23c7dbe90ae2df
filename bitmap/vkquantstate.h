// Shared pieces of the colour quantizer's strategies: the image they read and the lookup they
// answer once the palette is built.
#pragma once

#include <cstdint>
#include <functional>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

// A true-colour image seen row by row; row(y) stays valid until the next call.
struct TRGBImageView {
  int width = 0;
  int height = 0;
  std::function<const TRGB*(int y)> row;
};

// The trained state of a palette-building strategy (network or box splitter).
class TQuantizerState {
 public:
  virtual ~TQuantizerState() = default;
  // Palette index for a colour; -1 when the strategy finds none.
  virtual int Lookup(const TRGB& cl) const = 0;
};

}  // namespace tessaly
