// Helpers of the GIF tests: reading a GIF from bytes, pixels as RGBA for comparison, writing
// through the codec, and what the peer tools make of a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/gif/giffilter.h"
#include "io/ioparams.h"
#include "support/codec_test_support.h"
#include "support/corpus.h"

namespace tessaly::testing {

// 8-bit RGBA pixels, top row first.
struct TRgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};
// The bitmap (any format) with its alpha channel (255 without one).
TRgba ToRgba(TVkBitmap& bitmap);
// Equal size, equal alpha everywhere, equal colour where alpha is not 0. Explains the first
// difference in *why.
bool SameVisible(const TRgba& a, const TRgba& b, std::string* why);
// SameVisible, except that where a is transparent b may show a's colour opaque (peers that paint
// the screen's background colour where no frame is, which this reader keeps transparent).
bool SameOrOpaqueBackground(const TRgba& a, const TRgba& b, std::string* why);

// GIFReadStream over bytes; False when it failed (the reason in *error).
bool ReadGif(const std::vector<uint8_t>& bytes, TVkBitmap& bitmap, TIOParams& params,
             std::string* error = nullptr, int* count = nullptr);
// GIFWriteStream into memory; False when it failed.
bool WriteGif(TVkBitmap& bitmap, TIOParams& params, std::vector<uint8_t>& bytes);
// A frame edit (insert, replace with a bitmap; delete without) over bytes.
bool InsertGif(const std::vector<uint8_t>& in, TVkBitmap& bitmap, TIOParams& params, int index,
               std::vector<uint8_t>& out, std::string* error = nullptr);
bool ReplaceGif(const std::vector<uint8_t>& in, TVkBitmap& bitmap, TIOParams& params, int index,
                std::vector<uint8_t>& out, std::string* error = nullptr);
bool DeleteGif(const std::vector<uint8_t>& in, int index, std::vector<uint8_t>& out,
               std::string* error = nullptr);

// A PNG decoded by ImageMagick (references: the PNG reader drops tRNS of 1-bit palettes).
TRgba MagickPng(const std::string& file);
// A file through the I/O component; empty when it cannot be read.
TRgba LoadRgba(const std::string& file, int frame = 0, bool native = false);

// ImageMagick's coalesced frames of a file (convert -coalesce), empty when it failed.
std::vector<TRgba> MagickFrames(const std::string& file);
// giflib's gif2rgb screen (RGB; alpha 255), empty when it failed.
TRgba Gif2Rgb(const std::string& file);
// giflib's giftext report.
std::string GifText(const std::string& file);

// A w x h test picture: a colour per pixel from (x, y), at most `colors` distinct colours.
TVkBitmap Pattern(int w, int h, int colors);

}  // namespace tessaly::testing
