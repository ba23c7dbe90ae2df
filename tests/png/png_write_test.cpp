// The PNG writer: colour-type choice, palettes with a transparent entry 0, text chunks,
// resolution, and round trips through our reader and peer tools.
#include <gtest/gtest.h>

#include "io/codecs/png/pngfilt.h"
#include "platform/vkerrors.h"
#include "png/png_fixture.h"

namespace tessaly::testing {
namespace {

// The colour type sits at byte 25: 8 bytes of signature, 8 of chunk length and type, 8 of width
// and height, then one of bit depth. The tests expect 0 for gray, 2 for RGB, 3 for palette and 6
// for RGBA; -1 means the file is too short to tell.
int ColorTypeOf(const std::vector<uint8_t>& png) {
  return png.size() > 25 ? png[25] : -1;
}
// The bit depth is the byte just before the colour type, right after width and height.
int DepthOf(const std::vector<uint8_t>& png) {
  return png.size() > 24 ? png[24] : -1;
}

// A 24-bit bitmap with a colourful pattern.
TVkBitmap Pattern(int w, int h) {
  TVkBitmap bmp;
  // Blue depends on x alone and green on y alone, so at the small sizes used here every pixel has
  // its own colour, even where the products wrap past 255. The palette tests rely on this when
  // they count entries.
  bmp.Allocate(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixels(x, y, TRGB{uint8_t(x * 40), uint8_t(y * 30), uint8_t((x + y) * 20)});
  return bmp;
}

// Writes bmp at samples x bits per sample and reads the file back into back (in its native
// pixel format on request).
::testing::AssertionResult WriteAndReadBack(TVkBitmap& bmp, int samples, int bits,
                                            std::vector<uint8_t>& bytes, TVkBitmap& back,
                                            bool native = false) {
  TIOParams p;
  p.SamplesPerPixel = samples;
  p.BitsPerSample = bits;
  if (!WritePng(bmp, p, bytes)) return ::testing::AssertionFailure() << "the write aborted";
  // The read gets parameters of its own, so nothing set for the write can help it along.
  TIOParams q;
  q.NativePixelFormat = native;
  if (!ReadPng(bytes, back, q)) return ::testing::AssertionFailure() << "the read aborted";
  return ::testing::AssertionSuccess();
}

// Alpha runs from 0 to 240 across each row, so the file needs colour type 6, and colours must
// survive even where alpha is 0. A channel that is 255 throughout carries no information: the
// writer then drops it and writes RGB, although four samples were asked for.
TEST(PngWrite, RgbaRoundTripAndOpaqueAlphaWritesRgb) {
  TVkBitmap bmp = Pattern(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) bmp.SetAlpha(x, y, uint8_t(x * 60));
  TIOParams p;
  p.SamplesPerPixel = 4;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  EXPECT_EQ(ColorTypeOf(bytes), 6);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(bytes, back, q));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(back.Pixels(x, y), bmp.Pixels(x, y));
      EXPECT_EQ(back.Alpha(x, y), x * 60);
    }
  TVkBitmap opaque = Pattern(3, 3);
  opaque.AlphaChannel();  // all 255
  ASSERT_TRUE(WritePng(opaque, p, bytes));
  EXPECT_EQ(ColorTypeOf(bytes), 2);
}

// The writer raises the request for 4 bits to 8 and stores that in the caller's parameters, so p
// afterwards describes the file that was written.
TEST(PngWrite, FourBitPaletteRequestWritesEightBitPalette) {
  TVkBitmap bmp = Pattern(6, 6);
  TIOParams p;
  p.SamplesPerPixel = 1;
  p.BitsPerSample = 4;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(ColorTypeOf(bytes), 3);
  EXPECT_EQ(DepthOf(bytes), 8);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(bytes, back, q));
  // 36 colours fit a 256-entry palette exactly.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(back.Pixels(x, y), bmp.Pixels(x, y));
}

