// The JPEG reader: start marker, resolution from JFIF and EXIF, markers, scaling, colour spaces
// and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "jpeg/jpeg_fixture.h"
#include "support/corpus.h"

namespace tessaly::testing {
namespace {

TEST(JpegRead, StartMarkerWithinTheFirst150Bytes) {
  const auto jpeg = MakeJpeg({});
  // 149 and 150 sit on either side of the limit: with 149 junk bytes the start marker begins at
  // offset 149 and is found, with 150 it is one byte too late. The filler 0x20 contains no 0xFF,
  // so it cannot pass for a marker itself.
  for (size_t junk : {size_t(0), size_t(100), size_t(149), size_t(150), size_t(200)}) {
    SCOPED_TRACE(junk);
    std::vector<uint8_t> bytes(junk, 0x20);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    const bool ok = ReadJpeg(bytes, bmp, p, &error);
    EXPECT_EQ(ok, junk < 150) << error;
    if (ok) {
      EXPECT_EQ(bmp.Width(), 16);
    }
  }
}

TEST(JpegRead, ResolutionFromJfifAndExif) {
  struct TCase {
    const char* name;
    int unit, x, y;
    bool exif;
    int dpiX, dpiY;
  };
  // Columns are JFIF unit, x and y density, EXIF present, expected dpi. Unit 2 is dots per
  // centimetre: 28 * 2.54 = 71.12, stored as 71. Unit 0 gives only a pixel aspect ratio, so 1 x 1
  // must not be taken for 1 dpi, and the result is 300.
  const TCase cases[] = {
      {"72 dpi", 1, 72, 72, false, 72, 72},
      {"28 per cm", 2, 28, 28, false, 71, 71},
      {"aspect only, no EXIF", 0, 1, 1, false, 300, 300},
      {"aspect only, EXIF 300 dpi", 0, 1, 1, true, 300, 300},
      {"JFIF 96 wins over EXIF", 1, 96, 96, true, 96, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegSpec s;
    s.densityUnit = c.unit, s.xDensity = c.x, s.yDensity = c.y;
    // EXIF unit 2 means inches, so 300 needs no conversion here.
    if (c.exif) s.markers.push_back({0xE1, MakeExifBody(300, 300, 2, 1)});
    TVkBitmap bmp;
    TIOParams p;
    ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
    EXPECT_EQ(p.DpiX, c.dpiX);
    EXPECT_EQ(p.DpiY, c.dpiY);
    EXPECT_EQ(p.EXIF_HasEXIFData, c.exif);
  }
  // EXIF in centimetres without JFIF.
  TJpegSpec s;
  s.writeJfif = false;
  // EXIF unit 3 means centimetres, and the result is cut rather than rounded: 40 * 2.54 = 101.6
  // gives 101 and 20 * 2.54 = 50.8 gives 50. The unequal values would also expose swapped axes.
  s.markers.push_back({0xE1, MakeExifBody(40, 20, 3, 6)});
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  EXPECT_EQ(p.DpiX, 101);
  EXPECT_EQ(p.DpiY, 50);
  EXPECT_EQ(p.EXIF_Orientation, 6);
}

TEST(JpegRead, MarkersKeptInOrderWithoutTheJfifHeader) {
  TJpegSpec s;
  // MakeJpeg also writes a JFIF APP0 ahead of these four, so a list of exactly four shows that it
  // was left out. The last entry has the same marker type but a different identifier, which proves
  // the choice is not made on the type alone.
  s.markers = {{0xE1, MakeExifBody(72, 72, 2, 1)},
               {0xFE, {'h', 'i'}},
               {0xED, {'P', 'h', 'o', 't', 'o'}},
               {0xE0, {'J', 'F', 'X', 'X', 0}}};
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  ASSERT_EQ(p.JPEG_MarkerList.size(), 4u);
  EXPECT_EQ(p.JPEG_MarkerList[0].Type, 0xE1);
  EXPECT_EQ(p.JPEG_MarkerList[1].Type, 0xFE);
  EXPECT_EQ(p.JPEG_MarkerList[1].Data, (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(p.JPEG_MarkerList[2].Type, 0xED);
  EXPECT_EQ(p.JPEG_MarkerList[3].Type, 0xE0);  // a later APP0 is kept
}

TEST(JpegRead, IccProfileJoinedFromChunks) {
  // A marker segment carries at most 65533 data bytes, so 70000 bytes cannot fit in one and must
  // be split.
  std::vector<uint8_t> profile(70000);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 31);
  const auto chunks = JpegSplitIccProfile(profile);
  ASSERT_EQ(chunks.size(), 2u);
  TJpegSpec s;
  // With the second chunk first in the file, joining in file order would give a scrambled profile;
  // the numbering inside the chunks has to decide.
  s.markers = {{0xE2, chunks[1]}, {0xE2, chunks[0]}};  // out of order on purpose
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  EXPECT_EQ(p.InputICCProfile, profile);
  EXPECT_EQ(bmp.ColorProfile().Raw(), profile);
  // A missing or repeated chunk gives no profile.
  EXPECT_TRUE(JpegJoinIccChunks({{0xE2, chunks[0]}}).empty());
  EXPECT_TRUE(JpegJoinIccChunks({{0xE2, chunks[0]}, {0xE2, chunks[0]}}).empty());
}

TEST(JpegRead, HalfScaleAndParamsOnly) {
  TJpegSpec s;
  s.width = 1000, s.height = 800;
  const auto jpeg = MakeJpeg(s);
  TVkBitmap bmp;
  TIOParams p;
  // A scaled load reports the reduced size in Width and keeps the file's own 1000 in
  // OriginalWidth.
  p.JPEG_Scale = ioJPEG_HALF;
  ASSERT_TRUE(ReadJpeg(jpeg, bmp, p));
  EXPECT_EQ(bmp.Width(), 500);
  EXPECT_EQ(bmp.Height(), 400);
  EXPECT_EQ(p.Width, 500);
  EXPECT_EQ(p.OriginalWidth, 1000);
  EXPECT_EQ(p.JPEG_ScaleUsed, 2);

  TVkBitmap none;
  TIOParams q;
  // The largest reduction that still covers the requested box is expected: 1/4 gives 250 x 200,
  // while 1/8 would give 125 x 100, too small for 200 x 150. As nothing is decoded in this mode,
  // Width stays at the full 1000 and the bitmap stays empty.
  q.JPEG_Scale = ioJPEG_AUTOCALC;
  q.LoadToWidth = 200, q.LoadToHeight = 150;
  ASSERT_TRUE(ReadJpeg(jpeg, none, q, nullptr, true));
  EXPECT_EQ(q.JPEG_ScaleUsed, 4);  // 250 x 200 still covers 200 x 150
  EXPECT_EQ(q.Width, 1000);
  EXPECT_EQ(none.Width(), 0);
}

TEST(JpegRead, GrayAndColourSpaces) {
  TJpegSpec g;
  g.components = 1;
  // The native flag changes only the bitmap: gray stays 8-bit or is expanded to three equal
  // channels. The colour space and sample count describe the file, so they are the same in both
  // passes.
  for (bool native : {false, true}) {
    TVkBitmap bmp;
    TIOParams p;
    p.NativePixelFormat = native;
    ASSERT_TRUE(ReadJpeg(MakeJpeg(g), bmp, p));
    EXPECT_EQ(bmp.PixelFormat(), native ? vk8g : vk24RGB);
    EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_GRAYLEV);
    EXPECT_EQ(p.SamplesPerPixel, 1);
    const TRGB c = bmp.Pixels(3, 2);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
  }
  TVkBitmap bmp;
  TIOParams p;
  // The default spec feeds RGB rows to libjpeg, which stores them as YCbCr; that is why the reader
  // reports YCbCr here.
  ASSERT_TRUE(ReadJpeg(MakeJpeg({}), bmp, p));
  EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_YCbCr);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_FALSE(p.JPEG_Progressive);
  TJpegSpec prog;
  prog.progressive = true;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(prog), bmp, q));
  EXPECT_TRUE(q.JPEG_Progressive);
}

