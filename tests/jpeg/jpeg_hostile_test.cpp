// Hostile JPEG files: frame headers that claim far more pixels than the file's bytes can hold.
// libjpeg fills whatever a short scan leaves out, so such files would decode "successfully"
// into gigabytes.
#include <gtest/gtest.h>

#include "io/codecs/jpeg/jpegfilt.h"
#include "jpeg/jpeg_fixture.h"

namespace tessaly::testing {
namespace {

// The file with its frame header (SOF0 or SOF2) claiming width x height.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(JpegHostile, HugeClaimedSizesInTinyFilesFailBeforeAllocating) {
  struct Case {
    bool progressive;
    int size;
    const char* reason;  // the part of the error after the numbers
  } cases[] = {
      {false, 16000, "but the data holds only"},
      {true, 16000, "but the data holds only"},  // was read into 1.5 GB from 518 bytes
      {false, 65500, "above the limit"},         // libjpeg's own limit; 65535 it refuses itself
      {true, 65500, "above the limit"},
  };
  for (const Case& c : cases) {
    TJpegSpec s;
    s.components = 1;
    s.progressive = c.progressive;
    const auto bytes = WithClaimedSize(MakeJpeg(s), c.size, c.size);
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    const std::string claim =
        "JPEG header claims " + std::to_string(c.size) + " x " + std::to_string(c.size) + " pixels";
    EXPECT_FALSE(ReadJpeg(bytes, bmp, p, &error)) << claim;
    EXPECT_EQ(error.find(claim), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(bmp.Width(), 0) << claim;
  }
}

TEST(JpegHostile, UniformProgressiveImagesStillLoad) {
  // The most compressible real files (one colour) stay well inside the data-size bound.
  for (int components : {1, 3}) {
    TJpegSpec s;
    s.width = s.height = 1024;
    s.components = components;
    s.progressive = true;
    s.pixels.assign(size_t(s.width) * size_t(s.height) * size_t(components), 128);
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p, &error)) << components << ": " << error;
    EXPECT_EQ(bmp.Width(), 1024);
  }
}

// The file with its last scan (SOS header and data, up to EOI) repeated `copies` more times.
std::vector<uint8_t> WithLastScanRepeated(const std::vector<uint8_t>& jpeg, int copies) {
  size_t sos = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
  const size_t eoi = jpeg.size() - 2;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + long(eoi));
  for (int c = 0; c < copies; ++c)
    out.insert(out.end(), jpeg.begin() + long(sos), jpeg.begin() + long(eoi));
  out.insert(out.end(), jpeg.begin() + long(eoi), jpeg.end());
  return out;
}

TEST(JpegHostile, RepeatedScansBeyondFiveHundredAbortInsteadOfRunningForMinutes) {
  // Every scan is a pass over all coefficients: 3000 copies of a 12-byte scan kept a 1024 x 1024
  // decode busy for seconds, and larger images for minutes.
  TJpegSpec s;
  s.width = s.height = 64;
  s.components = 1;
  s.progressive = true;
  const auto good = MakeJpeg(s);
  int scans = 0;
  for (size_t i = 2; i + 1 < good.size(); ++i) scans += good[i] == 0xFF && good[i + 1] == 0xDA;
  struct Case {
    int total;
    bool loads;
  } cases[] = {{500, true}, {501, false}, {3000, false}};
  for (const Case& c : cases) {
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_EQ(ReadJpeg(WithLastScanRepeated(good, c.total - scans), bmp, p, &error), c.loads)
        << c.total << " scans: " << error;
    if (!c.loads) {
      EXPECT_EQ(error, "JPEG: the file has more than 500 scans");
    }
  }
}

}  // namespace
}  // namespace tessaly::testing
