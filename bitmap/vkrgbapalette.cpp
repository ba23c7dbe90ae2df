#include "bitmap/vkrgbapalette.h"

#include <algorithm>
#include <climits>

namespace tessaly {

namespace {

constexpr int kPasses = 6;

uint32_t Pack(const TRGB& c, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}
int Channel(uint32_t v, int k) {
  return (v >> (8 * k)) & 0xFF;
}  // 0 b, 1 g, 2 r, 3 a

struct Weighted {
  uint32_t colour, count;
};

// Splits the distinct colours into at most n boxes, each time halving the box with the widest
// channel range (weighted by its pixel count) at its median pixel; answers each box's mean.
std::vector<TRGBA> MedianCut(std::vector<Weighted>& items, int n) {
  struct Box {
    size_t begin, end;
    uint64_t pixels;
  };
  auto spread = [&](const Box& b, int& channel) {
    int best = -1;
    for (int k = 0; k < 4; ++k) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i)
        lo = std::min(lo, Channel(items[i].colour, k)),
        hi = std::max(hi, Channel(items[i].colour, k));
      if (hi - lo > best) best = hi - lo, channel = k;
    }
    return best;
  };
  std::vector<Box> boxes{{0, items.size(), 0}};
  for (const Weighted& w : items) boxes[0].pixels += w.count;
  while (static_cast<int>(boxes.size()) < n) {
    int pick = -1, pickChannel = 0;
    double pickScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int channel = 0;
      const double score = double(spread(boxes[i], channel)) * double(boxes[i].pixels);
      if (score > pickScore) pickScore = score, pick = int(i), pickChannel = channel;
    }
    if (pick < 0) break;
    Box& b = boxes[size_t(pick)];
    std::sort(items.begin() + b.begin, items.begin() + b.end,
              [&](const Weighted& x, const Weighted& y) {
                return Channel(x.colour, pickChannel) < Channel(y.colour, pickChannel);
              });
    uint64_t half = 0;
    size_t cut = b.begin;
    while (cut + 1 < b.end && (half += items[cut].count) * 2 < b.pixels) ++cut;
    ++cut;  // the first half holds the median pixel
    Box second{cut, b.end, 0};
    for (size_t i = cut; i < b.end; ++i) second.pixels += items[i].count;
    b.end = cut;
    b.pixels -= second.pixels;
    boxes.push_back(second);
  }
  std::vector<TRGBA> out;
  for (const Box& b : boxes) {
    uint64_t s[4] = {0, 0, 0, 0};
    for (size_t i = b.begin; i < b.end; ++i)
      for (int k = 0; k < 4; ++k) s[k] += uint64_t(Channel(items[i].colour, k)) * items[i].count;
    auto mean = [&](int k) { return static_cast<uint8_t>((s[k] + b.pixels / 2) / b.pixels); };
    out.push_back({mean(0), mean(1), mean(2), mean(3)});
  }
  return out;
}

}  // namespace

TRGBAPalette::TRGBAPalette(int width, int height, const std::function<const TRGB*(int)>& row,
                           const std::function<const uint8_t*(int)>& alpha, int n) {
  n = std::clamp(n, 1, 256);
  std::vector<uint32_t> all;
  all.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const TRGB* c = row(y);
    const uint8_t* a = alpha(y);
    for (int x = 0; x < width; ++x) all.push_back(Pack(c[x], a[x]));
  }
  std::sort(all.begin(), all.end());
  std::vector<Weighted> items;
  for (size_t i = 0; i < all.size();) {
    size_t j = i + 1;
    while (j < all.size() && all[j] == all[i]) ++j;
    items.push_back({all[i], uint32_t(j - i)});
    i = j;
  }
  all = std::vector<uint32_t>();
  fExact = static_cast<int>(items.size()) <= n;
  if (fExact) {
    for (const Weighted& w : items)
      fColors.push_back({uint8_t(Channel(w.colour, 0)), uint8_t(Channel(w.colour, 1)),
                         uint8_t(Channel(w.colour, 2)), uint8_t(Channel(w.colour, 3))});
  } else {
    fColors = MedianCut(items, n);
    BuildIndex();
    for (int pass = 0; pass < kPasses; ++pass) {
      std::vector<std::array<uint64_t, 5>> sums(fColors.size(), {0, 0, 0, 0, 0});
      for (const Weighted& w : items) {
        const uint32_t v = w.colour;
        auto& s = sums[size_t(
            Lookup({uint8_t(Channel(v, 0)), uint8_t(Channel(v, 1)), uint8_t(Channel(v, 2))},
                   uint8_t(Channel(v, 3))))];
        for (int k = 0; k < 4; ++k) s[size_t(k)] += uint64_t(Channel(v, k)) * w.count;
        s[4] += w.count;
      }
      bool changed = false;
      for (size_t i = 0; i < fColors.size(); ++i) {
        const auto& s = sums[i];
        if (s[4] == 0) continue;
        auto mean = [&](int k) { return static_cast<uint8_t>((s[size_t(k)] + s[4] / 2) / s[4]); };
        const TRGBA m{mean(0), mean(1), mean(2), mean(3)};
        changed |= !(m == fColors[i]);
        fColors[i] = m;
      }
      BuildIndex();
      if (!changed) break;
    }
  }
  std::stable_sort(fColors.begin(), fColors.end(),
                   [](const TRGBA& x, const TRGBA& y) { return x.a < y.a; });
  BuildIndex();
}

void TRGBAPalette::BuildIndex() {
  fSorted.clear();
  for (size_t k = 0; k < fColors.size(); ++k)
    fSorted.push_back({fColors[k].b, fColors[k].g, fColors[k].r, fColors[k].a, int(k)});
  std::stable_sort(fSorted.begin(), fSorted.end(),
                   [](const Entry& x, const Entry& y) { return x.g < y.g; });
  size_t pos = 0;
  for (int v = 0; v <= 256; ++v) {
    while (pos < fSorted.size() && fSorted[pos].g < v) ++pos;
    fGreenStart[size_t(v)] = int(pos);
  }
}

int TRGBAPalette::Lookup(const TRGB& c, uint8_t a) const {
  const int n = static_cast<int>(fSorted.size());
  int best = INT_MAX, answer = 0;
  auto consider = [&](const Entry& e) {
    const int d = (e.g - c.g) * (e.g - c.g) + (e.b - c.b) * (e.b - c.b) +
                  (e.r - c.r) * (e.r - c.r) + (e.a - a) * (e.a - a);
    if (d < best || (d == best && e.index < answer)) best = d, answer = e.index;
  };
  // Outwards from the first entry of green >= c.g; a side stops once its green distance alone
  // passes the best distance found.
  for (int i = fGreenStart[c.g], j = i - 1; i < n || j >= 0;) {
    if (i < n) {
      const int dg = fSorted[size_t(i)].g - c.g;
      if (dg * dg > best)
        i = n;
      else
        consider(fSorted[size_t(i++)]);
    }
    if (j >= 0) {
      const int dg = c.g - fSorted[size_t(j)].g;
      if (dg * dg > best)
        j = -1;
      else
        consider(fSorted[size_t(j--)]);
    }
  }
  return answer;
}

}  // namespace tessaly
