/*
 * Finds the palette entry nearest to a point and uses that search to refine palettes. Assign
 * prepares an order by green and, for each entry, a list of its closest fellow entries. Nearest
 * walks the green order outwards, while NearestAround starts from a guess and its list and turns
 * to Nearest when the list cannot settle the answer. LloydPasses alternates averaging and
 * searching, and calls Assign after each change because both structures describe the entries as
 * they were at that call.
 */
#include "bitmap/vkpalettesearch.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessaly {

namespace {

// An index of 14 bits leaves 18 bits of a packed 32-bit value for the squared distance. Four byte
// components give at most 4 * 255 * 255 = 260100, which is below 2^18 = 262144.
constexpr int kIndexBits = 14;   // neighbour lists serve palettes of up to 2^14 entries
constexpr int kNeighbours = 32;  // the nearest others kept per entry

template <int K>
int Distance(const std::array<int, K>& a, const std::array<int, K>& b) {
  int d = 0;
  for (int k = 0; k < K; ++k) d += (a[size_t(k)] - b[size_t(k)]) * (a[size_t(k)] - b[size_t(k)]);
  return d;
}

}  // namespace

template <int K>
void TPaletteSearch<K>::Assign(const std::vector<Point>& entries) {
  fEntries = entries;
  const int n = Size();
  fByGreen.resize(size_t(n));
  for (int i = 0; i < n; ++i) fByGreen[size_t(i)] = i;
  std::stable_sort(fByGreen.begin(), fByGreen.end(),
                   [&](int a, int b) { return fEntries[size_t(a)][1] < fEntries[size_t(b)][1]; });
  size_t pos = 0;
  for (int v = 0; v <= 256; ++v) {
    while (pos < fByGreen.size() && fEntries[size_t(fByGreen[pos])][1] < v) ++pos;
    // The first position whose green is at least v, or the entry count when there is none. Greens
    // 10, 10, 40 give 0 for value 10, 2 for 11 and 3 for 41.
    fGreenStart[size_t(v)] = static_cast<int>(pos);
  }
  // Zero, for a single entry or a palette too large for the packed index, makes NearestAround do a
  // full search.
  fKept = n > (1 << kIndexBits) ? 0 : std::min(n - 1, kNeighbours);
  fAround.resize(size_t(n) * size_t(fKept));
  std::vector<uint32_t> others(size_t(std::max(n - 1, 0)));
  for (int a = 0; a < n && fKept > 0; ++a) {
    for (int j = 0, k = 0; j < n; ++j)
      if (j != a)
        others[size_t(k++)] = uint32_t(Distance<K>(fEntries[size_t(a)], fEntries[size_t(j)]))
                                  << kIndexBits |
                              uint32_t(j);
    // Moves the fKept smallest values to the front, so only those need sorting. As the distance
    // fills the high bits, plain integer order is by distance and then by index.
    std::nth_element(others.begin(), others.begin() + (fKept - 1), others.end());
    std::sort(others.begin(), others.begin() + fKept);
    std::copy_n(others.begin(), fKept, fAround.begin() + size_t(a) * size_t(fKept));
  }
}

template <int K>
int TPaletteSearch<K>::Nearest(const Point& p) const {
  const int n = Size();
  int best = INT_MAX, answer = 0;
  auto consider = [&](int e) {
    const int d = Distance<K>(fEntries[size_t(e)], p);
    // Ties go to the lower index, which makes the answer independent of the order in which entries
    // are visited.
    if (d < best || (d == best && e < answer)) best = d, answer = e;
  };
  // Outwards from the first entry of green >= p's; a side stops once its green distance alone
  // passes the best distance found.
  const int g = std::clamp(p[1], 0, 256);
  for (int i = fGreenStart[size_t(g)], j = i - 1; i < n || j >= 0;) {
    if (i < n) {
      const int dg = fEntries[size_t(fByGreen[size_t(i)])][1] - p[1];
      // Strictly greater, because an entry at exactly the best distance may still win by its lower
      // index.
      if (dg * dg > best)
        i = n;
      else
        consider(fByGreen[size_t(i++)]);
    }
    if (j >= 0) {
      const int dg = p[1] - fEntries[size_t(fByGreen[size_t(j)])][1];
      if (dg * dg > best)
        j = -1;
      else
        consider(fByGreen[size_t(j--)]);
    }
  }
  return answer;
}

