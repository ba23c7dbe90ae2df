// The NeuQuant self-organising network (Anthony Dekker's published algorithm) with the network
// size set to the number of colours asked for. All arithmetic is 32-bit integer arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/vkquantstate.h"

namespace tessaly {

class TNeuQuantNet final : public TQuantizerState {
 public:
  // Sampling factor 1 (every pixel) .. 30 for a quality of 0..100, or from the pixel count P
  // when quality is -1 (automatic).
  static int SamplingFactor(int quality, int64_t pixels);
  // The distance in pixels between consecutive samples for an image of byteCount bytes.
  static int SampleStep(int64_t byteCount);

  // Trains a network of netSize neurons on the image and writes its colours into colorMap
  // (netSize entries), then builds the green index used by Lookup.
  TNeuQuantNet(const TRGBImageView& image, int netSize, int quality, TRGB* colorMap);

  int Lookup(const TRGB& cl) const override;
  int SampleFactor() const { return fSampleFactor; }

 private:
  struct Neuron {
    int32_t b, g, r, index;  // components scaled by 16 while learning; index after unbias
  };
  void Learn(const TRGBImageView& image);
  int Contest(int32_t b, int32_t g, int32_t r);
  void AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r);
  void AlterNeigh(int rad, int i, int32_t b, int32_t g, int32_t r);
  void FillRadPower(int rad, int32_t alpha);
  void Unbias(TRGB* colorMap);
  void BuildIndex();

  int fNetSize;
  int fSampleFactor;
  std::vector<Neuron> fNetwork;
  std::vector<int32_t> fBias, fFreq, fRadPower;
  std::array<int, 256> fNetIndex{};
};

}  // namespace tessaly
