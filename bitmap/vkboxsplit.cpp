/*
 * Reduces an image's colours to a palette by repeatedly cutting boxes of colour space in two. The
 * constructor does all the work: it counts pixels in the grid, starts with one box over the whole
 * grid, splits the box with the largest variance until enough exist, then fills the caller's
 * palette and the cell table. Each split recomputes both halves from the grid, which stays
 * unchanged after counting. Lookup afterwards only reads the cell table.
 */
#include "bitmap/vkboxsplit.h"

#include <algorithm>

#include "platform/vkrounding.h"

namespace tessaly {

namespace {
// The score of a channel that cannot be split; no real score comes near it.
constexpr double kUnsplittable = 17523.6;
}  // namespace

TBoxSplitter::TBoxSplitter(const TRGBImageView& image, int nCol, TRGB* colorMap)
    : fHist(32768, 0), fLookup(32768, 0) {
  for (int y = 0; y < image.height; ++y) {
    const TRGB* row = image.row(y);
    for (int x = 0; x < image.width; ++x)
      ++fHist[Cell(row[x].r >> 3, row[x].g >> 3, row[x].b >> 3)];
  }
  fTotal = int64_t{image.width} * image.height;
  // With no pixels or no colours wanted, no box is made, colorMap stays untouched and Lookup
  // answers 0 for every colour.
  if (fTotal == 0 || nCol < 1) return;

  fBoxes.reserve(kMaxBoxes);
  fBoxes.emplace_back();
  Marginals(fBoxes[0]);
  Statistics(fBoxes[0]);

  const size_t wanted = static_cast<size_t>(std::min(nCol, kMaxBoxes));
  while (fBoxes.size() < wanted) {
    int pick = -1;
    for (size_t k = 0; k < fBoxes.size(); ++k)
      if (fBoxes[k].variance > 0 && (pick < 0 || fBoxes[k].variance > fBoxes[pick].variance))
        pick = static_cast<int>(k);
    // Every box left has zero variance, so the palette ends up shorter than requested.
    if (pick < 0) break;

    Box bestFirst, bestSecond, first, second;
    double bestScore = kUnsplittable;
    for (int ch = 0; ch < 3; ++ch) {
      if (!TrySplit(fBoxes[pick], ch, first, second)) continue;
      const double score = first.variance + second.variance;
      if (score < bestScore) {
        bestScore = score;
        bestFirst = first;
        bestSecond = second;
      }
    }
    if (bestScore == kUnsplittable) {
      // Zero variance takes this box out of later picks; without it the loop would choose the same
      // box forever.
      fBoxes[pick].variance = 0;
      continue;
    }
    fBoxes[pick] = bestFirst;
    fBoxes.push_back(bestSecond);
  }

  for (size_t k = 0; k < fBoxes.size(); ++k) {
    const Box& box = fBoxes[k];
    // The means are in 5-bit cell units and TRGB starts with blue, hence the reversed channels. A
    // mean of 15.6 rounds to 16 and gives 128; the highest cell, 31, gives 248.
    colorMap[k] = TRGB{static_cast<uint8_t>(Round(box.mean[2]) * 8),
                       static_cast<uint8_t>(Round(box.mean[1]) * 8),
                       static_cast<uint8_t>(Round(box.mean[0]) * 8)};
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
      for (int g = box.lo[1]; g < box.hi[1]; ++g)
        for (int b = box.lo[2]; b < box.hi[2]; ++b)
          fLookup[Cell(r, g, b)] = static_cast<uint8_t>(k);
  }
}

// Colours that differ only in the low three bits of a channel share an index: red 0 and red 7 fall
// in the same cell.
int TBoxSplitter::Lookup(const TRGB& cl) const {
  return fLookup[Cell(cl.r >> 3, cl.g >> 3, cl.b >> 3)];
}

void TBoxSplitter::Marginals(Box& box) const {
  for (auto& h : box.hist) std::fill(std::begin(h), std::end(h), 0);
  box.count = 0;
  for (int r = box.lo[0]; r < box.hi[0]; ++r)
    for (int g = box.lo[1]; g < box.hi[1]; ++g)
      for (int b = box.lo[2]; b < box.hi[2]; ++b) {
        const uint32_t n = fHist[Cell(r, g, b)];
        box.hist[0][r] += n;
        box.hist[1][g] += n;
        box.hist[2][b] += n;
        box.count += n;
      }
}

void TBoxSplitter::Tighten(Box& box) const {
  for (int ch = 0; ch < 3; ++ch) {
    int lo = box.lo[ch], hi = box.hi[ch];
    while (lo < hi && box.hist[ch][lo] == 0) ++lo;
    while (hi > lo && box.hist[ch][hi - 1] == 0) --hi;
    box.lo[ch] = lo;
    box.hi[ch] = hi;
  }
}

// Dividing by the image's pixel count rather than the box's weights a box by its population, so
// the variances of two halves can be added and compared. One pixel each at levels 2 and 4 in a
// 10-pixel image gives (20 - 9 * 2) / 10 = 0.2 for that channel.
void TBoxSplitter::Statistics(Box& box) const {
  double spread = 0;
  for (int ch = 0; ch < 3; ++ch) {
    double sum = 0, sum2 = 0;
    for (int j = box.lo[ch]; j < box.hi[ch]; ++j) {
      sum += static_cast<double>(j) * box.hist[ch][j];
      sum2 += static_cast<double>(j) * j * box.hist[ch][j];
    }
    const double m = box.count > 0 ? sum / box.count : 0;
    box.mean[ch] = m;
    spread += sum2 - m * m * box.count;
  }
  box.variance = spread / fTotal;
}

bool TBoxSplitter::TrySplit(const Box& box, int ch, Box& first, Box& second) const {
  const int lo = box.lo[ch], hi = box.hi[ch];
  if (hi <= lo + 1) return false;
  const double m = box.mean[ch];
  const int64_t total = box.count;
  // Cuts are tried only between the midpoints from the mean to each bound: bounds 0 and 32 with
  // mean 10 give levels 5 to 21.
  const int start = static_cast<int>(Round((lo + m) / 2));
  const int stop = static_cast<int>(Round((hi + m) / 2));
  int cut = start;
  int64_t s = 0, s0 = total;
  for (int j = lo; j < start; ++j) s += box.hist[ch][j];
  double partial = 0, best = -1;
  for (int j = start; j <= stop && j < hi; ++j) {
    s += box.hist[ch][j];
    // Nothing would remain for the second half, and the division below would be by zero.
    if (s == total) break;
    partial += static_cast<double>(box.hist[ch][j]) * j / total;
    const double v = static_cast<double>(s) / (total - s) * (m - partial) * (m - partial);
    if (v > best) {
      best = v;
      cut = j;
      s0 = s;
    }
  }
  if (s0 == 0 || s0 == total) return false;

  first = box;
  second = box;
  first.hi[ch] = cut + 1;
  second.lo[ch] = cut + 1;
  // The order matters: Tighten reads the fresh histograms, and Statistics needs both. Tightening
  // drops only empty slices, so the histograms stay valid.
  for (Box* half : {&first, &second}) {
    Marginals(*half);
    Tighten(*half);
    Statistics(*half);
  }
  return true;
}

}  // namespace tessaly