// Alpha of 0 and 255 only: entry 0 is the transparent one (PNG_Background), the picture's
// colours follow, and PLTE holds only the entries in use.
TEST(PngWrite, PaletteWithTransparentPixelsUsesEntryZero) {
  TVkBitmap bmp = Pattern(4, 1);
  const uint8_t alphas[4] = {0, 255, 0, 255};
  for (int x = 0; x < 4; ++x) bmp.SetAlpha(x, 0, alphas[x]);
  TIOParams p;
  p.SamplesPerPixel = 1;
  p.BitsPerSample = 8;
  p.PNG_Background = TRGB{1, 2, 3};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  EXPECT_EQ(ColorTypeOf(bytes), 3);
  // One tRNS byte is enough, since palette entries beyond the end of tRNS are opaque.
  EXPECT_EQ(ChunkData(bytes, "tRNS"), std::vector<uint8_t>{0});
  const auto plte = ChunkData(bytes, "PLTE");
  ASSERT_EQ(plte.size(), 5u * 3);  // the transparent entry and four exact colours
  // TRGB{1, 2, 3} is blue, green, red, and PLTE stores red first, so byte 0 is 3 and byte 2 is 1.
  EXPECT_EQ(plte[0], 3);           // entry 0 is PNG_Background (red, green, blue)
  EXPECT_EQ(plte[2], 1);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(bytes, back, q));
  EXPECT_EQ(back.Alpha(0, 0), 0);
  EXPECT_EQ(back.Alpha(1, 0), 255);
  EXPECT_EQ(back.Alpha(2, 0), 0);
  EXPECT_EQ(back.Alpha(3, 0), 255);
  // Only the opaque pixels are compared in colour; the transparent ones share entry 0 and do not
  // keep theirs.
  EXPECT_EQ(back.Pixels(1, 0), bmp.Pixels(1, 0));
  EXPECT_EQ(back.Pixels(3, 0), bmp.Pixels(3, 0));
}

// Entry 0 is reserved for transparent pixels, so an opaque pixel using index 0 has to move. Entry
// 2 differs from it by 2 in blue only and takes the pixel over, while the transparent pixel with
// index 2 goes to 0. The indices 0, 1, 2 thus come back as 2, 1, 0.
TEST(PngWrite, PalettedBitmapWithAlphaKeepsItsPaletteAndAvoidsIndexZero) {
  TVkBitmap bmp;
  bmp.Allocate(3, 1, vk8p);
  bmp.SetPalette(0, TRGB{10, 10, 10});
  bmp.SetPalette(1, TRGB{200, 0, 0});
  bmp.SetPalette(2, TRGB{12, 10, 10});  // nearest to entry 0
  uint8_t* row = bmp.GetScanline(0);
  row[0] = 0, row[1] = 1, row[2] = 2;
  bmp.SetAlpha(0, 0, 255);
  bmp.SetAlpha(1, 0, 255);
  bmp.SetAlpha(2, 0, 0);
  TIOParams p;
  p.SamplesPerPixel = 1;
  p.BitsPerSample = 8;
  p.NativePixelFormat = true;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  TVkBitmap back;
  TIOParams q;
  q.NativePixelFormat = true;
  ASSERT_TRUE(ReadPng(bytes, back, q));
  ASSERT_EQ(back.PixelFormat(), vk8p);
  EXPECT_EQ(back.GetScanline(0)[0], 2);  // opaque index 0 moved to its nearest entry
  EXPECT_EQ(back.GetScanline(0)[1], 1);
  EXPECT_EQ(back.GetScanline(0)[2], 0);
  EXPECT_EQ(back.Alpha(2, 0), 0);
  EXPECT_EQ(back.Alpha(0, 0), 255);
}

// The bitmap is 24-bit, but its three channels are equal in every pixel (0, 80, 160, 240), so a
// one-sample request gives colour type 0 and not a palette.
TEST(PngWrite, GrayImagesBecomeGrayPng) {
  TVkBitmap bmp;
  bmp.Allocate(4, 1, vk24RGB);
  for (int x = 0; x < 4; ++x)
    bmp.SetPixels(x, 0, TRGB{uint8_t(x * 80), uint8_t(x * 80), uint8_t(x * 80)});
  std::vector<uint8_t> bytes;
  TVkBitmap back;
  ASSERT_TRUE(WriteAndReadBack(bmp, 1, 8, bytes, back));
  EXPECT_EQ(ColorTypeOf(bytes), 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(back.Pixels(x, 0), bmp.Pixels(x, 0));
}

TEST(PngWrite, SixteenBitGrayKeepsEverySample) {
  TVkBitmap bmp;
  bmp.Allocate(3, 1, vk16g);
  bmp.SetPixels_vk16g(0, 0, 0x1234);
  bmp.SetPixels_vk16g(1, 0, 0xFFFF);
  // 0x00FF has an empty high byte: it would come back as 0 if only that byte were stored, and as
  // 0xFF00 if the bytes were swapped.
  bmp.SetPixels_vk16g(2, 0, 0x00FF);
  std::vector<uint8_t> bytes;
  TVkBitmap back;
  // A native read is needed here, as the default one reduces 16-bit samples to 8 bits.
  ASSERT_TRUE(WriteAndReadBack(bmp, 1, 16, bytes, back, /*native=*/true));
  EXPECT_EQ(ColorTypeOf(bytes), 0);
  EXPECT_EQ(DepthOf(bytes), 16);
  ASSERT_EQ(back.PixelFormat(), vk16g);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Pixels_vk16g(x, 0), bmp.Pixels_vk16g(x, 0));
}

