// PCX: every written form reads back at awkward widths, the resolution rule, palettes, planes
// and the run-length writer's runs.
#include <gtest/gtest.h>

#include "io/codecs/pcx/pcx_facts.h"
#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

pcx::THeader HeaderOf(const Bytes& file) {
  pcx::THeader h;
  h.Read(file.data());
  return h;
}

TEST(Pcx, EveryWrittenFormReadsBack) {
  struct TForm {
    int bits, samples, colours;
    TIOPCXCompression compression;
    int planes, bitsPerPixel;
  };
  // The first four members are the request, the last two the header expected for it. Colour counts
  // stay within the palette of their depth (200 of 256, 16 and 9 of 16), so the pixel comparison
  // can demand an exact match.
  const TForm forms[] = {
      {8, 3, 0, ioPCX_RLE, 3, 8},          {8, 3, 0, ioPCX_UNCOMPRESSED, 3, 8},
      {8, 1, 200, ioPCX_RLE, 1, 8},        {4, 1, 16, ioPCX_RLE, 1, 4},
      {4, 1, 9, ioPCX_UNCOMPRESSED, 1, 4}, {1, 1, 0, ioPCX_RLE, 1, 1},
      {8, 4, 0, ioPCX_RLE, 3, 8},  // four samples are written as three
  };
  for (const TForm& f : forms)
    for (int w : {1, 2, 7, 13, 64}) {
      SCOPED_TRACE(std::to_string(f.bits) + "x" + std::to_string(f.samples) + " rle " +
                   std::to_string(f.compression) + " width " + std::to_string(w));
      TVkBitmap src = Pattern(w, 5, f.colours);
      // The source itself becomes black and white before the save; left in 24 bits it would differ
      // from what a one-bit file can hold.
      if (f.bits == 1) src.SetPixelFormat(vk1g);
      std::string error;
      const Bytes file = Save(
          src, ftPCX,
          [&](TIOParams& p) {
            p.BitsPerSample = f.bits, p.SamplesPerPixel = f.samples;
            p.PCX_Compression = f.compression;
          },
          &error);
      ASSERT_FALSE(file.empty()) << error;
      const pcx::THeader h = HeaderOf(file);
      EXPECT_EQ(h.Planes, f.planes);
      EXPECT_EQ(h.BitsPerPixel, f.bitsPerPixel);
      // Rows take an even number of bytes: 7 pixels at 8 bits need 7, so the header must state at
      // least 8.
      EXPECT_EQ(h.BytesPerLine % 2, 0);
      // No type is given, so the format has to be recognised from the bytes; FileType below shows
      // the result.
      TLoaded r = Load(file, ftUnknown);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.params.FileType, ftPCX);
      EXPECT_EQ(SamePixels(r.bitmap, src), "");
    }
}

TEST(Pcx, TwoHundredFiftySixColoursKeepTheirPaletteAtTheEnd) {
  TVkBitmap src = Pattern(40, 20, 200);
  const Bytes file =
      Save(src, ftPCX, [](TIOParams& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 1; });
  // 769 is one marker byte and 256 colours of 3 bytes, counted from the end of the file. The size
  // check keeps the next index from running below zero.
  ASSERT_GT(file.size(), size_t(769));
  EXPECT_EQ(file[file.size() - 769], pcx::kPaletteMarker);
  TLoaded r = Load(file, ftPCX);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.params.ColorMapCount, 256);
  // The file's palette holds every colour of the image.
  TVkBitmap b = r.bitmap;
  // Pattern changes colour every 3 pixels, so steps of 3 from 0 to 39 meet all 14 colours of row
  // 7, its indices 21 to 34.
  for (int x = 0; x < 40; x += 3) {
    const TRGB c = b.Pixels(x, 7);
    EXPECT_NE(std::find(r.params.ColorMap.begin(), r.params.ColorMap.end(), c),
              r.params.ColorMap.end());
  }
  EXPECT_EQ(SamePixels(b, src), "");
}

TEST(Pcx, ResolutionFieldsEqualToTheSizeMeanTheDefault) {
  // The size is chosen to collide with the cases: 72 is the width and 4 the height. One match is
  // enough to turn both values into 300, while 150 and 200 match neither and come back unchanged.
  TVkBitmap src = Pattern(72, 4);
  for (auto [dpiX, dpiY, wantX, wantY] :
       {std::tuple{72, 150, 300, 300}, {96, 4, 300, 300}, {150, 200, 150, 200}, {1, 1, 300, 300}}) {
    const Bytes file = Save(src, ftPCX, [&](TIOParams& p) { p.DpiX = dpiX, p.DpiY = dpiY; });
    TLoaded r = Load(file, ftPCX);
    EXPECT_EQ(r.params.DpiX, wantX) << dpiX << "," << dpiY;
    EXPECT_EQ(r.params.DpiY, wantY) << dpiX << "," << dpiY;
  }
}

