/*
 * Trains a row of neurons on sampled pixels and then answers nearest-colour queries from it. The
 * constructor runs the stages in a fixed order: Learn works on scaled components, Unbias scales
 * them back and writes the palette, and BuildIndex sorts the neurons by green. During learning the
 * position in the row decides which neurons are neighbours, so sorting has to wait until the end.
 * Lookup relies on that sorted order and on the index built with it.
 */
#include "bitmap/vkneuquant.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/vkrounding.h"

namespace tessaly {

namespace {

constexpr int kNetBiasShift = 4;       // colour components are scaled by 16 while learning
constexpr int kIntBiasShift = 16;      // bias and frequency fixed point
constexpr int32_t kBeta = 64;          // frequency gain of the winner, 65536 >> 10
constexpr int32_t kBetaGamma = 65536;  // bias loss of the winner
constexpr int kBetaShift = 10;
constexpr int kGammaShift = 10;
constexpr int kRadiusBias = 64;  // radius fixed point
constexpr int kRadiusDec = 30;
constexpr int32_t kInitAlpha = 1024;
constexpr int32_t kRadBias = 256;
constexpr int32_t kAlphaRadBias = 262144;
constexpr int kCycles = 100;  // learning-rate updates over the whole run

// Bias accumulates over every sample; it wraps like the 32-bit original instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int TNeuQuantNet::SamplingFactor(int quality, int64_t pixels) {
  if (quality < 0) {
    if (pixels < 2000) return 1;
    // Larger images are sampled more sparsely: 150000 pixels give 1924000 / 148000 + 2 = 15, and
    // the clamp stops the growth at 30.
    const int64_t s = Round((static_cast<double>(pixels) * 13 - 26000) / 148000 + 2);
    return static_cast<int>(std::clamp<int64_t>(s, 1, 30));
  }
  const int q = std::min(quality, 100);
  // Quality 100 gives 1, quality 50 gives Trunc(14.5) + 1 = 15 and quality 0 gives 30.
  return static_cast<int>(Trunc((100 - q) / 100.0 * 29)) + 1;
}

int TNeuQuantNet::SampleStep(int64_t byteCount) {
  // A prime that does not divide the byte count shares no factor with the pixel count, so the
  // wrapping walk in Learn meets every pixel before it repeats one.
  if (byteCount % 499 != 0) return 499;
  if (byteCount % 491 != 0) return 491;
  if (byteCount % 487 != 0) return 487;
  return 503;
}

TNeuQuantNet::TNeuQuantNet(const TRGBImageView& image, int netSize, int quality, TRGB* colorMap)
    : fNetSize(std::max(netSize, 1)),
      fSampleFactor(SamplingFactor(quality, int64_t{image.width} * image.height)),
      fNetwork(fNetSize),
      fBias(fNetSize, 0),
      fFreq(fNetSize, (int32_t{1} << kIntBiasShift) / fNetSize),
      fRadPower(fNetSize / 8, 0) {
  for (int i = 0; i < fNetSize; ++i) {
    // The neurons start evenly spread along the gray diagonal, in scaled units: with 256 of them,
    // neuron 128 starts at 2048, which is 128 * 16.
    const int32_t v = (i << (kNetBiasShift + 8)) / fNetSize;
    fNetwork[i] = Neuron{v, v, v, 0};
  }
  if (image.width > 0 && image.height > 0) Learn(image);
  Unbias(colorMap);
  BuildIndex();
}

// The pull on a neighbour falls with the square of its distance j. With rad 32 and j 16 the factor
// is (1024 - 256) * 256 / 1024 = 192, three quarters of the full 256. A rad of 0 fills nothing.
void TNeuQuantNet::FillRadPower(int rad, int32_t alpha) {
  for (int j = 0; j < rad; ++j)
    fRadPower[j] = alpha * (((rad * rad - j * j) * kRadBias) / (rad * rad));
}

void TNeuQuantNet::Learn(const TRGBImageView& image) {
  const int64_t pixels = int64_t{image.width} * image.height;
  const int64_t byteCount = pixels * 3;
  const int32_t alphadec = 30 + (fSampleFactor - 1) / 3;
  const int64_t samplepixels = byteCount / (3 * fSampleFactor);
  // At least 1, because i % delta below would otherwise divide by zero when there are fewer than
  // 100 samples.
  const int64_t delta = std::max<int64_t>(samplepixels / kCycles, 1);
  int32_t alpha = kInitAlpha;
  int32_t radius = (fNetSize / 8) * kRadiusBias;
  int rad = radius / kRadiusBias;
  // Below 2 only the winner moves. Nets of fewer than 16 neurons start in this state and stay
  // there, since the radius only shrinks.
  if (rad < 2) rad = 0;
  FillRadPower(rad, alpha);

  const int64_t step = SampleStep(byteCount);
  int64_t p = 0;
  for (int64_t i = 0; i < samplepixels;) {
    const TRGB& px = image.row(static_cast<int>(p / image.width))[p % image.width];
    const int32_t b = px.b << kNetBiasShift, g = px.g << kNetBiasShift, r = px.r << kNetBiasShift;
    const int j = Contest(b, g, r);
    AlterSingle(alpha, j, b, g, r);
    if (rad > 0) AlterNeigh(rad, j, b, g, r);
    p += step;
    while (p >= pixels) p -= pixels;
    ++i;
    if (i % delta == 0) {
      alpha -= alpha / alphadec;
      radius -= radius / kRadiusDec;
      rad = radius / kRadiusBias;
      if (rad < 2) rad = 0;
      FillRadPower(rad, alpha);
    }
  }
}

// Picks the neuron to train. The plain nearest one is charged for winning, by a higher frequency
// and a lower bias, but the answer is the one with the smallest distance less bias. Neurons that
// seldom win thereby get a chance at samples that lie nearer to others. Both positions get set, as
// a distance is at most a few thousand per component.
int TNeuQuantNet::Contest(int32_t b, int32_t g, int32_t r) {
  int32_t bestd = std::numeric_limits<int32_t>::max(), bestbiasd = bestd;
  int bestpos = -1, bestbiaspos = -1;
  for (int i = 0; i < fNetSize; ++i) {
    const Neuron& n = fNetwork[i];
    const int32_t dist = std::abs(n.b - b) + std::abs(n.g - g) + std::abs(n.r - r);
    if (dist < bestd) {
      bestd = dist;
      bestpos = i;
    }
    // The shift by 12 brings the 16-bit fixed point of the bias to the 4-bit scale of the
    // components.
    const int32_t biasdist = dist - (fBias[i] >> (kIntBiasShift - kNetBiasShift));
    if (biasdist < bestbiasd) {
      bestbiasd = biasdist;
      bestbiaspos = i;
    }
    // A neuron gives up 1/1024 of its frequency, rounded down, and gains 1024 times that amount as
    // bias; a frequency below 1024 does not decay.
    const int32_t betafreq = fFreq[i] >> kBetaShift;
    fFreq[i] -= betafreq;
    fBias[i] = WrapAdd(fBias[i], betafreq << kGammaShift);
  }
  fFreq[bestpos] += kBeta;
  fBias[bestpos] = WrapAdd(fBias[bestpos], -kBetaGamma);
  return bestbiaspos;
}

// Moves the winner by alpha / 1024 of the way to the sample, so at the initial alpha it lands
// exactly on it.
void TNeuQuantNet::AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r) {
  Neuron& n = fNetwork[i];
  n.b -= (n.b - b) * alpha / kInitAlpha;
  n.g -= (n.g - g) * alpha / kInitAlpha;
  n.r -= (n.r - r) * alpha / kInitAlpha;
}