TEST(PngWrite, OneBitRoundTrip) {
  TVkBitmap bmp;
  // Ten pixels spill into a second byte per row, and the set pixel at (9, 1) lies in it.
  bmp.Allocate(10, 2, vk1g, 0.0);
  bmp.SetPixels_vk1g(3, 0, true);
  bmp.SetPixels_vk1g(9, 1, true);
  std::vector<uint8_t> bytes;
  TVkBitmap back;
  ASSERT_TRUE(WriteAndReadBack(bmp, 1, 1, bytes, back));
  EXPECT_EQ(ColorTypeOf(bytes), 0);
  EXPECT_EQ(DepthOf(bytes), 1);
  ASSERT_EQ(back.PixelFormat(), vk1g);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(back.Pixels_vk1g(x, y), bmp.Pixels_vk1g(x, y));
}

// With two colours at one bit, brightness decides the bit and not the order of appearance: yellow
// becomes 1 and dark red 0. The conversion must happen on a copy, as the last check shows.
TEST(PngWrite, TwoColourBitmapAtOneBitKeepsLightAndDark) {
  TVkBitmap bmp = Flat24(4, 1, TRGB{0, 0, 200});  // dark red
  bmp.SetPixels(1, 0, TRGB{0, 255, 255});         // yellow, the lighter colour
  std::vector<uint8_t> bytes;
  TVkBitmap back;
  ASSERT_TRUE(WriteAndReadBack(bmp, 1, 1, bytes, back));
  EXPECT_EQ(DepthOf(bytes), 1);
  ASSERT_EQ(back.PixelFormat(), vk1g);
  EXPECT_FALSE(back.Pixels_vk1g(0, 0));
  EXPECT_TRUE(back.Pixels_vk1g(1, 0));
  EXPECT_EQ(bmp.PixelFormat(), vk24RGB);  // the bitmap itself is not changed
}

TEST(PngWrite, TextResolutionFilterAndInterlace) {
  TVkBitmap bmp = Pattern(9, 7);
  TIOParams p;
  p.PNG_TextKeys = {"Title", "Author"};
  // There are two keys but one value. Only complete pairs are written, so "Author" is left out,
  // and both lists come back with one entry.
  p.PNG_TextValues = {"Only one"};
  p.DpiX = 72;
  p.DpiY = 96;
  p.PNG_Interlaced = true;
  p.PNG_Filter = ioPNG_FILTER_PAETH;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  auto types = ChunkTypes(bytes);
  EXPECT_EQ(std::count(types.begin(), types.end(), "tEXt"), 1);
  const auto phys = ChunkData(bytes, "pHYs");
  ASSERT_EQ(phys.size(), 9u);
  // pHYs holds two 4-byte big-endian densities and a unit byte, where 1 means metre. The low two
  // bytes of each density are enough for these values.
  EXPECT_EQ(phys[2] << 8 | phys[3], 2835);  // round(72 * 100 / 2.54)
  // 96 * 100 / 2.54 is 3779.5, rounded to 3780; reading it back gives 96.01, so 96.
  EXPECT_EQ(phys[6] << 8 | phys[7], 3780);
  EXPECT_EQ(phys[8], 1);
  // Byte 28 is the last one of the IHDR data, the interlace method.
  EXPECT_EQ(bytes[28], 1);  // Adam7
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(bytes, back, q));
  EXPECT_EQ(q.PNG_TextKeys, std::vector<std::string>{"Title"});
  EXPECT_EQ(q.PNG_TextValues, std::vector<std::string>{"Only one"});
  EXPECT_EQ(q.DpiX, 72);
  EXPECT_EQ(q.DpiY, 96);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(back.Pixels(x, y), bmp.Pixels(x, y));
}

