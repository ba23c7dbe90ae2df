// The nearest entry of a palette by squared distance over K channels (blue, green, red and,
// for K = 4, alpha; the lower index on ties), and Lloyd (k-means) passes that move each entry
// to the mean of the colours nearest to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

template <int K>
class TPaletteSearch {
 public:
  using Point = std::array<int, K>;  // channel 1 is green

  void Assign(const std::vector<Point>& Entries);
  int Size() const { return static_cast<int>(fEntries.size()); }
  const Point& operator[](int i) const { return fEntries[size_t(i)]; }
  // The nearest entry, searched outwards along green.
  int Nearest(const Point& p) const;
  // The same answer, searched among the entries around entry Near: the right start when Near
  // is close (a colour's nearest entry before a Lloyd pass moved the entries a little).
  int NearestAround(int Near, const Point& p) const;

 private:
  std::vector<Point> fEntries;
  std::vector<int> fByGreen;           // entry indices by green, then index
  std::array<int, 257> fGreenStart{};  // first fByGreen position with green >= v
  // Per entry, its fKept nearest others: squared distance << 14 | index, ascending.
  std::vector<uint32_t> fAround;
  int fKept = 0;
};

// A colour packed as channel k in bits 8k..8k + 7 (0xAARRGGBB, 0xRRGGBB for K = 3).
template <int K>
typename TPaletteSearch<K>::Point UnpackPoint(uint32_t v) {
  typename TPaletteSearch<K>::Point p;
  for (int k = 0; k < K; ++k) p[size_t(k)] = int((v >> (8 * k)) & 0xFF);
  return p;
}

// Lloyd passes over the distinct colours (packed, with their pixel counts): each pass gives
// each colour its nearest entry, then moves every entry that some colour is nearest to onto
// their rounded mean. Stops after Passes passes or when a pass moves nothing. Search holds
// Entries throughout; Nearest receives each colour's nearest entry of the final palette.
// Answers the passes run.
template <int K>
int LloydPasses(const std::vector<uint32_t>& Colours, const std::vector<uint32_t>& Counts,
                std::vector<typename TPaletteSearch<K>::Point>& Entries, int Passes,
                TPaletteSearch<K>& Search, std::vector<uint16_t>& Nearest);

extern template class TPaletteSearch<3>;
extern template class TPaletteSearch<4>;

}  // namespace tessaly