void TNeuQuantNet::AlterNeigh(int rad, int i, int32_t b, int32_t g, int32_t r) {
  // Both bounds are exclusive, so m reaches at most rad - 1, the last entry FillRadPower has set.
  const int lo = std::max(i - rad, -1);
  const int hi = std::min(fNetSize, i + rad);
  auto move = [&](Neuron& n, int32_t a) {
    // The product fits 32 bits: a difference of at most 4095 times a pull of at most 1024 * 255 is
    // about 1.07 billion.
    n.b -= (n.b - b) * a / kAlphaRadBias;
    n.g -= (n.g - g) * a / kAlphaRadBias;
    n.r -= (n.r - r) * a / kAlphaRadBias;
  };
  for (int m = 1, j = i + 1, k = i - 1; j < hi || k > lo; ++m, ++j, --k) {
    const int32_t a = fRadPower[m];
    if (j < hi) move(fNetwork[j], a);
    if (k > lo) move(fNetwork[k], a);
  }
}

void TNeuQuantNet::Unbias(TRGB* colorMap) {
  for (int i = 0; i < fNetSize; ++i) {
    Neuron& n = fNetwork[i];
    auto unbias = [](int32_t c) {
      // Rounds to nearest, which can overshoot the byte range: 4092 + 8 shifted right by 4 is 256,
      // hence the limit of 255.
      return std::min<int32_t>((c + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 255);
    };
    n.b = unbias(n.b);
    n.g = unbias(n.g);
    n.r = unbias(n.r);
    // Remembers the palette position before BuildIndex reorders the neurons; Lookup answers with
    // it.
    n.index = i;
    colorMap[i] =
        TRGB{static_cast<uint8_t>(n.b), static_cast<uint8_t>(n.g), static_cast<uint8_t>(n.r)};
  }
}

// Selection sort by green that also records where a search for each green value starts: the middle
// of a run of equal greens, or the next higher neuron for a value in a gap. Greens 10, 10, 10, 40
// give start 1 for value 10 and start 3 for 11 to 39. Values above the largest green start at the
// last neuron.
void TNeuQuantNet::BuildIndex() {
  int previous = 0, start = 0;
  for (int i = 0; i < fNetSize; ++i) {
    int smallpos = i;
    for (int j = i + 1; j < fNetSize; ++j)
      if (fNetwork[j].g < fNetwork[smallpos].g) smallpos = j;
    std::swap(fNetwork[i], fNetwork[smallpos]);
    const int smallval = fNetwork[i].g;
    if (smallval != previous) {
      fNetIndex[previous] = (start + i) / 2;
      for (int v = previous + 1; v < smallval; ++v) fNetIndex[v] = i;
      previous = smallval;
      start = i;
    }
  }
  const int maxnetpos = fNetSize - 1;
  fNetIndex[previous] = (start + maxnetpos) / 2;
  for (int v = previous + 1; v < 256; ++v) fNetIndex[v] = maxnetpos;
}

int TNeuQuantNet::Lookup(const TRGB& cl) const {
  const int b = cl.b, g = cl.g, r = cl.r;
  // The distance is the sum of absolute differences, at most 765, so the first neuron considered
  // beats 1000 and best gets set.
  int bestd = 1000, best = -1;
  int i = fNetIndex[g], j = i - 1;
  // Distance of neuron n when its green difference d is already below bestd.
  auto consider = [&](const Neuron& n, int d) {
    d += std::abs(n.b - b);
    if (d >= bestd) return;
    d += std::abs(n.r - r);
    if (d < bestd) {
      bestd = d;
      best = n.index;
    }
  };
  while (i < fNetSize || j >= 0) {
    if (i < fNetSize) {
      const Neuron& n = fNetwork[i];
      const int d = n.g - g;
      // Greens only grow in this direction, so once the green gap alone reaches the best distance
      // nothing further on can win.
      if (d >= bestd) {
        i = fNetSize;
      } else {
        ++i;
        // The difference is negative when g lies above the largest green, because the search then
        // starts at a neuron below it.
        consider(n, std::abs(d));
      }
    }
    if (j >= 0) {
      const Neuron& n = fNetwork[j];
      const int d = g - n.g;
      if (d >= bestd) {
        j = -1;
      } else {
        --j;
        consider(n, std::abs(d));
      }
    }
  }
  return best;
}

}  // namespace tessaly