TEST(PngWrite, EmptyBitmapAndShortWrite) {
  TVkBitmap empty;
  TIOParams p;
  std::vector<uint8_t> bytes;
  // An empty bitmap is a caller error and throws, whereas the failing stream below is reported
  // through the progress record.
  EXPECT_THROW(WritePng(empty, p, bytes), EInvalidGraphic);

  // The signature and IHDR take 33 bytes, so the stream runs out early in the next chunk and the
  // write has to stop with an error text.
  TShortStream shortStream(40);  // accepts only 40 bytes
  TVkBitmap bmp = Pattern(8, 8);
  TTestProgress prog;
  PNGWriteStream(shortStream, bmp, p, prog.rec);
  EXPECT_TRUE(prog.aborting);
  EXPECT_FALSE(prog.error.empty());
}

TEST(PngWrite, PeerToolsReadOurFiles) {
  if (!HaveTool("pngtopam")) GTEST_SKIP() << "netpbm pngtopam not installed";
  TVkBitmap bmp = Pattern(7, 5);
  // Only the middle row gets varying alpha, which is enough to force an RGBA file.
  for (int x = 0; x < 7; ++x) bmp.SetAlpha(x, 2, uint8_t(x * 40));
  TIOParams p;
  p.SamplesPerPixel = 4;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WritePng(bmp, p, bytes));
  const std::string png = TempPath("peer.png"), pam = TempPath("peer.pam");
  WriteFile(png, bytes);
  ASSERT_EQ(RunCommand("pngtopam -alphapam " + png + " > " + pam), 0);
  const auto data = ReadFile(pam);
  const std::string text(data.begin(), data.end());
  const size_t body = text.find("ENDHDR\n");
  ASSERT_NE(body, std::string::npos);
  // The 7 is the length of "ENDHDR\n"; after it come four bytes per pixel in the order red, green,
  // blue, alpha. Checking the exact size first keeps the indexing below within the data.
  ASSERT_EQ(data.size(), body + 7 + 7 * 5 * 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint8_t* px = &data[body + 7 + size_t(y * 7 + x) * 4];
      const TRGB c = bmp.Pixels(x, y);
      EXPECT_EQ(px[0], c.r);
      EXPECT_EQ(px[1], c.g);
      EXPECT_EQ(px[2], c.b);
      EXPECT_EQ(px[3], bmp.Alpha(x, y));
    }
}

