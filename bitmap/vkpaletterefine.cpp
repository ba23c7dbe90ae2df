#include "bitmap/vkpaletterefine.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tessaly {

namespace {

// The image's distinct colours (0xRRGGBB) with their pixel counts, in ascending order.
void DistinctColours(const TRGBImageView& image, std::vector<uint32_t>& colours,
                     std::vector<uint32_t>& counts) {
  std::vector<uint32_t> all;
  all.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const TRGB* row = image.row(y);
    for (int x = 0; x < image.width; ++x)
      all.push_back(uint32_t(row[x].r) << 16 | uint32_t(row[x].g) << 8 | row[x].b);
  }
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size();) {
    size_t j = i + 1;
    while (j < all.size() && all[j] == all[i]) ++j;
    colours.push_back(all[i]);
    counts.push_back(static_cast<uint32_t>(j - i));
    i = j;
  }
}

}  // namespace

TRefinedPalette::TRefinedPalette(const TRGBImageView& image, TRGB* colorMap, int n, int passes) {
  n = std::max(n, 1);
  BuildIndex(colorMap, n);
  std::vector<uint32_t> colours, counts;
  DistinctColours(image, colours, counts);
  struct Sum {
    uint64_t b, g, r, count;
  };
  std::vector<Sum> sums(static_cast<size_t>(n));
  for (; fPassesRun < passes; ++fPassesRun) {
    std::fill(sums.begin(), sums.end(), Sum{0, 0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
      const int r = colours[i] >> 16, g = (colours[i] >> 8) & 0xFF, b = colours[i] & 0xFF;
      Sum& s = sums[Nearest(b, g, r)];
      s.b += uint64_t(b) * counts[i];
      s.g += uint64_t(g) * counts[i];
      s.r += uint64_t(r) * counts[i];
      s.count += counts[i];
    }
    bool changed = false;
    for (int k = 0; k < n; ++k) {
      const Sum& s = sums[k];
      if (s.count == 0) continue;
      const TRGB mean{static_cast<uint8_t>((s.b + s.count / 2) / s.count),
                      static_cast<uint8_t>((s.g + s.count / 2) / s.count),
                      static_cast<uint8_t>((s.r + s.count / 2) / s.count)};
      changed |= !(mean == colorMap[k]);
      colorMap[k] = mean;
    }
    BuildIndex(colorMap, n);
    if (!changed) break;
  }
}

void TRefinedPalette::BuildIndex(const TRGB* colorMap, int n) {
  fSorted.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) fSorted[k] = {colorMap[k].b, colorMap[k].g, colorMap[k].r, k};
  std::stable_sort(fSorted.begin(), fSorted.end(),
                   [](const Entry& a, const Entry& b) { return a.g < b.g; });
  size_t pos = 0;
  for (int v = 0; v <= 256; ++v) {
    while (pos < fSorted.size() && fSorted[pos].g < v) ++pos;
    fGreenStart[v] = static_cast<int>(pos);
  }
}

int TRefinedPalette::Lookup(const TRGB& cl) const {
  return Nearest(cl.b, cl.g, cl.r);
}

int TRefinedPalette::Nearest(int b, int g, int r) const {
  const int n = static_cast<int>(fSorted.size());
  int best = INT_MAX, answer = 0;
  auto consider = [&](const Entry& e) {
    const int d = (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b) + (e.r - r) * (e.r - r);
    if (d < best || (d == best && e.index < answer)) best = d, answer = e.index;
  };
  // Outwards from the first entry of green >= g; a side stops once its green distance alone
  // reaches the best distance found.
  for (int i = fGreenStart[g], j = i - 1; i < n || j >= 0;) {
    if (i < n) {
      const int dg = fSorted[i].g - g;
      if (dg * dg > best)
        i = n;
      else
        consider(fSorted[i++]);
    }
    if (j >= 0) {
      const int dg = g - fSorted[j].g;
      if (dg * dg > best)
        j = -1;
      else
        consider(fSorted[j--]);
    }
  }
  return answer;
}

}  // namespace tessaly
