// The BMP reader on hand-made files: alpha rules, palettes, bit fields, run-length codes and
// hostile headers.
#include <gtest/gtest.h>

#include "bmp/bmp_fixture.h"

namespace tessaly::bmptest {
namespace {

using testing::PutLE;

// 2 x 2 pixels of 32 bits, bottom row first, with the given alpha bytes.
Bytes Rgba32(std::vector<uint8_t> alpha, bool topDown = false, uint32_t header = 40) {
  BmpSpec s;
  s.headerSize = header;
  s.bits = 32;
  // A negative height marks a file whose first row is the top one.
  if (topDown) s.height = -2;
  // The blue bytes 0, 10, 20, 30 number the pixels in file order, so a test can tell which pixel
  // an alpha value belongs to.
  for (int i = 0; i < 4; ++i)
    s.pixels.insert(s.pixels.end(), {uint8_t(10 * i), 20, 30, alpha[size_t(i)]});
  return MakeBmp(s);
}

// Alpha that is 0 everywhere is taken as an unused fourth byte, and 255 everywhere says nothing
// beyond opaque, so neither yields a mask; mixed values do.
TEST(BmpRead, AlphaOfThirtyTwoBitFilesFollowsTheAllZeroAllOpaqueRule) {
  struct Case {
    const char* name;
    std::vector<uint8_t> alpha;
    bool hasMask;
  } cases[] = {{"all 0", {0, 0, 0, 0}, false},
               {"all 255", {255, 255, 255, 255}, false},
               {"mixed", {0, 128, 255, 7}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(Rgba32(c.alpha), bmp, p, mask));
    EXPECT_EQ(mask != nullptr, c.hasMask);
    EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
    EXPECT_EQ(p.BitsPerSample, 8);
    // The parameters describe the file, so four samples are reported even where the bitmap has
    // three and no mask was made.
    EXPECT_EQ(p.SamplesPerPixel, 4);
    if (mask) {  // file row 0 is the bottom image row
      EXPECT_EQ(mask->Scanline(1)[0], 0);
      EXPECT_EQ(mask->Scanline(1)[1], 128);
      EXPECT_EQ(mask->Scanline(0)[0], 255);
      EXPECT_EQ(mask->Scanline(0)[1], 7);
    }
  }
}

// In a top-down file row 0 is image row 0, so pixel 1 (blue 10, alpha 128) lands at (1, 0) and
// pixel 3 (blue 30, alpha 7) at (1, 1). Colour and alpha are checked in pairs because both must be
// placed in the same row order; a mask flipped alone would put 7 beside blue 10.
TEST(BmpRead, TopDownAlphaStaysOnTheRowOfItsPixel) {
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(Rgba32({0, 128, 255, 7}, true), bmp, p, mask));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->Scanline(0)[1], 128);
  EXPECT_EQ(bmp.Pixels(1, 0).b, 10);
  EXPECT_EQ(mask->Scanline(1)[1], 7);
  EXPECT_EQ(bmp.Pixels(1, 1).b, 30);
}

// With NativePixelFormat set, alpha stays in the fourth byte of each pixel. Four zeros become 255,
// or the whole picture would be invisible, while a uniform 9 is kept as it is.
TEST(BmpRead, ThirtyTwoBitsNativeKeepsRgbaAndAllZeroAlphaLoadsOpaque) {
  for (uint8_t a : {uint8_t(0), uint8_t(9)}) {
    TVkBitmap bmp;
    TIOParams p;
    p.NativePixelFormat = true;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(Rgba32({a, a, a, a}), bmp, p, mask));
    EXPECT_EQ(bmp.PixelFormat(), vk32RGB);
    EXPECT_EQ(bmp.Scanline(0)[3], a == 0 ? 255 : a);
  }
}