TEST(JpegRead, CmykNativeAndConverted) {
  if (!CmykConversionBuilt()) GTEST_SKIP() << "CMYK colour conversion is not built yet";
  TJpegSpec s;
  s.width = 8, s.height = 8, s.components = 4, s.quality = 100;
  // Adobe-style inverted CMYK (libjpeg writes the Adobe marker): 255 = no ink.
  for (int i = 0; i < 64; ++i) s.pixels.insert(s.pixels.end(), {255, 0, 255, 255});  // magenta ink
  const auto jpeg = MakeJpeg(s);
  TVkBitmap cmyk;
  TIOParams p;
  p.NativePixelFormat = true;
  ASSERT_TRUE(ReadJpeg(jpeg, cmyk, p));
  ASSERT_EQ(cmyk.PixelFormat(), vkCMYK);
  EXPECT_EQ(p.SamplesPerPixel, 4);
  EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_CMYK);
  const TCMYK c = cmyk.Pixels_vkCMYK(4, 4);
  // A native load keeps the stored, inverted values, so full magenta ink reads as 0 and absent
  // cyan as 255. The tolerance of 2 covers JPEG loss at quality 100.
  EXPECT_NEAR(c.c, 255, 2);
  EXPECT_NEAR(c.m, 0, 2);
  TVkBitmap rgb;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(jpeg, rgb, q));
  ASSERT_EQ(rgb.PixelFormat(), vk24RGB);
  // The sample count still tells of the four-channel file although the bitmap now has three.
  EXPECT_EQ(q.SamplesPerPixel, 4);
  const TRGB px = rgb.Pixels(4, 4);  // magenta
  EXPECT_GT(px.r, 150);
  EXPECT_LT(px.g, 100);
  EXPECT_GT(px.b, 100);
}

