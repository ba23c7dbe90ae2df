// The BMP writer: output depth rule, alpha, resolution, run-length coding, and files that read
// back identically here, in ImageMagick and in netpbm's bmptopnm.
#include <gtest/gtest.h>

#include "bmp/bmp_fixture.h"
#include "io/codecs/bmp/bmp_rle.h"

namespace tessaly::bmptest {
namespace {

using testing::HaveTool;
using testing::RunCommand;
using testing::TempPath;

using testing::GetLE;

// A picture with detail, an odd width and, when asked, an alpha ramp.
TVkBitmap Picture(int w, int h, bool alpha, int colours = 256) {
  TVkBitmap b(w, h, vk24RGB, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only blue is limited to the given number of levels; green and red still vary with x and y.
      // The std::max below avoids a division by zero for a single colour.
      const int v = (x * 7 + y * 13) % colours;
      b.SetPixels(
          x, y,
          TRGB{uint8_t(v * 255 / std::max(1, colours - 1)), uint8_t(x * 20), uint8_t(255 - y * 9)});
    }
  // Alpha is set only on request, because SetAlpha gives the bitmap an alpha channel and the
  // writer's choice of depth depends on its presence.
  if (alpha)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetAlpha(x, y, uint8_t((x * 40 + y * 3) & 0xFF));
  return b;
}

// With one sample the file has BitsPerSample bits per pixel. Colour gives 24, and 32 needs both an
// alpha channel in the bitmap and BMP_HandleTransparency: four samples asked for without alpha
// still give 24.
TEST(BmpWrite, OutputDepthFollowsTheParameters) {
  struct Case {
    const char* name;
    int bitsPerSample, samples;
    bool alpha, handle;
    int bits;
  } cases[] = {{"1 bit", 1, 1, false, true, 1},
               {"4 bits", 4, 1, false, true, 4},
               {"8 bits", 8, 1, false, true, 8},
               {"24 bits", 8, 3, false, true, 24},
               {"8 x 4 without alpha", 8, 4, false, true, 24},
               {"alpha kept", 8, 3, true, true, 32},
               {"alpha flattened", 8, 3, true, false, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVkBitmap bmp = Picture(5, 3, c.alpha);
    TIOParams p;
    p.BitsPerSample = c.bitsPerSample;
    p.SamplesPerPixel = c.samples;
    p.BMP_HandleTransparency = c.handle;
    Bytes file;
    ASSERT_TRUE(WriteBmp(bmp, p, file));
    EXPECT_EQ(GetLE(file, 28, 2), uint32_t(c.bits));
    // The size field at offset 2 must match the bytes really written, palette and row padding
    // included.
    EXPECT_EQ(GetLE(file, 2, 4), file.size());
    EXPECT_EQ(bmp.AlphaChannelOpt() != nullptr, c.alpha);  // the bitmap is left as it was
  }
}

// The pixel is fully transparent red. Kept, its colour is stored unchanged beside alpha 0;
// flattened, none of the red remains and white, 255 in each channel, is written.
TEST(BmpWrite, AlphaIsKeptOrBlendedOntoWhite) {
  TVkBitmap bmp(1, 1, vk24RGB, 0);
  bmp.SetPixels(0, 0, TRGB{0, 0, 200});
  bmp.SetAlpha(0, 0, 0);
  for (bool handle : {true, false}) {
    TIOParams p;
    p.BMP_HandleTransparency = handle;
    Bytes file;
    ASSERT_TRUE(WriteBmp(bmp, p, file));
    TVkBitmap back;
    TIOParams q;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(file, back, q, mask));
    if (handle) {
      EXPECT_EQ(back.Pixels(0, 0), (TRGB{0, 0, 200}));
      ASSERT_TRUE(!mask);  // one pixel of alpha 0: all 0 loads opaque
    } else {
      EXPECT_EQ(back.Pixels(0, 0), (TRGB{255, 255, 255}));
    }
    // Both passes write the same bitmap, so blending must not touch the source.
    EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0, 0, 200}));
    EXPECT_EQ(bmp.Alpha(0, 0), 0);
  }
}

