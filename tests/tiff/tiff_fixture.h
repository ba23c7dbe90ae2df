// Helpers of the TIFF tests: reading and writing through the codec's entry points, images as
// RGBA bytes, the corpus folder and small hand-built TIFF files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "support/codec_test_support.h"

namespace tessaly::tifftest {

using Bytes = std::vector<uint8_t>;

// The public suites: $TESSALY_CORPUS, else ../shared/corpus beside the repository.
std::string CorpusDir();

// Reads page Params.ImageIndex of a TIFF held in bytes; the mask becomes the alpha channel.
// False when the reader aborted (its message in *error). count receives the page count.
bool ReadTiff(const Bytes& bytes, TVkBitmap& bmp, TIOParams& p, std::string* error = nullptr,
              int* count = nullptr);
// Writes bmp with the TIFF writer; False when it aborted.
bool WriteTiff(TVkBitmap& bmp, TIOParams& p, Bytes& out, std::string* error = nullptr);

// Width x height x 4 bytes, red, green, blue, alpha (255 without an alpha channel).
std::vector<uint8_t> ToRGBA(TVkBitmap& bmp);
// A PNG decoded the same way (through the PNG codec); empty when it cannot be read.
std::vector<uint8_t> PngRGBA(const std::string& path, int* w, int* h);

// Largest channel difference between two RGBA images of the same size, ignoring the colour of
// pixels that are fully transparent in both; -1 when the sizes differ.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// A little- or big-endian classic TIFF of one page: entries (tag, type, values) and the image
// data placed after the header; offsets of tag 273 (or 324) point to the data blocks.
struct TEntry {
  uint16_t Tag;
  uint16_t Type;
  std::vector<uint32_t> Values;
};
Bytes BuildTiff(const std::vector<TEntry>& entries, const std::vector<Bytes>& chunks,
                bool bigEndian = false, uint16_t offsetsTag = 273);

}  // namespace tessaly::tifftest
