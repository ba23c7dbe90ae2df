/*
 * Refines a palette over the image's distinct colours, each weighted by its pixel count, and
 * hashes every one of them with its final nearest entry. Lookup answers those colours from the
 * table and searches the palette for others.
 */
#include "bitmap/vkpaletterefine.h"

#include <algorithm>

namespace tessaly {

// Sorting brings equal values together, so each run is one value: 5, 3, 5 gives 3 and 5 with
// counts 1 and 2. Results are appended, so the output vectors should start empty.
void CountDistinct(std::vector<uint32_t>& packed, std::vector<uint32_t>& distinct,
                   std::vector<uint32_t>& counts) {
  std::sort(packed.begin(), packed.end());
  for (size_t i = 0; i < packed.size();) {
    size_t j = i + 1;
    while (j < packed.size() && packed[j] == packed[i]) ++j;
    distinct.push_back(packed[i]);
    counts.push_back(static_cast<uint32_t>(j - i));
    i = j;
  }
}

namespace {

uint32_t Slot(uint32_t key, uint32_t mask) {
  return (key * 2654435761u >> 8) & mask;
}

}  // namespace

TRefinedPalette::TRefinedPalette(const TRGBImageView& image, TRGB* colorMap, int n, int passes) {
  n = std::max(n, 1);
  std::vector<uint32_t> all, colours, counts;
  all.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const TRGB* row = image.row(y);
    for (int x = 0; x < image.width; ++x)
      all.push_back(uint32_t(row[x].r) << 16 | uint32_t(row[x].g) << 8 | row[x].b);
  }
  CountDistinct(all, colours, counts);
  // Frees the list of one value per pixel before the refinement, which needs only the distinct
  // colours.
  all = std::vector<uint32_t>();
  std::vector<TPaletteSearch<3>::Point> entries(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) entries[size_t(k)] = {colorMap[k].b, colorMap[k].g, colorMap[k].r};
  std::vector<uint16_t> nearest;
  fPassesRun = LloydPasses<3>(colours, counts, entries, passes, fSearch, nearest);
  for (int k = 0; k < n; ++k) {
    const auto& e = entries[size_t(k)];
    colorMap[k] = TRGB{uint8_t(e[0]), uint8_t(e[1]), uint8_t(e[2])};
  }
  // The size is a power of two, as the mask requires, and at least twice the colour count, so
  // probing meets a free slot and ends. 20 colours give 64 slots.
  size_t size = 16;
  while (size < 2 * colours.size()) size *= 2;
  fMask = uint32_t(size - 1);
  fKeys.assign(size, 0);
  fValues.assign(size, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    uint32_t slot = Slot(colours[i] + 1, fMask);
    while (fKeys[slot] != 0) slot = (slot + 1) & fMask;
    fKeys[slot] = colours[i] + 1;
    fValues[slot] = nearest[i];
  }
}

int TRefinedPalette::Lookup(const TRGB& cl) const {
  const uint32_t key = (uint32_t(cl.r) << 16 | uint32_t(cl.g) << 8 | cl.b) + 1;
  for (uint32_t slot = Slot(key, fMask); fKeys[slot] != 0; slot = (slot + 1) & fMask)
    if (fKeys[slot] == key) return fValues[slot];
  return fSearch.Nearest({cl.b, cl.g, cl.r});
}

}  // namespace tessaly
