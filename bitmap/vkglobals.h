// The engine's exception class and its one process-wide settings object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bitmap/vkprocenums.h"

namespace tessaly {

// Raised by the engine for invalid arguments and missing bitmaps; carries an English message.
class EVkException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVkGlobalSettings {
 public:
  // Size in bytes above which a new image goes to a temporary file; -1: physical memory / 1.1.
  int64_t DefMinFileSize() const { return fDefMinFileSize; }
  void SetDefMinFileSize(int64_t v) { fDefMinFileSize = v; }
  // Split an image into row fragments when one block cannot be had.
  bool AutoFragmentBitmap() const { return fAutoFragmentBitmap; }
  void SetAutoFragmentBitmap(bool v) { fAutoFragmentBitmap = v; }
  // Move an image to a temporary file when memory cannot be had.
  bool AutoLocateOnDisk() const { return fAutoLocateOnDisk; }
  void SetAutoLocateOnDisk(bool v) { fAutoLocateOnDisk = v; }

  // Colour-to-gray weights in hundredths: gray = (r * R + g * G + b * B) div 100.
  int RedToGrayCoef() const { return fRedToGrayCoef; }
  void SetRedToGrayCoef(int v) { fRedToGrayCoef = v; }
  int GreenToGrayCoef() const { return fGreenToGrayCoef; }
  void SetGreenToGrayCoef(int v) { fGreenToGrayCoef = v; }
  int BlueToGrayCoef() const { return fBlueToGrayCoef; }
  void SetBlueToGrayCoef(int v) { fBlueToGrayCoef = v; }

  // Convert CMYK through the built-in ICC profile.
  bool UseCMYKProfile() const { return fUseCMYKProfile; }
  void SetUseCMYKProfile(bool v) { fUseCMYKProfile = v; }
  // -1 automatic, 0 neural network, 1 box splitting, 2 network refined by k-means passes.
  int ColorReductionAlgorithm() const { return fColorReductionAlgorithm; }
  void SetColorReductionAlgorithm(int v) { fColorReductionAlgorithm = v; }
  // -1 automatic, else 0..100.
  int ColorReductionQuality() const { return fColorReductionQuality; }
  void SetColorReductionQuality(int v) { fColorReductionQuality = v; }
  // Writers derive bits per sample and samples per pixel from the pixel format.
  bool AutoSetBitDepth() const { return fAutoSetBitDepth; }
  void SetAutoSetBitDepth(bool v) { fAutoSetBitDepth = v; }

  // Resolution in dots per inch given to images whose file has none.
  int DefaultDPIX() const { return fDefaultDPIX; }
  void SetDefaultDPIX(int v) { fDefaultDPIX = v; }
  int DefaultDPIY() const { return fDefaultDPIY; }
  void SetDefaultDPIY(int v) { fDefaultDPIY = v; }

  // Folder of temporary files; empty: the system's temporary folder.
  const std::string& TempPath() const { return fTempPath; }
  void SetTempPath(const std::string& v) { fTempPath = v; }

  // Number of colours of the display; 16 or fewer changes how framework bitmaps are resized.
  int64_t SystemColors() const { return fSystemColors; }
  void SetSystemColors(int64_t v) { fSystemColors = v; }

  // Filter of the I/O previews' zoom.
  // Alpha below which a layer's pixels count as background when merging adds its soft shadow.
  int LayerShadowAlphaThreshold() const { return fLayerShadowAlphaThreshold; }
  void SetLayerShadowAlphaThreshold(int v) { fLayerShadowAlphaThreshold = v; }

  TResampleFilter DefaultPreviewsZoomFilter() const { return fDefaultPreviewsZoomFilter; }
  void SetDefaultPreviewsZoomFilter(TResampleFilter v) { fDefaultPreviewsZoomFilter = v; }

 private:
  int64_t fDefMinFileSize = -1;
  int fLayerShadowAlphaThreshold = 50;
  bool fAutoFragmentBitmap = true;
  bool fAutoLocateOnDisk = true;
  int fRedToGrayCoef = 21;
  int fGreenToGrayCoef = 71;
  int fBlueToGrayCoef = 8;
  bool fUseCMYKProfile = true;
  int fColorReductionAlgorithm = -1;
  int fColorReductionQuality = -1;
  bool fAutoSetBitDepth = false;
  int fDefaultDPIX = 300;
  int fDefaultDPIY = 300;
  std::string fTempPath;
  int64_t fSystemColors = 16777216;
  TResampleFilter fDefaultPreviewsZoomFilter = rfFastLinear;
};

// The one settings object of the process.
TVkGlobalSettings& VkGlobalSettings();

}  // namespace tessaly
