// Crafted files of the kinds that broke TIFF readers before: each must end as stated (decoded
// or failed with a message), never with a crash, a hang or a runaway allocation.
#include <gtest/gtest.h>

#include <functional>

#include "io/codecs/tiff/tiff_coders.h"
#include "io/codecs/tiff/tiff_facts.h"
#include "io/vkiolimits.h"
#include "tiff/tiff_fixture.h"

namespace tessaly::tifftest {
namespace {

// An 8 x 4 gray page of one strip, with the given tags replaced or added.
Bytes GrayPage(std::vector<TEntry> extra, Bytes strip = Bytes(32, 0x80)) {
  // The defaults agree with each other: 8 x 4 pixels of one byte fill the 32-byte strip. The empty
  // strip offsets entry is filled in by BuildTiff, and the byte count follows the strip passed in,
  // unless extra overrides it.
  std::vector<TEntry> e = {{kTagImageWidth, 3, {8}},
                           {kTagImageLength, 3, {4}},
                           {kTagBitsPerSample, 3, {8}},
                           {kTagCompression, 3, {1}},
                           {kTagPhotometric, 3, {1}},
                           {kTagSamplesPerPixel, 3, {1}},
                           {kTagRowsPerStrip, 3, {4}},
                           {kTagStripOffsets, 4, {}},
                           {kTagStripByteCounts, 4, {static_cast<uint32_t>(strip.size())}}};
  for (const TEntry& x : extra) {
    bool replaced = false;
    // A match replaces the whole entry, type included, so a case can widen a SHORT to a LONG.
    for (TEntry& y : e)
      if (y.Tag == x.Tag) y = x, replaced = true;
    if (!replaced) e.push_back(x);
  }
  return BuildTiff(e, {strip});
}

// Overwrites four bytes in little-endian order, which fits the files GrayPage builds. The caller
// must keep at + 3 inside the buffer.
void Patch32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One crafted file and its expected end. Make runs inside the test, not when the table is set up,
// and Message is compared only when Decodes is false.
struct TCase {
  const char* Name;
  std::function<Bytes()> Make;
  bool Decodes;
  const char* Message;  // part of the failure text
};

const TCase kCases[] = {
    {"ifd_chain_loops",
     [] {
       Bytes b = GrayPage({});
       // The directory's next offset points back at itself.
       const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
       const uint16_t n = static_cast<uint16_t>(b[ifd] | b[ifd + 1] << 8);
       // The next offset follows the 2-byte count and n entries of 12 bytes. With the nine default
       // entries and the directory at 40 (8 header bytes plus the strip), that is 40 + 2 + 108 =
       // 150.
       Patch32(b, ifd + 2 + n * 12, ifd);
       return b;
     },
     true, ""},
    {"entry_count_beyond_file",
     [] {
       Bytes b = GrayPage({});
       const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
       // 65535 entries of 12 bytes would need 786420 bytes, far more than the file has.
       b[ifd] = 0xFF;
       b[ifd + 1] = 0xFF;
       return b;
     },
     false, "no readable directory"},
    {"first_offset_beyond_file",
     [] {
       Bytes b = GrayPage({});
       // Bytes 4 to 7 of the header hold the offset of the first directory.
       Patch32(b, 4, 0x7FFFFFF0);
       return b;
     },
     false, "not a TIFF header"},
    {"value_offset_beyond_file",
     [] {
       return GrayPage({{kTagStripOffsets, 4, {0x7FFFFFF0}}});
     },
     true, ""},
    {"bigtiff_count_near_2_64",
     [] {
       // The BigTIFF header says 8-byte offsets and puts the directory at 16, right behind itself.
       // The count there is so large that multiplying it by an entry size wraps around in 64 bits.
       Bytes b = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
       for (int i = 0; i < 8; ++i) b.push_back(0xFF);  // 2^64 - 1 entries
       b.resize(64, 0);
       return b;
     },
     false, "no readable directory"},
    {"rows_per_strip_zero",
     [] {
       // Zero cannot serve as a divisor when strips are counted, yet the page is expected to
       // decode.
       return GrayPage({{kTagRowsPerStrip, 3, {0}}});
     },
     true, ""},
    {"tile_width_zero",
     [] {
       return GrayPage({{kTagTileWidth, 3, {0}}, {kTagTileLength, 3, {16}}});
     },
     false, "tiles of 0 x 16"},
    {"tile_length_zero",
     [] {
       return GrayPage({{kTagTileWidth, 3, {16}}, {kTagTileLength, 3, {0}}});
     },
     false, "tiles of 16 x 0"},
    {"strip_byte_count_beyond_file",
     [] {
       // The strip really holds 32 bytes, enough for the whole image, so an exaggerated count must
       // not prevent decoding.
       return GrayPage({{kTagStripByteCounts, 4, {0x7FFFFFF0}}});
     },
     true, ""},
    {"ccitt_runs_beyond_row",
     [] {
       // Group 4, 8 pixels wide: horizontal mode with a white run of 1728 pixels (make-up 1728,
       // terminating 0) and a black run of 0; the data ends after the first row.
       Bytes fax = {0x29, 0xB3, 0x50, 0xDC};
       // At one bit per pixel a row is a single byte, while the run of 1728 pixels would cover 216
       // such rows. Runs have to be clipped to the row width before pixels are set.
       return GrayPage({{kTagBitsPerSample, 3, {1}},
                        {kTagCompression, 3, {kCompCCITTFax4}},
                        {kTagPhotometric, 3, {0}},
                        {kTagStripByteCounts, 4, {4}}},
                       fax);
     },
     true, ""},
    {"lzw_code_beyond_table",
     [] {
       // Clear (256), then code 300 with the table at 258 entries.
       Bytes lzw = {0x80, 0x4B, 0x00, 0x00};
       // Codes start at nine bits, high bit first: 100000000 is 256 and 100101100 is 300. No
       // string exists for 300 yet, so the decoder must report it instead of looking it up.
       return GrayPage({{kTagCompression, 3, {kCompLZW}}, {kTagStripByteCounts, 4, {4}}}, lzw);
     },
     false, "corrupt"},
    {"deflate_bomb",
     [] {
       // A small zlib stream that would inflate far beyond the 32-byte strip.
       Bytes big(1 << 20, 0);
       std::vector<uint8_t> z;
       // One MiB of zeros is 32768 times what the strip needs. The case expects success, so
       // surplus output must not turn into an error.
       DeflateChunk(big.data(), big.size(), 9, z);
       return GrayPage({{kTagCompression, 3, {kCompDeflate}},
                        {kTagStripByteCounts, 4, {static_cast<uint32_t>(z.size())}}},
                       z);
     },
     true, ""},
    {"deflate_claims_huge_image",
     [] {
       Bytes z;
       Bytes zeros(64, 0);
       DeflateChunk(zeros.data(), zeros.size(), 9, z);
       // The sides are LONG because 100000 does not fit a SHORT. Their product is 10^10 pixels,
       // beyond 32 bits, and must be refused although the compressed strip is tiny.
       return GrayPage({{kTagImageWidth, 4, {100000}},
                        {kTagImageLength, 4, {100000}},
                        {kTagRowsPerStrip, 4, {100000}},
                        {kTagCompression, 3, {kCompDeflate}},
                        {kTagStripByteCounts, 4, {static_cast<uint32_t>(z.size())}}},
                       z);
     },
     false, "above the limit"},
    {"jpeg_claims_huge_image",
     [] {
       Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
       // 60000 x 60000 is 3.6 x 10^9 pixels, more than a signed 32-bit integer holds. The strip
       // has only the start and end markers, so the expected message depends on the size being
       // checked before the JPEG data is judged.
       return GrayPage({{kTagImageWidth, 4, {60000}},
                        {kTagImageLength, 4, {60000}},
                        {kTagRowsPerStrip, 4, {60000}},
                        {kTagCompression, 3, {kCompJPEG}},
                        {kTagStripByteCounts, 4, {4}}},
                       jpeg);
     },
     false, "above the limit"},
    {"bits_per_sample_zero",
     [] {
       return GrayPage({{kTagBitsPerSample, 3, {0}}});
     },
     false, "0 bits"},
    {"bits_per_sample_255",
     [] {
       return GrayPage({{kTagBitsPerSample, 3, {255}}});
     },
     false, "255 bits"},
    {"palette_shorter_than_2_bits",
     [] {
       // The 30 values make 10 colours of three channels, where 8-bit indices call for 256. Every
       // pixel of the default strip is index 128, so each lookup falls beyond the map.
       return GrayPage({{kTagPhotometric, 3, {kPhotoPalette}},
                        {kTagColorMap, 3, std::vector<uint32_t>(30, 0xFFFF)}});
     },
     true, ""},
    {"ycbcr_subsampling_not_dividing_size",
     [] {
       // 8 x 4 pixels with 4 x 4 subsampling... declared 7 x 3: blocks overhang on both sides.
       Bytes units(2 * 18, 0x80);
       // A 4 x 4 unit holds 16 luma and 2 chroma bytes. A width of 7 needs two units and a height
       // of 3 needs one row of them, hence 2 x 18 = 36 bytes.
       return GrayPage({{kTagImageWidth, 3, {7}},
                        {kTagImageLength, 3, {3}},
                        {kTagRowsPerStrip, 3, {3}},
                        {kTagSamplesPerPixel, 3, {3}},
                        {kTagBitsPerSample, 3, {8, 8, 8}},
                        {kTagPhotometric, 3, {kPhotoYCbCr}},
                        {kTagYCbCrSubSampling, 3, {4, 4}},
                        {kTagStripByteCounts, 4, {36}}},
                       units);
     },
     true, ""},
};

class TiffHostile : public ::testing::TestWithParam<TCase> {};

TEST_P(TiffHostile, EndsAsStated) {
  const TCase& c = GetParam();
  const Bytes file = c.Make();
  TVkBitmap bmp;
  TIOParams p;
  std::string error;
  const bool ok = ReadTiff(file, bmp, p, &error);
  EXPECT_EQ(ok, c.Decodes) << error;
  if (!c.Decodes) {
    // A substring is enough, so the wording around it may change without touching the table.
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
  if (ok) {
    EXPECT_GT(bmp.Width(), 0);
    EXPECT_GT(bmp.Height(), 0);
  }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Crashers, TiffHostile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffHostile, LoopingChainCountsEachDirectoryOnce) {
  Bytes b = GrayPage({});
  const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
  const uint16_t n = static_cast<uint16_t>(b[ifd] | b[ifd + 1] << 8);
  Patch32(b, ifd + 2 + n * 12, ifd);
  TVkBitmap bmp;
  TIOParams p;
  int count = 0;
  ASSERT_TRUE(ReadTiff(b, bmp, p, nullptr, &count));
  // The directory pointing at itself must end the chain after its first visit: one page, both in
  // the returned count and in the parameters.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(p.ImageCount(), 1);
}

TEST(TiffHostile, TruncatedFilesKeepWhatIsThere) {
  // Every prefix of a valid file either decodes or fails with a message.
  TVkBitmap src(23, 9, vk24RGB);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) src.SetPixels(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 20), 7});
  for (TIOTIFFCompression c : {ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_JPEG}) {
    TIOParams p;
    p.TIFF_Compression = c;
    Bytes file;
    ASSERT_TRUE(WriteTiff(src, p, file));
    // Lengths 0, 7, 14 and so on are tried, beginning with an empty file. As the step is odd, cuts
    // fall on odd and even offsets alike.
    for (size_t cut = 0; cut < file.size(); cut += 7) {
      Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
      TVkBitmap bmp;
      TIOParams q;
      std::string error;
      if (!ReadTiff(part, bmp, q, &error)) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

}  // namespace
}  // namespace tessaly::tifftest

namespace tessaly::tifftest {
namespace {

// Inputs the fuzzer found, kept with the result they must give.
TEST(TiffHostile, FuzzFindingsStayFixed) {
  const std::string dir = std::string(TESSALY_SOURCE_DIR) + "/tests/data/tiff/crashers/";
  // In the tile case 74 tiles are needed across and one down, about 216 million pixels for an
  // image of 750440, or some 288 times its size.
  const struct {
    const char* File;
    bool Decodes;
    const char* Message;
  } cases[] = {
      {"position_beyond_int.tif", true, ""},  // XPosition far outside the int range
      {"samples_of_37_bits.tif", false, "not supported"},
      {"lzw_strip_shorter_than_a_word.tif", true, ""},  // LZW data of fewer than 4 bytes
      // 256 x 11395 tiles for a 18761 x 40 image: decoding them all would take seconds.
      {"tiles_overhanging_a_short_image.tif", false, "out of proportion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_EQ(ReadTiff(testing::ReadFile(dir + c.File), bmp, p, &error), c.Decodes) << error;
    if (!c.Decodes) {
      EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace tessaly::tifftest