// 300 / 0.0254 = 11811.02, stored as the integer 11811; reading turns it back into 299.9994 and
// rounds to 300. The parameters are left at their defaults, which thus stand for 300 dpi.
TEST(BmpWrite, ThreeHundredDpiIs11811PixelsPerMetre) {
  TVkBitmap bmp(2, 2, vk24RGB, 0);
  TIOParams p;
  Bytes file;
  ASSERT_TRUE(WriteBmp(bmp, p, file));
  EXPECT_EQ(GetLE(file, 38, 4), 11811u);
  TVkBitmap back;
  TIOParams q;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(file, back, q, mask));
  EXPECT_EQ(q.DpiX, 300);
  EXPECT_EQ(q.DpiY, 300);
}

// A count fits one byte, so 300 equal pixels become runs of 255 and 45. Literals shorter than
// three are written as runs, because 0 followed by 0, 1 or 2 means end of line, end of bitmap or
// delta. Absolute data is padded to an even number of bytes: three RLE8 indexes need a 0, three
// RLE4 indexes already fill two bytes. Each row ends with 0, 0.
TEST(BmpWrite, RunLengthRowsFollowTheEncoderRules) {
  struct Case {
    const char* name;
    Bytes indices;
    bool rle4;
    Bytes want;
  } cases[] = {
      {"300 equal", Bytes(300, 7), false, {255, 7, 45, 7, 0, 0}},
      {"literal of 1, 2, 3", {1, 2, 2, 3}, false, {1, 1, 2, 2, 1, 3, 0, 0}},
      {"absolute run, odd", {1, 2, 3}, false, {0, 3, 1, 2, 3, 0, 0, 0}},
      {"RLE4 run", {5, 5, 5}, true, {3, 0x55, 0, 0}},
      {"RLE4 pair", {1, 2}, true, {2, 0x12, 0, 0}},
      {"RLE4 absolute", {1, 2, 3}, true, {0, 3, 0x12, 0x30, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    if (c.rle4)
      bmp::EncodeRle4Row(c.indices.data(), int(c.indices.size()), out);
    else
      bmp::EncodeRle8Row(c.indices.data(), int(c.indices.size()), out);
    EXPECT_EQ(out, c.want);
  }
}

// One way of writing a file, shared by the test that reads it back here and the one that hands it
// to other tools.
struct Variant {
  const char* name;
  int bitsPerSample, samples;
  TIOBMPCompression compression;
  TIOBMPVersion version;
  bool alpha;
  int colours;  // of the picture: at most the palette's size so that nothing is lost
};
const Variant kVariants[] = {
    {"1 bit", 1, 1, ioBMP_UNCOMPRESSED, ioBMP_BM3, false, 2},
    {"4 bits", 4, 1, ioBMP_UNCOMPRESSED, ioBMP_BM3, false, 4},
    {"4 bits RLE", 4, 1, ioBMP_RLE, ioBMP_BM3, false, 4},
    {"8 bits", 8, 1, ioBMP_UNCOMPRESSED, ioBMP_BM3, false, 16},
    {"8 bits RLE", 8, 1, ioBMP_RLE, ioBMP_BM3, false, 16},
    {"8 bits OS/2 core", 8, 1, ioBMP_UNCOMPRESSED, ioBMP_BMOS2V1, false, 16},
    {"24 bits", 8, 3, ioBMP_UNCOMPRESSED, ioBMP_BM3, false, 256},
    {"24 bits OS/2 v2", 8, 3, ioBMP_UNCOMPRESSED, ioBMP_BMOS2V2, false, 256},
    {"32 bits with alpha", 8, 4, ioBMP_UNCOMPRESSED, ioBMP_BM3, true, 256},
};

// A picture of few colours, so that the palette depths hold it exactly.
TVkBitmap FewColours(int colours, bool alpha) {
  // A width of 13 leaves every depth below 32 bits with rows that need padding, for example 39
  // bytes to 40 at 24 bits.
  TVkBitmap b(13, 7, vk24RGB, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      // x / 3 makes runs of three equal pixels, which gives the run-length coder something to do.
      // The sum reaches at most 4 + 6 = 10, so the colour formulas below stay within a byte.
      const int v = (x / 3 + y) % colours;
      b.SetPixels(x, y, TRGB{uint8_t(v * 17), uint8_t(255 - v * 5), uint8_t(v & 1 ? 200 : 40)});
      // Alpha runs from 0 to 234, a mixture that the reader does not take for an unused channel.
      if (alpha) b.SetAlpha(x, y, uint8_t(x * 19 + y));
    }
  // For the 1-bit file the picture becomes a checkerboard of pure black and white, where
  // neighbours always differ and a shifted or reversed row shows.
  if (colours == 2)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x)
        b.SetPixels(x, y, ((x + y) & 1) ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  return b;
}

TEST(BmpWrite, EveryDepthAndCompressionReadsBackHere) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    TVkBitmap bmp = FewColours(v.colours, v.alpha);
    // Taken before writing, so that a writer that changed its source could not change the
    // expectation with it.
    const std::vector<uint8_t> want = Rgba(bmp);
    TIOParams p;
    p.BitsPerSample = v.bitsPerSample;
    p.SamplesPerPixel = v.samples;
    p.BMP_Compression = v.compression;
    p.BMP_Version = v.version;
    p.BMP_HandleTransparency = true;
    Bytes file;
    ASSERT_TRUE(WriteBmp(bmp, p, file));
    TVkBitmap back;
    TIOParams q;
    TIOMaskPtr mask;
    std::string error;
    ASSERT_TRUE(ReadBmp(file, back, q, mask, &error)) << error;
    // The reader hands alpha over in a separate mask here, so the mask must be joined to the
    // colours for the comparison.
    EXPECT_EQ(Rgba(back, mask.get()), want);
    // Equal pixels alone would not show that a run-length file had been written uncompressed.
    EXPECT_EQ(q.BMP_Compression, v.compression);
  }
}