TEST(BmpRead, FortyByteBitFieldsAtThirtyTwoBitsHaveNoAlpha) {
  BmpSpec s;
  s.bits = 32;
  s.compression = 3;
  s.masks = {0xFF0000, 0xFF00, 0xFF};
  // The fourth bytes 0, 60, 120, 180 would pass for mixed alpha, but the three masks cover only
  // the lower 24 bits, so no mask may come of them.
  for (int i = 0; i < 4; ++i) s.pixels.insert(s.pixels.end(), {1, 2, 3, uint8_t(i * 60)});
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
  EXPECT_FALSE(mask);
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{1, 2, 3}));
}

// A palette of pure black and white loads as one bit in either order, and the pixels still show
// the palette's colours: under white, black a 0 bit reads as white. Red and blue do not fit vk1g,
// so that file is expanded to 24 bits.
TEST(BmpRead, OneBitPalettes) {
  const TRGB white{255, 255, 255}, black{0, 0, 0}, red{0, 0, 255}, blue{255, 0, 0};
  struct Case {
    const char* name;
    std::vector<TRGB> palette;
    TVkPixelFormat format;
    TRGB left, right;  // bits 0 then 1
  } cases[] = {{"black, white", {black, white}, vk1g, black, white},
               {"white, black inverted", {white, black}, vk1g, white, black},
               {"red, blue", {red, blue}, vk24RGB, red, blue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s;
    s.bits = 1;
    s.width = 2;
    s.height = 1;
    s.palette = c.palette;
    s.pixels = {0x40, 0, 0, 0};  // pixel 0 bit 0, pixel 1 bit 1
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
    EXPECT_EQ(bmp.PixelFormat(), c.format);
    EXPECT_EQ(bmp.Pixels(0, 0), c.left);
    EXPECT_EQ(bmp.Pixels(1, 0), c.right);
    EXPECT_EQ(p.BitsPerSample, 1);
  }
}

// Each field is moved until the top bit of its mask lands on bit 7, and the bits below stay 0.
// Under mask 0x30 the word 0x3F holds 3, stored as 0xC0; under 0x0E it holds 7, stored as 0xE0. A
// field wider than 8 bits keeps its top 8, so 0x1234 under 0xFFFF gives 0x12, and an empty mask
// gives 0. The masks are listed red first, TRGB blue first.
TEST(BmpRead, SixteenBitChannelsAreShiftedNotReplicated) {
  struct Case {
    const char* name;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint16_t word;
    TRGB want;
  } cases[] = {{"5-5-5", 0, {}, 0x7FFF, {0xF8, 0xF8, 0xF8}},
               {"5-6-5", 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {0xF8, 0xFC, 0xF8}},
               {"2-3-1 masks", 3, {0x30, 0x0E, 0x01}, 0x3F, {0x80, 0xE0, 0xC0}},
               {"zero masks", 3, {0, 0, 0}, 0xFFFF, {0, 0, 0}},
               {"overlapping masks", 3, {0xFFFF, 0xFFFF, 0xFF00}, 0x1234, {0x12, 0x12, 0x12}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s;
    s.bits = 16;
    s.width = 1;
    s.height = 1;
    s.compression = c.compression;
    s.masks = c.masks;
    // The word is stored low byte first, and two bytes pad the row to four.
    s.pixels = {uint8_t(c.word), uint8_t(c.word >> 8), 0, 0};
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
    EXPECT_EQ(bmp.Pixels(0, 0), c.want);
  }
}

TEST(BmpRead, ResolutionAndVersionAreReported) {
  struct Case {
    uint32_t header;
    TIOBMPVersion version;
  } cases[] = {{12, ioBMP_BMOS2V1}, {40, ioBMP_BM3}, {56, ioBMP_V3}, {64, ioBMP_BMOS2V2},
               {108, ioBMP_V4},     {124, ioBMP_V5}, {16, ioBMP_BM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    BmpSpec s;
    s.headerSize = c.header;
    // 11811 pixels per metre times 0.0254 is 299.9994 per inch, reported as 300.
    s.ppm = 11811;
    s.pixels = Bytes(16, 0x55);
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
    EXPECT_EQ(p.BMP_Version, c.version);
    EXPECT_EQ(p.ImageCount(), 1);
    // Headers of 12 and 16 bytes end before the resolution fields, so they have no value to
    // compare.
    if (c.header != 12 && c.header != 16) {
      EXPECT_EQ(p.DpiX, 300);
    }
    EXPECT_EQ(bmp.Pixels(1, 1), (TRGB{0x55, 0x55, 0x55}));
  }
}

// RLE8 on a 4 x 3 image with every code: runs, a literal, delta, end of line and end of bitmap.
TEST(BmpRead, RunLengthCodesLandWhereTheyPoint) {
  // The literal starts at x = 2: 1 goes to x = 2, 2 to x = 3, and 3, already past the edge,
  // overwrites the 2, leaving 9 9 1 3. The run of nine 5s starts at x = 2 on file row 2 and piles
  // up on x = 3 in the same way. File row 1 is only crossed by the delta.
  BmpSpec s;
  s.bits = 8;
  s.compression = 1;
  s.width = 4;
  s.height = 3;
  s.palette.resize(256);
  for (int i = 0; i < 256; ++i) s.palette[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  s.pixels = {2, 9,              // file row 0: 9 9
              0, 3, 1, 2, 3, 0,  // literal 1 2 3 (padded): row 0 = 9 9 1 2... clipped at 4
              0, 0,              // end of line
              0, 2, 1, 1,        // delta: one right, one row up -> row 2, column 1
              1, 7,              // 7 at (1, file row 2)
              9, 5,              // a run past the right edge lands on the last pixel
              0, 1};
  TVkBitmap bmp;
  TIOParams p;
  // The native format keeps the palette indexes, so the checks see what the codes wrote and not
  // the colours they stand for.
  p.NativePixelFormat = true;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
  ASSERT_EQ(bmp.PixelFormat(), vk8p);
  // The file is bottom-up: file row 0 of the three is scanline 2.
  auto at = [&](int x, int fileRow) { return int(bmp.Scanline(2 - fileRow)[x]); };
  EXPECT_EQ(at(0, 0), 9);
  EXPECT_EQ(at(1, 0), 9);
  EXPECT_EQ(at(2, 0), 1);
  EXPECT_EQ(at(3, 0), 3);  // the literal's last pixel stayed on the edge
  EXPECT_EQ(at(0, 1), 0);  // skipped pixels keep index 0
  EXPECT_EQ(at(1, 2), 7);
  EXPECT_EQ(at(2, 2), 5);
  EXPECT_EQ(at(3, 2), 5);
  EXPECT_EQ(p.BMP_Compression, ioBMP_RLE);
}

// A run's byte gives two indexes, the high nibble first, so 0x12 repeated gives 1, 2, 1 across the
// three columns. Blue is 16 times the index, hence 16, 32, 16.
TEST(BmpRead, Rle4AlternatesNibblesAndDropsPixelsPastTheEdge) {
  BmpSpec s;
  s.bits = 4;
  s.compression = 2;
  s.width = 3;
  s.height = 1;
  s.palette.resize(16);
  for (int i = 0; i < 16; ++i) s.palette[size_t(i)] = TRGB{uint8_t(16 * i), 0, 0};
  s.pixels = {5, 0x12, 0, 1};  // 1 2 1 2 1: the last two beyond the edge
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
  EXPECT_EQ(bmp.Pixels(0, 0).b, 16);
  EXPECT_EQ(bmp.Pixels(1, 0).b, 32);
  EXPECT_EQ(bmp.Pixels(2, 0).b, 16);
}

TEST(BmpRead, IndexesBeyondThePaletteAreBlack) {
  BmpSpec s;
  s.bits = 8;
  s.width = 2;
  s.height = 1;
  // With two colours declared, index 200 has no entry and must give black instead of a read past
  // the palette; the count reported is the file's 2, not the 256 that 8 bits allow.
  s.colorsUsed = 2;
  s.palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  s.pixels = {1, 200, 0, 0};
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadBmp(MakeBmp(s), bmp, p, mask));
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{4, 5, 6}));
  EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(p.ColorMapCount, 2);
}

TEST(BmpRead, ParamsOnlyReadsTheHeaderWithoutPixels) {
  BmpSpec s;
  s.width = 7;
  s.height = -5;
  s.pixels = Bytes(5 * 24, 0);
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  const Bytes file = MakeBmp(s);
  TBufferStream stream(file.data(), int64_t(file.size()));
  testing::TTestProgress progress;
  // The flag before the progress record asks for the parameters alone. The size comes back with
  // the sign of the height removed, and the bitmap must stay unallocated.
  BMPReadStream(stream, bmp, 0, false, mask, false, true, progress.rec, p);
  EXPECT_FALSE(progress.aborting);
  EXPECT_EQ(p.Width, 7);
  EXPECT_EQ(p.Height, 5);
  EXPECT_TRUE(bmp.IsEmpty());
}

TEST(BmpRead, HeaderlessBitmapsOfIconsRead) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.pixels = {1, 2, 3, 0};
  const Bytes file = MakeBmp(s);
  // The first 14 bytes are the file header, which holds the signature and the pixel offset.
  // Without them the reader must find the pixels from the info header itself; the flag after the
  // mask tells it so.
  const Bytes dib(file.begin() + 14, file.end());
  TBufferStream stream(dib.data(), int64_t(dib.size()));
  testing::TTestProgress progress;
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  BMPReadStream(stream, bmp, 0, false, mask, true, false, progress.rec, p);
  ASSERT_FALSE(progress.aborting) << progress.error;
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{1, 2, 3}));
}

