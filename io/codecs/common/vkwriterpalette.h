// The palette a palette-writing codec stores for a true-colour picture, and the index of each
// colour in it. The quantizer chooses it, except for a gray picture whose levels fit: the
// quantizer gives every gray picture its even ramp, which moves each level off the ramp, so
// such a picture keeps its own levels instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/neurquant.h"
#include "bitmap/vkpixeltypes.h"

namespace tessaly {

class TVkBitmap;

class TWriterPalette {
 public:
  // Image is a vk24RGB picture that outlives this object; Colours (1..256) the entries the
  // file offers. With Keep given, only pixels whose Keep value is at least KeepFrom count as
  // the picture's levels (the writer stores the others as a transparent entry).
  TWriterPalette(TVkBitmap& Image, int Colours, TVkBitmap* Keep = nullptr, int KeepFrom = 0);

  // Colours entries; those past Used() are black.
  const std::vector<TRGB>& Colors() const { return fColors; }
  // Entries in use: the exact colours or levels found, else all of them.
  int Used() const { return fUsed; }
  // The picture is gray: its own levels (ascending) or the quantizer's ramp.
  bool Gray() const { return fGray; }
  // The quantizer's ramp, the picture's levels not fitting.
  bool GrayRamp() const { return fGray && !fOwnLevels; }
  // The entry of cl, within 0..Colours - 1. A gray picture's pixel takes the entry of its
  // level, or the nearest ramp entry.
  int Index(const TRGB& cl) const;
  // The quantizer behind a colour palette, for lookups of its own; none for a gray picture.
  const TVkQuantizer* ColourQuantizer() const { return fGray ? nullptr : fQuantizer.get(); }

 private:
  std::vector<TRGB> fColors;
  std::unique_ptr<TVkQuantizer> fQuantizer;
  std::array<uint8_t, 256> fGrayIndex{};
  int fUsed = 0;
  bool fGray = false;
  bool fOwnLevels = false;
};

}  // namespace tessaly
