// Variance-based box splitting on a 32 x 32 x 32 colour histogram (5 bits per channel).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/vkquantstate.h"

namespace tessaly {

class TBoxSplitter final : public TQuantizerState {
 public:
  static constexpr int kMaxBoxes = 256;  // the box table's room; more colours are not made

  // Histograms the image, splits boxes until there are nCol (at most kMaxBoxes) or none can be
  // split, and writes one colour per box into colorMap.
  TBoxSplitter(const TRGBImageView& image, int nCol, TRGB* colorMap);

  int Lookup(const TRGB& cl) const override;
  int BoxCount() const { return static_cast<int>(fBoxes.size()); }

 private:
  struct Box {
    double variance = 0;
    double mean[3] = {0, 0, 0};  // per channel (0 red, 1 green, 2 blue), in cell units
    int64_t count = 0;
    int64_t hist[3][32] = {};  // marginal histograms
    int lo[3] = {0, 0, 0};
    int hi[3] = {32, 32, 32};  // exclusive
  };
  static int Cell(int r5, int g5, int b5) { return r5 * 1024 + g5 * 32 + b5; }
  void Marginals(Box& box) const;  // recomputes hist and count from the grid inside the bounds
  void Tighten(Box& box) const;    // shrinks the bounds to the occupied cells
  void Statistics(Box& box) const;
  // Splits box along channel ch; false when that channel cannot be split.
  bool TrySplit(const Box& box, int ch, Box& first, Box& second) const;

  std::vector<uint32_t> fHist;  // 32768 cells, index r5 * 1024 + g5 * 32 + b5
  int64_t fTotal = 0;
  std::vector<Box> fBoxes;
  std::vector<uint8_t> fLookup;  // cell -> box index
};

}  // namespace tessaly
