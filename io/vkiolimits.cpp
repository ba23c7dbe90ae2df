/*
 * Refuses image sizes and byte counts before memory is reserved for them. The two Check functions
 * report through the progress record and return false, while RequireImageAllocation throws; both
 * image guards compare against one process-wide pixel limit, which is atomic and read afresh at
 * each call. Nothing is allocated here, so a caller has to test the answer first.
 */
#include "io/vkiolimits.h"

#include <atomic>
#include <climits>
#include <string>

#include "bitmap/vkglobals.h"

namespace tessaly {

namespace {
std::atomic<int64_t> gMaxImagePixels{kDefaultMaxImagePixels};
}

int64_t MaxImagePixels() {
  return gMaxImagePixels.load();
}
void SetMaxImagePixels(int64_t pixels) {
  gMaxImagePixels.store(pixels);
}

// The tests run from sign to pixel limit to data size, and the first that fails names the cause.
// With the default limit of 2^28, 16384 x 16384 is exactly 268435456 pixels and passes; one more
// row does not.
bool CheckImageAllocation(const TProgressRec& Progress, const char* FormatName, int64_t Width,
                          int64_t Height, int64_t AvailableBytes, double MaxPixelsPerByte) {
  const std::string size = std::to_string(Width) + " x " + std::to_string(Height) + " pixels";
  if (Width <= 0 || Height <= 0) {
    Progress.Fail(iecInvalid, std::string(FormatName) + " header claims an image of " + size);
    return false;
  }
  // Both factors are below 2^31 for every header field we read, so the product fits.
  const long double pixels = static_cast<long double>(Width) * Height;
  if (pixels > static_cast<long double>(MaxImagePixels())) {
    Progress.Fail(iecTooLarge, std::string(FormatName) + " header claims " + size +
                                   ", above the limit of " + std::to_string(MaxImagePixels()) +
                                   " pixels");
    return false;
  }
  // At 24 bits a pixel the ratio is 8/24, so 300 bytes cover 100 pixels: 10 x 10 passes and 10 x
  // 11 fails. A negative byte count is taken as 0.
  if (MaxPixelsPerByte > 0 &&
      static_cast<long double>(AvailableBytes < 0 ? 0 : AvailableBytes) * MaxPixelsPerByte *
              (1 + 1e-9L) <
          pixels) {  // the tolerance keeps exact ratios such as 8/24 from failing by rounding
    Progress.Fail(iecTooLarge, std::string(FormatName) + " header claims " + size +
                                   " but the data holds only " + std::to_string(AvailableBytes) +
                                   " bytes");
    return false;
  }
  return true;
}

void RequireImageAllocation(const std::string& What, int64_t Width, int64_t Height) {
  const std::string size = std::to_string(Width) + " x " + std::to_string(Height) + " pixels";
  if (Width <= 0 || Height <= 0) throw EVkTooLarge(What + " of " + size + " is not a picture size");
  // Sides beyond 2^31 are refused before the product, which then fits in 64 bits.
  if (Width > INT32_MAX || Height > INT32_MAX || Width * Height > MaxImagePixels())
    throw EVkTooLarge(What + " of " + size + " is above the limit of " +
                      std::to_string(MaxImagePixels()) + " pixels");
}

bool CheckClaimedBytes(const TProgressRec& Progress, const char* FormatName, const char* What,
                       int64_t Claimed, int64_t AvailableBytes) {
  // With nothing left, a claim of 0 still passes; a negative AvailableBytes refuses every claim,
  // and the message then shows 0.
  if (Claimed >= 0 && Claimed <= AvailableBytes) return true;
  Progress.Fail(iecTruncated, std::string(FormatName) + " " + What + " claims " +
                                  std::to_string(Claimed) + " bytes but only " +
                                  std::to_string(AvailableBytes < 0 ? 0 : AvailableBytes) +
                                  " remain");
  return false;
}

}  // namespace tessaly