template <int K>
int TPaletteSearch<K>::NearestAround(int near, const Point& p) const {
  if (fKept == 0) return Nearest(p);
  const int dNear = Distance<K>(fEntries[size_t(near)], p);
  int best = dNear, answer = near;
  // Entry j can be as near as the best only when its distance to entry `near` is at most
  // sqrt(dNear) + sqrt(best) (triangle inequality); the list is in order of that distance.
  const double rootNear = std::sqrt(double(dNear));
  // This is (sqrt(dNear) + sqrt(best)) squared while best equals dNear. With dNear 9 it is 36.5,
  // and once an entry at distance 4 is found it shrinks to (3 + 2) squared, 25.5. The added half
  // absorbs rounding in the roots, since the distances compared are integers.
  double limit = 4.0 * dNear + 0.5;
  const uint32_t* list = fAround.data() + size_t(near) * size_t(fKept);
  for (int k = 0; k < fKept; ++k) {
    // The list ascends, so the remaining neighbours and the entries left out of it are too far
    // away as well.
    if (double(list[k] >> kIndexBits) > limit) return answer;
    const int j = static_cast<int>(list[k] & ((1u << kIndexBits) - 1));
    const int d = Distance<K>(fEntries[size_t(j)], p);
    if (d < best || (d == best && j < answer)) {
      best = d, answer = j;
      const double reach = rootNear + std::sqrt(double(best));
      limit = reach * reach + 0.5;
    }
  }
  // The kept neighbours all lie within reach: the others may too.
  return fKept == Size() - 1 ? answer : Nearest(p);
}

template <int K>
int LloydPasses(const std::vector<uint32_t>& colours, const std::vector<uint32_t>& counts,
                std::vector<typename TPaletteSearch<K>::Point>& entries, int passes,
                TPaletteSearch<K>& search, std::vector<uint16_t>& nearest) {
  using Point = typename TPaletteSearch<K>::Point;
  const size_t n = entries.size();
  search.Assign(entries);
  nearest.resize(colours.size());
  // Colours in ascending order are mostly close to the one before: its entry starts the search.
  for (size_t i = 0; i < colours.size(); ++i) {
    const Point p = UnpackPoint<K>(colours[i]);
    nearest[i] =
        static_cast<uint16_t>(i == 0 ? search.Nearest(p) : search.NearestAround(nearest[i - 1], p));
  }
  std::vector<std::array<uint64_t, K + 1>> sums(n);
  int run = 0;
  for (; run < passes; ++run) {
    std::fill(sums.begin(), sums.end(), std::array<uint64_t, K + 1>{});
    for (size_t i = 0; i < colours.size(); ++i) {
      auto& s = sums[nearest[i]];
      for (int k = 0; k < K; ++k)
        s[size_t(k)] += uint64_t((colours[i] >> (8 * k)) & 0xFF) * counts[i];
      // The last slot sums the pixel counts and serves as the divisor of the mean.
      s[K] += counts[i];
    }
    bool changed = false;
    for (size_t e = 0; e < n; ++e) {
      const auto& s = sums[e];
      // An entry that attracted no colour keeps its value, which also avoids dividing by zero.
      if (s[K] == 0) continue;
      Point mean;
      // Adding half the divisor rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      for (int k = 0; k < K; ++k) mean[size_t(k)] = int((s[size_t(k)] + s[K] / 2) / s[K]);
      changed |= mean != entries[e];
      entries[e] = mean;
    }
    if (!changed) break;  // every colour keeps its nearest entry
    // Has to come before the new search, which reads the neighbour lists. Each colour's former
    // entry is the starting guess, usually still close after a small move.
    search.Assign(entries);
    for (size_t i = 0; i < colours.size(); ++i)
      nearest[i] =
          static_cast<uint16_t>(search.NearestAround(nearest[i], UnpackPoint<K>(colours[i])));
  }
  // A pass that changed nothing is not counted: if the third pass finds the palette settled, the
  // answer is 2.
  return run;
}

// The template bodies are in this source file, so the sizes used elsewhere have to be instantiated
// here.
template class TPaletteSearch<3>;
template class TPaletteSearch<4>;
template int LloydPasses<3>(const std::vector<uint32_t>&, const std::vector<uint32_t>&,
                            std::vector<TPaletteSearch<3>::Point>&, int, TPaletteSearch<3>&,
                            std::vector<uint16_t>&);
template int LloydPasses<4>(const std::vector<uint32_t>&, const std::vector<uint32_t>&,
                            std::vector<TPaletteSearch<4>::Point>&, int, TPaletteSearch<4>&,
                            std::vector<uint16_t>&);

}  // namespace tessaly