// An outside encoder makes the file here, so a mistake shared by our own writer and reader cannot
// hide.
TEST(PngWrite, WeReadFilesOfImageMagick) {
  if (!HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick not installed";
  const std::string png = TempPath("im.png");
  // A 4 x 1 gradient with alpha, stored as 16-bit RGBA.
  ASSERT_EQ(RunCommand("/usr/bin/convert -size 4x1 xc:'rgba(255,0,0,0.5)' -depth 16 "
                       "PNG64:" +
                       png + " 2>/dev/null"),
            0);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(ReadFile(png), back, q));
  // The parameters report the file's 16 bits although the bitmap has been reduced to 8 bits per
  // channel.
  EXPECT_EQ(q.BitsPerSample, 16);
  EXPECT_EQ(back.Pixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_NEAR(back.Alpha(3, 0), 128, 1);  // half of 0xFFFF stripped to its high byte
}

TEST(PngWrite, WeReadFilesOfNetpbmAndPngquant) {
  if (!HaveTool("pamtopng") || !HaveTool("pngtopam")) GTEST_SKIP() << "netpbm not installed";
  // A 3 x 2 RGBA PAM through pamtopng, then read by us and compared with pngtopam's decoding.
  const std::string pam = TempPath("np.pam"), png = TempPath("np.png");
  std::string text = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  const uint8_t px[24] = {255, 0, 0, 255, 0,   255, 0,  128, 0, 0, 255, 0,
                          9,   8, 7, 255, 200, 100, 50, 25,  1, 2, 3,   4};
  bytes.insert(bytes.end(), px, px + 24);
  WriteFile(pam, bytes);
  ASSERT_EQ(RunCommand("pamtopng " + pam + " > " + png + " 2>/dev/null"), 0);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadPng(ReadFile(png), back, q));
  // The six pixels run row by row in a 3 x 2 image, so i = 4 is the pixel (1, 1).
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = px + 4 * i;
    EXPECT_EQ(back.Alpha(i % 3, i / 3), p[3]);
    // The colour of a fully transparent pixel is left unchecked, because it is not visible and
    // need not be preserved.
    if (p[3] != 0) {
      EXPECT_EQ(back.Pixels(i % 3, i / 3), (TRGB{p[2], p[1], p[0]}));
    }
  }
  // A plain return, not a skip, so the netpbm checks above still count when only pngquant is
  // absent.
  if (!HaveTool("pngquant")) return;
  // pngquant's palette file with tRNS, native and not.
  const std::string quant = TempPath("np-q.png");
  ASSERT_EQ(RunCommand("pngquant --force --output " + quant + " 16 " + png), 0);
  const auto qbytes = ReadFile(quant);
  EXPECT_EQ(ColorTypeOf(qbytes), 3);
  for (bool native : {false, true}) {
    TVkBitmap b;
    TIOParams r;
    r.NativePixelFormat = native;
    ASSERT_TRUE(ReadPng(qbytes, b, r));
    // Only 8-bit palettes stay native; pngquant packs six colours into fewer bits.
    EXPECT_EQ(b.PixelFormat(), native && DepthOf(qbytes) == 8 ? vk8p : vk24RGB);
    // Pixel 2 is the one with alpha 0 in the source and pixel 0 is opaque red; both must survive
    // the palette in either mode.
    EXPECT_EQ(b.Alpha(2, 0), 0);
    EXPECT_EQ(b.Alpha(0, 0), 255);
    EXPECT_EQ(b.Pixels(0, 0), (TRGB{0, 0, 255}));
  }
}

// Alpha between 0 and 255: colour and alpha together in the palette, a tRNS entry per
// colour up to the last one that is not opaque, opaque entries last; every level comes back.
TEST(PngWrite, PaletteWithPartialAlphaKeepsEveryLevel) {
  TVkBitmap bmp = Pattern(4, 2);
  const uint8_t alphas[8] = {0, 85, 170, 255, 85, 255, 224, 10};
  for (int i = 0; i < 8; ++i) bmp.SetAlpha(i % 4, i / 4, alphas[i]);
  // The bitmap is written once as 24-bit and once as paletted, and both have to give the same
  // palette size and tRNS data.
  for (const TVkPixelFormat format : {vk24RGB, vk8p}) {
    TVkBitmap src;
    src.AssignEx(bmp, false);
    if (format == vk8p) src.SetPixelFormat(vk8p);
    TIOParams p;
    p.SamplesPerPixel = 1;
    p.BitsPerSample = 8;
    p.NativePixelFormat = true;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePng(src, p, bytes));
    EXPECT_EQ(ColorTypeOf(bytes), 3);
    const auto plte = ChunkData(bytes, "PLTE"), trns = ChunkData(bytes, "tRNS");
    // The count is exactly the eight colour and alpha pairs, with no extra entry for
    // PNG_Background as there is when alpha is only 0 or 255.
    EXPECT_EQ(plte.size(), 8u * 3) << PixelFormatName(format);  // eight distinct pairs
    // The alphas are in rising order, and 85 appears twice because two different colours use it.
    // The two opaque entries come last and need no tRNS byte, so six bytes serve eight entries.
    EXPECT_EQ(trns, (std::vector<uint8_t>{0, 10, 85, 85, 170, 224})) << PixelFormatName(format);
    TVkBitmap back;
    TIOParams q;
    ASSERT_TRUE(ReadPng(bytes, back, q));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(back.Alpha(i % 4, i / 4), alphas[i]) << i;
      // The comparison is with src and not bmp, since src is what was written after any conversion
      // to a palette. It includes the pixel with alpha 0, whose colour is kept here.
      EXPECT_EQ(back.Pixels(i % 4, i / 4), src.Pixels(i % 4, i / 4)) << i;
    }
  }
}

}  // namespace
}  // namespace tessaly::testing
