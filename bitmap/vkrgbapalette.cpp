#include "bitmap/vkrgbapalette.h"

#include <algorithm>
#include <numeric>

#include "bitmap/vkpaletterefine.h"

namespace tessaly {

namespace {

constexpr int kPasses = 6;

uint32_t Pack(const TRGB& c, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}
int Channel(uint32_t v, int k) {
  return (v >> (8 * k)) & 0xFF;
}  // 0 b, 1 g, 2 r, 3 a

// The colour scaled by its alpha (b, g, r times a / 255, rounded), packed as Pack does.
uint32_t Premultiply(uint32_t v) {
  const uint32_t a = v >> 24;
  uint32_t out = a << 24;
  for (int k = 0; k < 3; ++k) out |= ((Channel(v, k) * a + 127) / 255) << (8 * k);
  return out;
}

struct Weighted {
  uint32_t colour, count;
};

// Splits the distinct colours into at most n boxes, each time halving the box with the widest
// channel range (weighted by its pixel count) at its median pixel; answers each box's mean.
std::vector<TRGBA> MedianCut(std::vector<Weighted>& items, int n) {
  struct Box {
    size_t begin, end;
    uint64_t pixels;
    int range = -1, channel = 0;  // the widest channel range and its channel
  };
  auto measure = [&](Box& b) {
    b.range = -1;
    for (int k = 0; k < 4; ++k) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i)
        lo = std::min(lo, Channel(items[i].colour, k)),
        hi = std::max(hi, Channel(items[i].colour, k));
      if (hi - lo > b.range) b.range = hi - lo, b.channel = k;
    }
  };
  std::vector<Box> boxes{{0, items.size(), 0}};
  for (const Weighted& w : items) boxes[0].pixels += w.count;
  measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < n) {
    int pick = -1;
    double pickScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      const double score = double(boxes[i].range) * double(boxes[i].pixels);
      if (score > pickScore) pickScore = score, pick = int(i);
    }
    if (pick < 0) break;
    Box& b = boxes[size_t(pick)];
    const int pickChannel = b.channel;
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
    measure(b);
    measure(second);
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
  std::vector<uint32_t> all, counts;
  all.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const TRGB* c = row(y);
    const uint8_t* a = alpha(y);
    for (int x = 0; x < width; ++x) all.push_back(Pack(c[x], a[x]));
  }
  CountDistinct(all, fDistinct, counts);
  all = std::vector<uint32_t>();
  std::vector<TPaletteSearch<4>::Point> entries;
  fExact = static_cast<int>(fDistinct.size()) <= n;
  if (fExact) {
    for (const uint32_t v : fDistinct) entries.push_back(UnpackPoint<4>(v));
    fNearest.resize(fDistinct.size());
    std::iota(fNearest.begin(), fNearest.end(), uint16_t(0));
  } else {
    // Colours are reduced with their alpha applied, as they are seen: the colour of a nearly
    // transparent pixel matters little.
    fPremultiplied = true;
    std::vector<Weighted> items;
    for (size_t i = 0; i < fDistinct.size(); ++i)
      items.push_back({Premultiply(fDistinct[i]), counts[i]});
    std::sort(items.begin(), items.end(),
              [](const Weighted& x, const Weighted& y) { return x.colour < y.colour; });
    std::vector<uint32_t> distinct, weights;
    for (const Weighted& w : items) {
      if (distinct.empty() || distinct.back() != w.colour) {
        distinct.push_back(w.colour), weights.push_back(0);
      }
      weights.back() += w.count;
    }
    items.clear();
    for (size_t i = 0; i < distinct.size(); ++i) items.push_back({distinct[i], weights[i]});
    for (const TRGBA& c : MedianCut(items, n)) entries.push_back({c.b, c.g, c.r, c.a});
    std::vector<uint16_t> nearest;
    LloydPasses<4>(distinct, weights, entries, kPasses, fSearch, nearest);
    fNearest.assign(fDistinct.size(), 0);
  }
  // Entries in ascending order of alpha; each colour's entry follows its own.
  std::vector<uint16_t> order(entries.size()), place(entries.size());
  std::iota(order.begin(), order.end(), uint16_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](uint16_t x, uint16_t y) { return entries[x][3] < entries[y][3]; });
  std::vector<TPaletteSearch<4>::Point> sorted;
  for (size_t i = 0; i < order.size(); ++i) {
    place[order[i]] = uint16_t(i);
    sorted.push_back(entries[order[i]]);
    const auto& e = sorted.back();
    auto straight = [&](int k) {  // the entry's colour without its alpha applied
      if (!fPremultiplied) return uint8_t(e[size_t(k)]);
      return uint8_t(e[3] == 0 ? 0 : std::min(255, (e[size_t(k)] * 255 + e[3] / 2) / e[3]));
    };
    fColors.push_back({straight(0), straight(1), straight(2), uint8_t(e[3])});
  }
  fSearch.Assign(sorted);
  // Each colour's entry: its own one when exact, else searched from the previous colour's.
  for (size_t i = 0; i < fDistinct.size(); ++i)
    fNearest[i] = uint16_t(!fPremultiplied
                               ? place[fNearest[i]]
                               : fSearch.NearestAround(i == 0 ? 0 : fNearest[i - 1],
                                                       UnpackPoint<4>(Premultiply(fDistinct[i]))));
}

int TRGBAPalette::Lookup(const TRGB& c, uint8_t a) const {
  const uint32_t key = Pack(c, a);
  const auto it = std::lower_bound(fDistinct.begin(), fDistinct.end(), key);
  if (it != fDistinct.end() && *it == key) return fNearest[size_t(it - fDistinct.begin())];
  return fSearch.Nearest(UnpackPoint<4>(fPremultiplied ? Premultiply(key) : key));
}

}  // namespace tessaly
