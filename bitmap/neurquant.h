// The colour quantizer: a palette of at most N colours for an image, and the palette index of
// any colour. Four strategies, chosen automatically: the exact colours when there are few
// enough, a gray ramp for gray images, the NeuQuant network (128 colours or more) and variance
// based box splitting (fewer than 128), the last two selectable by the global settings
// ColorReductionAlgorithm and ColorReductionQuality. ColorReductionAlgorithm 2 refines the
// network's palette with Lloyd (k-means) passes over every pixel.
#pragma once

#include <memory>
#include <vector>

#include "bitmap/vkpixeltypes.h"
#include "bitmap/vkquantstate.h"

namespace tessaly {

class TVkBitmap;

class TVkQuantizer {
 public:
  // Builds the palette for SrcBitmap (which must outlive the quantizer) and writes it into
  // ColorMap, which has room for at least NCol entries. AlwaysSubSample skips the gray test.
  TVkQuantizer(TVkBitmap* SrcBitmap, TRGB* ColorMap, int NCol, bool AlwaysSubSample = false);
  ~TVkQuantizer();
  TVkQuantizer(const TVkQuantizer&) = delete;
  TVkQuantizer& operator=(const TVkQuantizer&) = delete;

  // Palette index of cl: its place in the exact list (-1 if absent); for a gray image
  // r * NCol div 256; the network's or the box splitter's answer; for a vk8p source the first
  // equal palette entry (the palette length when none); else 0.
  int GetRGBIndex(const TRGB& cl) const;

  int Method() const { return fMethod; }         // 0 network, 1 box splitting, 2 refined (with QT)
  bool HasQT() const { return fQT != nullptr; }  // a network or a box splitter was built
  bool GrayScale() const { return fGrayScale; }
  bool HasExactList() const { return fSQ != nullptr; }
  int NCol() const { return fNCol; }
  int FoundColors() const { return fFoundColors; }
  // The network's sampling factor (1..30), 0 when no network was trained.
  int SampleFactor() const;

 private:
  bool FindExactColors(const TRGBImageView& view, TRGB* ColorMap);

  int fMethod = 0;
  int fSampleFactor = 0;  // the network's, kept when its state gives way to a refined palette
  std::unique_ptr<TQuantizerState> fQT;
  bool fGrayScale = false;
  std::unique_ptr<std::vector<TRGB>> fSQ;
  int fNCol = 0;
  int fFoundColors = 0;
  TVkBitmap* fSrcBmp = nullptr;
};

}  // namespace tessaly
