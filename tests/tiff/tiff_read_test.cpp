// Reading: pages of a multi-page file, big-endian LZW with the predictor, files that hold the
// same picture in every compression and layout, fax pages as 1-bit images, and the command
// line's page listing and page choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli/cli_run.h"
#include "tiff/tiff_fixture.h"

namespace tessaly::tifftest {
namespace {

namespace fs = std::filesystem;
using testing::HaveTool;
using testing::RunCommand;
using testing::TempPath;

TVkBitmap Flat(int w, int h, uint8_t v) {
  TVkBitmap b(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixels(x, y, TRGB{v, static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 9)});
  return b;
}

// Three pages of different sizes put together by tiffcp.
std::string ThreePages() {
  std::string names;
  for (int i = 0; i < 3; ++i) {
    TVkBitmap b = Flat(10 + i, 5 + i, static_cast<uint8_t>(60 * i));
    TIOParams p;
    p.TIFF_Compression = ioTIFF_LZW;
    Bytes file;
    EXPECT_TRUE(WriteTiff(b, p, file));
    const std::string name = TempPath("page" + std::to_string(i) + ".tif");
    testing::WriteFile(name, file);
    names += " " + name;
  }
  const std::string out = TempPath("three.tif");
  EXPECT_EQ(RunCommand("tiffcp" + names + " " + out + " 2>/dev/null"), 0);
  return out;
}

TEST(TiffRead, PagesOfAMultiPageFile) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools not installed";
  const Bytes file = testing::ReadFile(ThreePages());
  for (int page = 0; page < 3; ++page) {
    TVkBitmap bmp;
    TIOParams p;
    p.SetImageIndex(page);
    int count = 0;
    std::string error;
    ASSERT_TRUE(ReadTiff(file, bmp, p, &error, &count)) << error;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(p.ImageCount(), 3);
    EXPECT_EQ(bmp.Width(), 10 + page);
    EXPECT_EQ(bmp.Pixels(0, 0).b, 60 * page);
  }
  TVkBitmap bmp;
  TIOParams p;
  p.SetImageIndex(3);
  std::string error;
  EXPECT_FALSE(ReadTiff(file, bmp, p, &error));
  EXPECT_NE(error.find("page 3"), std::string::npos) << error;
}

TEST(TiffRead, CliListsPagesAndPicksOne) {
  if (!HaveTool("tiffcp") || std::string(TESSALY_CLI).empty())
    GTEST_SKIP() << "libtiff-tools or tessaly-cli missing";
  const std::string three = ThreePages();
  testing::ScratchDir dir;
  testing::Result r = testing::Cli(dir, "info --json " + three);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"image_count\":3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"width\":12,\"height\":7,\"compression\":\"lzw\",\"photometric\":\"rgb\""),
            std::string::npos)
      << r.out;
  const std::string out = dir.File("p2.tif");
  r = testing::Cli(dir, "convert --frame 2 " + three + " " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadTiff(testing::ReadFile(out), bmp, p));
  EXPECT_EQ(bmp.Width(), 12);
  EXPECT_EQ(bmp.Pixels(0, 0).b, 120);
}

TEST(TiffRead, BigEndianLzwWithPredictor) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools not installed";
  for (const char* form : {"8", "16"}) {
    SCOPED_TRACE(form);
    TVkBitmap b = Flat(33, 17, 200);
    if (std::string(form) == "16") b.SetPixelFormat(vk48RGB);
    TIOParams p;
    Bytes file;
    ASSERT_TRUE(WriteTiff(b, p, file));
    const std::string le = TempPath("le.tif"), be = TempPath("be.tif");
    testing::WriteFile(le, file);
    ASSERT_EQ(RunCommand("tiffcp -B -c lzw:2 " + le + " " + be + " 2>/dev/null"), 0);
    const Bytes big = testing::ReadFile(be);
    ASSERT_EQ(big[0], 'M');
    TVkBitmap back;
    TIOParams q;
    q.NativePixelFormat = true;
    ASSERT_TRUE(ReadTiff(big, back, q));
    EXPECT_EQ(q.TIFF_ByteOrder, ioBigEndian);
    EXPECT_EQ(q.TIFF_Compression, ioTIFF_LZW);
    EXPECT_EQ(back.PixelFormat(), b.PixelFormat());
    EXPECT_EQ(MaxDifference(ToRGBA(back), ToRGBA(b)), 0);
  }
}

// image-tiff's seq files carry a checksum of their decoded samples in their names: files with
// the same checksum hold the same samples, whatever their compression, tiling, byte order or
// header variant, and must decode alike. The checksum is not the zlib CRC-32 of the sample bytes
// (as stored, after decompression and predictor, which libtiff's strip reads give too), nor of
// any widened or RGBA form of them, so it serves only to group the files.
TEST(TiffRead, SeqFilesWithTheSameChecksumDecodeAlike) {
  const fs::path dir = fs::path(CorpusDir()) / "image-tiff" / "images" / "seq";
  if (!fs::exists(dir)) GTEST_SKIP() << "corpus not found in " << dir;
  std::map<std::string, std::vector<fs::path>> groups;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string stem = e.path().stem().string();
    // The same samples read as associated and as unassociated alpha are different pictures.
    if (stem.find("-unassoc-") != std::string::npos) continue;
    groups[stem.substr(stem.rfind('-') + 1)].push_back(e.path());
  }
  int compared = 0;
  for (auto& [crc, files] : groups) {
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> first;
    for (const fs::path& f : files) {
      SCOPED_TRACE(f.filename().string());
      TVkBitmap bmp;
      TIOParams p;
      p.NativePixelFormat = true;
      std::string error;
      ASSERT_TRUE(ReadTiff(testing::ReadFile(f.string()), bmp, p, &error)) << error;
      const std::vector<uint8_t> rgba = ToRGBA(bmp);
      if (first.empty()) {
        first = rgba;
        continue;
      }
      EXPECT_EQ(MaxDifference(rgba, first), 0);
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

TEST(TiffRead, FaxPagesAreBilevel) {
  const fs::path file = fs::path(CorpusDir()) / "generated" / "tif" / "bw_odd_g4.tif";
  if (!fs::exists(file)) GTEST_SKIP() << "corpus not found";
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadTiff(testing::ReadFile(file.string()), bmp, p));
  EXPECT_EQ(bmp.PixelFormat(), vk1g);
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_G4FAX);
}

}  // namespace
}  // namespace tessaly::tifftest