// Every header whose numbers cannot be right fails with a reason naming them, before any
// allocation out of proportion to the file.
TEST(BmpRead, HostileHeadersFailWithTheirNumbers) {
  auto spec = [] {
    BmpSpec s;
    s.pixels = Bytes(16, 0);
    return s;
  };
  // Overwrites n bytes at an offset with v, low byte first. The file is taken by value, so good
  // stays intact and calls can be nested to change several fields.
  auto with = [](Bytes b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
  };
  const Bytes good = MakeBmp(spec());
  // Offsets into the file: 0 signature, 10 pixel offset, 14 header size, 18 width, 22 height, 28
  // bits per pixel, 30 compression. The good file has two rows of 8 bytes (6 of pixels, 2 of
  // padding), so cutting 4 bytes leaves one whole row.
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"signature", with(good, 0, 'X', 1), "signature"},
      {"header beyond the file", with(good, 14, 100000, 4), "header size 100000"},
      {"header below 12", with(good, 14, 8, 4), "header size 8"},
      {"INT_MIN height", with(good, 22, 0x80000000u, 4), "height -2147483648"},
      {"negative width", with(good, 18, uint32_t(-3), 4), "width -3"},
      {"width whose rows overflow", with(good, 18, 0x7FFFFFFF, 4), "pixels"},
      {"33 bits", with(good, 28, 33, 2), "33 bits"},
      {"pixel offset beyond the file", with(good, 10, 0x10000000, 4), "offset 268435456"},
      {"RLE8 claiming a huge image", with(with(with(good, 30, 1, 4), 28, 8, 2), 18, 60000, 4),
       "60000 x 2"},
      {"RLE4 at 8 bits", with(with(good, 30, 2, 4), 28, 8, 2), "not supported"},
      {"zero width", with(good, 18, 0, 4), "0 x 2"},
      {"truncated rows", Bytes(good.begin(), good.end() - 4), "after 1 of 2 rows"},
      {"truncated header", Bytes(good.begin(), good.begin() + 30), "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    std::string error;
    EXPECT_FALSE(ReadBmp(c.file, bmp, p, mask, &error));
    // The reason is looked for as a part of the message, so the wording around it may change but
    // the numbers may not.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tessaly::bmptest
