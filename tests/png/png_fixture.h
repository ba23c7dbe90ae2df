// Test helpers: PNG files made byte for byte with libpng itself, and a way to run the codec
// entry points with a progress record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/vkprogress.h"
#include "platform/vkstreams.h"
#include "support/codec_test_support.h"

namespace tessaly::testing {

struct TPngSpec {
  int width = 2, height = 2;
  int colorType = 6, bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> pixels;   // packed PNG rows without filter bytes, top first
  std::vector<uint8_t> palette;  // r, g, b triples
  std::vector<uint8_t> trns;     // palette alphas (or a gray/RGB colour key, raw)
  uint32_t ppm = 0;              // pHYs pixels per metre, 0 for no pHYs
  std::vector<std::pair<std::string, std::string>> texts;                 // tEXt chunks
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;  // before IDAT
};

// A PNG file as libpng writes it.
std::vector<uint8_t> MakePng(const TPngSpec& spec);

// The chunk types of a PNG file in order.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png);
// The data of the first chunk of that type (empty when absent).
std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& png, const std::string& type);

// Writes width and height into the IHDR of a file from MakePng and fixes the chunk's CRC, so
// that libpng accepts the header as it is.
void SetIhdrSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height);

// Runs PNGReadStream over bytes.
bool ReadPng(const std::vector<uint8_t>& bytes, TVkBitmap& bmp, TIOParams& params,
             std::string* error = nullptr);
// Runs PNGWriteStream into bytes; false when it aborted.
bool WritePng(TVkBitmap& bmp, TIOParams& params, std::vector<uint8_t>& bytes);

}  // namespace tessaly::testing
