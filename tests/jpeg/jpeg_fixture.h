// Test helpers: JPEG files made with libjpeg itself, and running the codec entry points.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "platform/vkstreams.h"
#include "support/codec_test_support.h"

namespace tessaly::testing {

struct TJpegSpec {
  int width = 16, height = 16;
  int components = 3;  // 1 gray, 3 RGB input (file YCbCr), 4 CMYK input
  bool writeJfif = true;
  int densityUnit = 1, xDensity = 72, yDensity = 72;
  bool progressive = false;
  int quality = 95;
  std::vector<std::pair<int, std::vector<uint8_t>>> markers;  // APPn/COM written after start
  std::vector<uint8_t> pixels;  // rows of components bytes per pixel, top first; empty = pattern
};

std::vector<uint8_t> MakeJpeg(const TJpegSpec& spec);

// An EXIF APP1 body ("Exif\0\0" + little-endian TIFF) with resolution and orientation.
std::vector<uint8_t> MakeExifBody(uint32_t xres, uint32_t yres, uint16_t unit,
                                  uint16_t orientation);

// Runs JPEGReadStream as an ordinary load; false when it aborted.
bool ReadJpeg(const std::vector<uint8_t>& bytes, TVkBitmap& bmp, TIOParams& params,
              std::string* error = nullptr, bool paramsOnly = false);
bool WriteJpeg(TVkBitmap& bmp, TIOParams& params, std::vector<uint8_t>& bytes);

// False (the test then skips) while the CMYK colour conversion is not built yet.
bool CmykConversionBuilt();

// The markers (type, data) of a JPEG file up to the first SOS, as a parser sees them.
std::vector<std::pair<int, std::vector<uint8_t>>> ListMarkers(const std::vector<uint8_t>& jpeg);

}  // namespace tessaly::testing
