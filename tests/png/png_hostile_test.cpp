// Hostile PNG files: chunk lengths that run past the data and compressed text that claims far
// more than the file holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>

#include "io/codecs/png/png_private.h"
#include "io/codecs/png/pngfilt.h"
#include "png/png_fixture.h"

namespace tessaly::testing {
namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A complete chunk with its CRC.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian32(out, uint32_t(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(data.size() + 4))));
}

std::vector<uint8_t> OnePixelGray() {
  TPngSpec s;
  s.width = 1, s.height = 1, s.colorType = 0, s.bitDepth = 8;
  s.pixels = {0x80};
  return MakePng(s);
}

// The signature and IHDR of a PNG, and the rest (IDAT, IEND).
constexpr size_t kSignatureAndIhdr = 8 + 25;

std::vector<uint8_t> Deflated(size_t bytes) {
  const std::vector<uint8_t> plain(bytes, 'A');
  uLongf size = compressBound(uLong(plain.size()));
  std::vector<uint8_t> z(size);
  EXPECT_EQ(compress2(z.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
  z.resize(size);
  return z;
}

TEST(PngHostile, TextChunkClaimingTwoGigabytesFailsBeforeLibpngAllocatesIt) {
  // The fuzzer's find: libpng allocated the claimed 2 GB for a tEXt chunk of a 200-byte file.
  const auto good = OnePixelGray();
  std::vector<uint8_t> bytes(good.begin(), good.begin() + kSignatureAndIhdr);
  PutBigEndian32(bytes, 0x7B000011);
  for (char c : std::string("tEXtComment\0only a few bytes follow", 35))
    bytes.push_back(uint8_t(c));
  TVkBitmap bmp;
  TIOParams p;
  std::string error;
  EXPECT_FALSE(ReadPng(bytes, bmp, p, &error));
  EXPECT_EQ(error, "PNG chunk tEXt claims 2063597585 bytes but only 31 remain");
  EXPECT_EQ(bmp.Width(), 0);
}

TEST(PngHostile, CutImageDataIsATruncatedImageNotARefusedChunk) {
  // A cut IDAT still gives the header (params only) and fails the full read through libpng.
  const auto good = OnePixelGray();
  std::vector<uint8_t> bytes(good.begin(), good.end() - 12 - 6);  // IEND and part of IDAT
  TBufferStream s(bytes.data(), int64_t(bytes.size()));
  TVkBitmap bmp;
  TIOParams p;
  TTestProgress progress;
  PNGReadStream(s, bmp, p, true, progress.rec);
  EXPECT_FALSE(progress.aborting) << progress.error;
  EXPECT_EQ(p.Width, 1);
  std::string error;
  EXPECT_FALSE(ReadPng(bytes, bmp, p, &error));
  EXPECT_EQ(error.find("claims"), std::string::npos) << error;
}

size_t TextBytes(const TIOParams& p) {
  size_t n = 0;
  for (const auto& v : p.PNG_TextValues) n += v.size();
  for (const auto& v : p.PNG_Chunks) n += v.size();
  return n;
}

TEST(PngHostile, CompressedTextBombsAreCappedAndTheImageStillLoads) {
  // Many zTXt chunks of 8 KB that inflate to 7.9 MB each (500 MB from a 0.5 MB file, below
  // libpng's own per-chunk limit), and one chunk inflating to 40 MB.
  const auto many = Deflated(7'900'000);
  const auto huge = Deflated(40'000'000);
  struct Case {
    const char* name;
    int chunks;
    const std::vector<uint8_t>& z;
  } cases[] = {{"64 chunks of 7.9 MB", 64, many}, {"one chunk of 40 MB", 1, huge}};
  const auto good = OnePixelGray();
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + kSignatureAndIhdr);
    for (int i = 0; i < c.chunks; ++i) {
      std::vector<uint8_t> data = {'k', uint8_t('0' + i % 10), 0, 0};
      data.insert(data.end(), c.z.begin(), c.z.end());
      PutChunk(bytes, "zTXt", data);
    }
    bytes.insert(bytes.end(), good.begin() + kSignatureAndIhdr, good.end());
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_TRUE(ReadPng(bytes, bmp, p, &error)) << c.name << ": " << error;
    EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0x80, 0x80, 0x80})) << c.name;
    EXPECT_LE(TextBytes(p), size_t(kPngMaxInflatedTotal) + 1024) << c.name;
  }
}

TEST(PngHostile, HugeHeaderSizesFailBeforeAllocating) {
  // 65535 x 65535 and 1000000 x 1 (libpng's widest) in a file of a few dozen bytes.
  for (uint32_t dims : {0xFFFFu, 1000000u}) {
    auto bytes = OnePixelGray();
    SetIhdrSize(bytes, dims, dims == 0xFFFFu ? dims : 1);
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_FALSE(ReadPng(bytes, bmp, p, &error));
    EXPECT_NE(error.find("PNG header claims " + std::to_string(dims)), std::string::npos) << error;
    EXPECT_EQ(bmp.Width(), 0);
  }
}

}  // namespace
}  // namespace tessaly::testing