TEST(JpegRead, PixelsMatchDjpeg) {
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg not installed";
  TJpegSpec s;
  // Neither side is a multiple of 8 or 16, so the right and bottom blocks are partly padding that
  // must be cropped.
  s.width = 37, s.height = 23;
  const auto jpeg = MakeJpeg(s);
  const std::string in = TempPath("dj.jpg"), out = TempPath("dj.ppm");
  WriteFile(in, jpeg);
  // The comparison below is exact, so djpeg has to use the integer DCT; another DCT method may
  // round differently by a step.
  ASSERT_EQ(RunCommand("djpeg -dct int -pnm " + in + " > " + out), 0);
  const auto ppm = ReadFile(out);
  // The PPM header has a variable length, so the pixels are located from the end: the last 37 * 23
  // * 3 = 2553 bytes.
  const size_t body = ppm.size() - size_t(37 * 23 * 3);
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(jpeg, bmp, p));
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const uint8_t* r = &ppm[body + size_t(y * 37 + x) * 3];
      // PPM stores red first and TRGB is initialised blue first, hence the reversed indexes.
      ASSERT_EQ(bmp.Pixels(x, y), (TRGB{r[2], r[1], r[0]})) << x << "," << y;
    }
}

TEST(JpegRead, CorpusImagesMatchDjpeg) {
  const std::string dir = (tessaly::testing::CorpusDir() / "libjpeg-turbo/testimages/").string();
  if (ReadFile(dir + "testorig.jpg").empty()) GTEST_SKIP() << "libjpeg-turbo corpus not found";
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg not installed";
  for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
    SCOPED_TRACE(name);
    const std::string ppm = TempPath("corpus.ppm");
    ASSERT_EQ(RunCommand("djpeg -dct int -pnm " + dir + name + " > " + ppm), 0);
    const auto ref = ReadFile(ppm);
    TVkBitmap bmp;
    TIOParams p;
    ASSERT_TRUE(ReadJpeg(ReadFile(dir + name), bmp, p));
    const size_t body = ref.size() - size_t(bmp.Width()) * size_t(bmp.Height()) * 3;
    // Differences are counted instead of asserted one by one, so a failure shows how much of the
    // image is off.
    int mismatches = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const uint8_t* r = &ref[body + (size_t(y) * size_t(bmp.Width()) + size_t(x)) * 3];
        if (!(bmp.Pixels(x, y) == TRGB{r[2], r[1], r[0]})) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
  // 12-bit samples are not supported by this libjpeg build: a clean failure.
  TVkBitmap bmp;
  TIOParams p;
  std::string error;
  EXPECT_FALSE(ReadJpeg(ReadFile(dir + "monkey12.jpg"), bmp, p, &error));
  EXPECT_FALSE(error.empty());
}

TEST(JpegRead, DamagedFilesAbort) {
  TJpegSpec s;
  s.width = 64, s.height = 64;
  const auto good = MakeJpeg(s);
  std::vector<std::vector<uint8_t>> bad;
  // The cuts fall inside the second marker (3), right after the JFIF segment (20), further on in
  // the file, and 40 bytes before the end. libjpeg itself only warns when scan data runs out and
  // fills in the rest, so the late cuts check that the reader turns this into a failure.
  for (size_t n : {size_t(3), size_t(20), size_t(200), good.size() / 2, good.size() - 40})
    bad.emplace_back(good.begin(), good.begin() + long(n));
  auto sof = good;
  for (size_t i = 2; i + 9 < sof.size(); ++i)
    if (sof[i] == 0xFF && sof[i + 1] == 0xC0) {
      // Byte 9 from the marker's 0xFF is the component count, after length, precision, height and
      // width. The segment is still sized for 3 components, so the header contradicts itself.
      sof[i + 9] = 7;  // 7 components
      break;
    }
  bad.push_back(sof);
  for (size_t i = 0; i < bad.size(); ++i) {
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_FALSE(ReadJpeg(bad[i], bmp, p, &error)) << "case " << i;
    EXPECT_FALSE(error.empty()) << "case " << i;
  }
  // Stray bytes before the end marker: libjpeg warns and the image is complete.
  auto stray = good;
  stray.insert(stray.end() - 2, 16, 0x11);
  {
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_TRUE(ReadJpeg(stray, bmp, p, &error)) << error;
    EXPECT_GE(p.JPEG_WarningTot, 1);
    EXPECT_NE(p.JPEG_WarningCode, 0);
    TVkBitmap clean;
    TIOParams q;
    ASSERT_TRUE(ReadJpeg(good, clean, q));
    EXPECT_EQ(q.JPEG_WarningTot, 0);
    // The last pixel is decoded just before the stray bytes, so it would be the first to suffer
    // from them.
    EXPECT_EQ(bmp.Pixels(63, 63), clean.Pixels(63, 63));
  }
  // Random bytes after the header are data corruption libjpeg recovers from: warnings only.
  auto noisy = good;
  std::srand(7);
  // The return value is left unchecked on purpose: the random bytes may form a marker. What must
  // hold is that the bitmap was given its size.
  for (size_t i = noisy.size() - 300; i < noisy.size() - 250; ++i) noisy[i] = uint8_t(std::rand());
  TVkBitmap bmp;
  TIOParams p;
  ReadJpeg(noisy, bmp, p);
  EXPECT_EQ(bmp.Width(), 64);
}

}  // namespace
}  // namespace tessaly::testing