TEST(Pcx, OneHundredEqualBytesAreRunsOf63And37) {
  TVkBitmap src = Pattern(100, 1, 1);  // one colour
  const Bytes file =
      Save(src, ftPCX, [](TIOParams& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 3; });
  ASSERT_GT(file.size(), size_t(pcx::kHeaderSize + 4));
  const uint8_t* row = file.data() + pcx::kHeaderSize;  // the red plane
  // A count byte has its two top bits set and keeps the count in the other six, so 63 is the
  // longest run: 100 equal bytes become 0xFF, value, 0xE5, value.
  EXPECT_EQ(row[0], 0xC0 | 63);
  EXPECT_EQ(row[2], 0xC0 | 37);
  EXPECT_EQ(row[1], row[3]);
}

TEST(Pcx, FourBitPlanesAndTwoBitPackedRowsGoThroughTheHeaderPalette) {
  // 4 x 1: planes of 1 bit (pixel 1 has plane bits 0 and 3: index 9), and 2-bit packed indices.
  auto file = [](int bpp, int planes, int bpl, const Bytes& rows) {
    pcx::THeader h;
    h.Encoding = pcx::kEncodingNone, h.BitsPerPixel = uint8_t(bpp), h.Planes = uint8_t(planes);
    // XMax is the last column and not the width: 3 means four pixels.
    h.XMax = 3, h.BytesPerLine = uint16_t(bpl);
    for (int i = 0; i < 16; ++i) h.Palette16[3 * i] = uint8_t(i * 16);  // red = index x 16
    Bytes b(pcx::kHeaderSize + rows.size());
    h.Write(b.data());
    std::copy(rows.begin(), rows.end(), b.begin() + pcx::kHeaderSize);
    return b;
  };
  // A plane's row is 2 bytes here. 0x40 sets pixel 1 in the first and the fourth plane, which
  // count 1 and 8.
  TLoaded planes = Load(file(1, 4, 2, {0x40, 0, 0, 0, 0, 0, 0x40, 0}), ftPCX);
  ASSERT_TRUE(planes.ok) << planes.error;
  EXPECT_EQ(planes.bitmap.Pixels(1, 0).r, 9 * 16);
  EXPECT_EQ(planes.params.BitsPerSample, 4);
  EXPECT_EQ(planes.params.SamplesPerPixel, 1);
  TLoaded packed = Load(file(2, 1, 2, {0x1B, 0}), ftPCX);  // indices 0, 1, 2, 3
  ASSERT_TRUE(packed.ok) << packed.error;
  EXPECT_EQ(packed.bitmap.Pixels(3, 0).r, 3 * 16);
  EXPECT_EQ(packed.params.ColorMapCount, 4);
}

TEST(Pcx, HeaderFailures) {
  pcx::THeader h;
  // The common header of the cases. Each case changes its own copy, so the fields it leaves alone
  // appear in the messages with their defaults, such as manufacturer 10 and encoding 1.
  h.XMax = 3, h.BytesPerLine = 4;
  auto with = [&](auto change) {
    pcx::THeader c = h;
    change(c);
    Bytes b(pcx::kHeaderSize + 800);
    c.Write(b.data());
    return Load(b, ftPCX);
  };
  EXPECT_EQ(with([](pcx::THeader& c) { c.Manufacturer = 9; }).error,
            "PCX header has manufacturer 9, encoding 1 and 8 bits per pixel, not a PCX image");
  EXPECT_EQ(with([](pcx::THeader& c) { c.BitsPerPixel = 16; }).error,
            "PCX header has manufacturer 10, encoding 1 and 16 bits per pixel, not a PCX image");
  EXPECT_EQ(with([](pcx::THeader& c) { c.Planes = 2, c.BitsPerPixel = 8; }).error,
            "PCX with 8 bits per pixel in 2 planes is not supported");
  TVkBitmap src = Pattern(3, 3);
  std::string error;
  EXPECT_TRUE(
      Save(
          src, ftPCX, [](TIOParams& p) { p.BitsPerSample = 2, p.SamplesPerPixel = 3; }, &error)
          .empty());
  EXPECT_EQ(error, "PCX cannot hold 2 bits x 3 samples per pixel (1, 4, 8 or 24 bits in all)");
  // Two bits (a file read with four colours) are written with four.
  const Bytes four = Save(Pattern(3, 3, 4), ftPCX,
                          [](TIOParams& p) { p.BitsPerSample = 2, p.SamplesPerPixel = 1; });
  ASSERT_FALSE(four.empty());
  // Byte 3 of a PCX header is the bits per pixel.
  EXPECT_EQ(four[3], 4);
}

}  // namespace
}  // namespace tessaly::smalltest