// Reads a file with a peer tool into 8-bit RGBA bytes (ImageMagick) or RGB (bmptopnm).
std::vector<uint8_t> PeerPixels(const std::string& command, const std::string& out) {
  // An empty result for a failed command makes the caller's comparison fail instead of passing
  // unnoticed.
  if (RunCommand(command) != 0) return {};
  return testing::ReadFile(out);
}

TEST(BmpWrite, PeersReadWhatWeWriteIdentically) {
  const bool magick = HaveTool("/usr/bin/convert"), netpbm = HaveTool("bmptopnm");
  if (!magick && !netpbm) GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    TVkBitmap bmp = FewColours(v.colours, v.alpha);
    const std::vector<uint8_t> rgba = Rgba(bmp);
    std::vector<uint8_t> rgb;
    // Drops every fourth byte, since the PPM output carries no alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    TIOParams p;
    p.BitsPerSample = v.bitsPerSample;
    p.SamplesPerPixel = v.samples;
    p.BMP_Compression = v.compression;
    p.BMP_Version = v.version;
    p.BMP_HandleTransparency = true;
    Bytes file;
    ASSERT_TRUE(WriteBmp(bmp, p, file));
    const std::string path = TempPath("peer.bmp");
    testing::WriteFile(path, file);
    if (magick) {
      const std::string out = TempPath("peer.rgba");
      EXPECT_EQ(PeerPixels("/usr/bin/convert " + path + " -depth 8 rgba:" + out, out), rgba)
          << "ImageMagick";
    }
    // bmptopnm misreads every 64-byte OS/2 header (the suite's q/pal8os2v2.bmp too).
    if (netpbm && !v.alpha && v.version != ioBMP_BMOS2V2) {
      const std::string out = TempPath("peer.ppm");
      // ppmtoppm brings the output to three samples per pixel, whichever netpbm type bmptopnm
      // chose for the colours.
      std::vector<uint8_t> ppm =
          PeerPixels("bmptopnm " + path + " 2>/dev/null | ppmtoppm > " + out, out);
      // The PPM starts with a text header of varying length, so only the last 13 x 7 x 3 = 273
      // bytes are compared; this check keeps that range inside the data.
      ASSERT_GE(ppm.size(), rgb.size()) << "bmptopnm";
      EXPECT_EQ(std::vector<uint8_t>(ppm.end() - long(rgb.size()), ppm.end()), rgb) << "bmptopnm";
    }
  }
}

// At 24 bits the rows alone take 40 x 120 = 4800 bytes, far more than the 1000 given to the
// stream. The failure is observed through the progress record, which must hold both the abort and
// its reason.
TEST(BmpWrite, AShortWriteFails) {
  TVkBitmap bmp = Picture(40, 40, false);
  TIOParams p;
  testing::TShortStream s(1000);
  testing::TTestProgress progress;
  BMPWriteStream(s, bmp, p, false, progress.rec);
  EXPECT_TRUE(progress.aborting);
  EXPECT_NE(progress.error.find("writing failed"), std::string::npos) << progress.error;
}

}  // namespace
}  // namespace tessaly::bmptest
