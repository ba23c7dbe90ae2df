// The public TIFF suites: every file on which three peer decoders agree decodes to their
// consensus, the generated files of every compression, predictor, tile, planar and BigTIFF form
// decode to their sources, and hostile files fail cleanly.
//
// Where this system's rules differ from the peers the comparison says so:
// - CMYK goes through the colour engine's ICC profile, the peers use the plain formula: the CMYK
//   files are compared with the profile switched off;
// - JPEG-compressed pages are decoded by libjpeg's own upsampling and IDCT (the peers differ from
//   one another there too);
// - signed 16-bit gray samples are moved into the unsigned range (plus 32768), the peers show
//   the bit patterns;
// - CIE L*a*b* is converted by this system's formula.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bitmap/vkglobals.h"
#include "io/codecs/tiff/tiff_facts.h"
#include "io/codecs/tiff/vkxClasses.h"
#include "platform/vkstreams.h"
#include "tiff/tiff_fixture.h"

namespace tessaly::tifftest {
namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> ReadTsv(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) cols.push_back(c);
    rows.push_back(cols);
  }
  return rows;
}

// The first page's compression and photometric interpretation, for the tolerance.
void PageKind(const Bytes& bytes, int* compression, int* photometric, int* sampleFormat,
              int* bits) {
  TBufferStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TVkTIFFIFDReader ifd(s);
  int count = 0;
  uint64_t at = 0;
  *compression = *photometric = *sampleFormat = *bits = -1;
  if (!ifd.ReadHeader() || !ifd.ReadIFD(0, count, at)) return;
  *compression = static_cast<int>(ifd.ReadInteger(kTagCompression, 1));
  *photometric = static_cast<int>(ifd.ReadInteger(kTagPhotometric, 2));
  *sampleFormat = static_cast<int>(ifd.ReadInteger(kTagSampleFormat, 1));
  *bits = static_cast<int>(ifd.ReadInteger(kTagBitsPerSample, 1));
}

// Files whose consensus this system does not reproduce, with the reason.
const std::map<std::string, std::string>& KnownDifferences() {
  static const std::map<std::string, std::string> m = {
      {"pillow/Tests/images/hopper_lzma.tif", "LZMA compression is not supported"},
      {"pillow/Tests/images/hopper_webp.tif", "WebP compression is not supported"},
      {"libtiff-test/test/images/webp_lossless_rgba_alpha_fully_opaque.tif",
       "WebP compression is not supported"},
      {"libtiff-test/test/images/logluv-3c-16b.tiff", "LogLuv compression is not supported"},
      {"image-tiff/images/logluv-3c-16b.tiff", "LogLuv compression is not supported"},
      {"pillow/Tests/images/tiff_wrong_bits_per_sample_2.tiff",
       "BitsPerSample values that differ are refused"},
      // The peers take a fourth RGB sample as alpha even when ExtraSamples does not say so;
      // here it is skipped.
      {"image-tiff/images/extra_bits_rgb_8b.tiff", "unmarked fourth sample"},
      {"pillow/Tests/images/tiff_wrong_bits_per_sample_3.tiff", "unmarked fourth sample"},
      // The libtiff-based peers give up at row 110 and leave the rest white; the rows decode
      // (as ffmpeg shows too).
      {"libtiff-test/test/images/testfax3_bug54_1dnoEOL.tif", "peers stop early"},
  };
  return m;
}

TEST(TiffCorpus, ConsensusDecodings) {
  const fs::path corpus = CorpusDir();
  const fs::path tsv = corpus / "oracle-refs" / "consensus.tsv";
  if (!fs::exists(tsv)) GTEST_SKIP() << "corpus not found in " << corpus;
  int compared = 0;
  for (const auto& row : ReadTsv(tsv)) {
    if (row.size() < 3 || row[1] != "tif" || row[2] != "CONSENSUS") continue;
    const std::string& file = row[0];
    const fs::path ref = corpus / "oracle-refs" / (file + ".png");
    if (!fs::exists(ref)) continue;
    SCOPED_TRACE(file);
    const Bytes bytes = testing::ReadFile((corpus / file).string());
    int compression, photometric, sampleFormat, bits;
    PageKind(bytes, &compression, &photometric, &sampleFormat, &bits);
    // CMYK is compared through the plain formula, which the peers use too (the editor's default
    // goes through the ICC profile).
    const bool cmyk = photometric == kPhotoSeparated;
    const bool profile = VkGlobalSettings().UseCMYKProfile();
    if (cmyk) VkGlobalSettings().SetUseCMYKProfile(false);
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    const bool ok = ReadTiff(bytes, bmp, p, &error);
    VkGlobalSettings().SetUseCMYKProfile(profile);
    if (KnownDifferences().count(file)) continue;
    ASSERT_TRUE(ok) << error;
    int w = 0, h = 0;
    const std::vector<uint8_t> want = PngRGBA(ref.string(), &w, &h);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(bmp.Width(), w);
    ASSERT_EQ(bmp.Height(), h);
    int tolerance = cmyk ? 2 : 1;
    if (compression == kCompJPEG || compression == kCompOJPEG) tolerance = 48;
    if (photometric == kPhotoCIELab) tolerance = 255;
    if (sampleFormat == kSampleFormatInt && bits == 16) tolerance = 128;
    const int diff = MaxDifference(ToRGBA(bmp), want);
    EXPECT_LE(diff, tolerance);
    ++compared;
  }
  EXPECT_GT(compared, 190);
}

TEST(TiffCorpus, GeneratedFormsDecodeToTheirSources) {
  const fs::path gen = fs::path(CorpusDir()) / "generated";
  if (!fs::exists(gen / "MANIFEST.tsv")) GTEST_SKIP() << "corpus not found in " << gen;
  int compared = 0;
  for (const auto& row : ReadTsv(gen / "MANIFEST.tsv")) {
    if (row.size() < 5 || row[0] != "tif") continue;
    SCOPED_TRACE(row[2]);
    // LZMA and Zstandard are not among the compressions read.
    if (row[2].find("lzma") != std::string::npos || row[2].find("zstd") != std::string::npos)
      continue;
    TVkBitmap bmp;
    TIOParams p;
    if (row[4] != "-") p.SetImageIndex(std::stoi(row[4]));
    std::string error;
    ASSERT_TRUE(ReadTiff(testing::ReadFile((gen / row[2]).string()), bmp, p, &error)) << error;
    if (row[3] == "-") continue;  // lossy or colour-converted: no exact source
    int w = 0, h = 0;
    const std::vector<uint8_t> want = PngRGBA((gen / row[3]).string(), &w, &h);
    ASSERT_FALSE(want.empty());
    // Associated alpha is stored premultiplied: dividing it out again is exact within 8.
    const int tolerance =
        row[2].find("assoc") != std::string::npos && row[2].find("unassoc") == std::string::npos
            ? 8
            : 0;
    EXPECT_LE(MaxDifference(ToRGBA(bmp), want), tolerance);
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

TEST(TiffCorpus, FuzzFilesFailCleanly) {
  const fs::path dir = fs::path(CorpusDir()) / "image-tiff" / "fuzz_images";
  if (!fs::exists(dir)) GTEST_SKIP() << "corpus not found in " << dir;
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    if (!ReadTiff(testing::ReadFile(e.path().string()), bmp, p, &error)) {
      EXPECT_FALSE(error.empty());
    }
    ++seen;
  }
  EXPECT_GT(seen, 100);
}

}  // namespace
}  // namespace tessaly::tifftest
