// On-disk facts of PNG and the helpers shared by the PNG reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/ioparams.h"
#include "platform/vkstreams.h"

namespace tessaly {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int64_t kPngChunkHeaderSize = 8;  // big-endian length, 4-character type
constexpr int64_t kPngChunkCrcSize = 4;
// The IEND chunk that closes every PNG: zero length, type and CRC.
constexpr uint8_t kPngIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr uint32_t kPngMaxChunkLength = 0x7FFFFFFF;     // the PNG limit for one chunk's data
constexpr uint32_t kPngMaxPixelsPerMeter = 0x7FFFFFFF;  // the PNG limit for pHYs values
// Most text and profile data the pre-scan inflates from the compressed chunks of one file, all
// chunks together: a few kilobytes of zlib data can claim gigabytes.
constexpr int64_t kPngMaxInflatedTotal = int64_t(32) << 20;

// Text chunk keywords with a meaning of their own.
constexpr const char* kPngKeyRawExif = "Raw profile type exif";
constexpr const char* kPngKeyXmp = "XML:com.adobe.xmp";
constexpr const char* kPngKeyRawXmp = "Raw profile type xmp";

// PNG colour types (IHDR).
constexpr int kPngColorGray = 0;
constexpr int kPngColorRGB = 2;
constexpr int kPngColorPalette = 3;
constexpr int kPngColorGrayAlpha = 4;
constexpr int kPngColorRGBA = 6;

// The libpng filter mask of a TIOPNGFilter value.
int PNGFilterMask(TIOPNGFilter filter);

// A chunk other than IDAT whose length runs past the end of the stream: libpng would allocate
// that length before finding the data missing, so the reader refuses the file first.
struct TPngCutChunk {
  bool found = false;
  char type[5] = {};
  int64_t claimed = 0;    // the chunk's length field
  int64_t remaining = 0;  // bytes after its header, CRC included
};

struct TPngPreScanResult {
  TPngCutChunk cut;
  // The compressed chunks claim more than kPngMaxInflatedTotal: the reader has libpng pass
  // over zTXt and iTXt, which it would otherwise inflate up to its own limit each.
  bool inflateLimitReached = false;
};

// Walks the chunks of the PNG that starts at the stream's position (which is restored) and
// fills from them: the EXIF fields (eXIf, "Raw profile type exif"), XMP_Info, the input colour
// profile (iCCP) and PNG_Chunks ("keyword=text" for every other text chunk). A damaged chunk
// is skipped; the walk ends at IEND, at the end of the stream or at a chunk that cannot fit,
// which it reports when that chunk is not IDAT (a cut IDAT is only a truncated image).
// HeaderOnly ends the walk at the first IDAT: what a header-only read reports all comes before
// the image data, and the chunks after it are left unread.
TPngPreScanResult PNGPreScan(TStream& Stream, TIOParams& Params, bool HeaderOnly = false);

// Decodes the body of an ImageMagick-style raw profile text ("\nname\n   length\nhex...").
// Empty when the text does not have that form.
std::vector<uint8_t> DecodeRawProfile(const std::string& text);

}  // namespace tessaly
