// The one guard every reader calls before allocating pixels for a size taken from a file.
#pragma once

#include <cstdint>
#include <string>

#include "bitmap/vkglobals.h"
#include "io/vkprogress.h"

namespace tessaly {

// Largest image (width x height) a reader may allocate; process-wide, settable.
constexpr int64_t kDefaultMaxImagePixels = int64_t(1) << 28;
int64_t MaxImagePixels();
void SetMaxImagePixels(int64_t pixels);

// Pixels one byte of data can describe at most, for MaxPixelsPerByte below.
constexpr double PixelsPerByteUncompressed(int bitsPerPixel) {
  return bitsPerPixel > 0 ? 8.0 / bitsPerPixel : 8.0;
}
constexpr double kDeflateMaxExpansion = 1032.0;  // zlib's worst-case inflate ratio

// Before allocating Width x Height pixels claimed by a header: answers True when the size is
// positive, within MaxImagePixels, and AvailableBytes (the data left in the stream) times
// MaxPixelsPerByte reaches Width x Height. Otherwise fails Progress (Aborting set, iecTooLarge, or
// iecInvalid for a size that is not positive) with a reason naming the numbers, e.g. "BMP header
// claims 100000 x 100000 pixels but the data holds only 54 bytes", and answers False.
// MaxPixelsPerByte <= 0 skips the data-size test (formats whose coding can describe any size in a
// few bytes).
bool CheckImageAllocation(const TProgressRec& Progress, const char* FormatName, int64_t Width,
                          int64_t Height, int64_t AvailableBytes, double MaxPixelsPerByte);

// The guard's refusal as an exception: an EVkException whose cause is iecTooLarge.
class EVkTooLarge : public EVkException {
 public:
  using EVkException::EVkException;
};

// The same guard for pictures the engine makes from sizes it was given rather than decoded
// (layer records and their rasters, merge extents, sizes on the command line): raises
// EVkTooLarge "<What> of W x H pixels is above the limit of N pixels" (or "is not a picture
// size" for a side below 1) before anything is allocated.
void RequireImageAllocation(const std::string& What, int64_t Width, int64_t Height);

// Before allocating a buffer of Claimed bytes whose size comes from the file (colour tables,
// chunks, gathered sub-blocks): True when Claimed is 0 to AvailableBytes, else fails Progress
// (iecTruncated) naming What and the numbers.
bool CheckClaimedBytes(const TProgressRec& Progress, const char* FormatName, const char* What,
                       int64_t Claimed, int64_t AvailableBytes);

}  // namespace tessaly
