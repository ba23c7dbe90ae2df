// The icon and cursor reader on hand-made files: AND masks, alpha bytes, palette transparency,
// PNG entries, hot spots and hostile directories.
#include <gtest/gtest.h>
#include <zlib.h>

#include "ico/ico_fixture.h"
#include "io/codecs/png/pngfilt.h"

namespace tessaly::icotest {
namespace {

using testing::PutBE;

// 2 x 2 DIB rows (bottom row first) of 32 bits with the given alpha bytes, AND mask bits.
Bytes Dib32(std::vector<uint8_t> alpha, uint8_t andBits) {
  // Each pixel is four bytes with the alpha last, and the first byte (0, 50, 100, 150) tells the
  // pixels apart.
  Bytes colour;
  for (int i = 0; i < 4; ++i)
    colour.insert(colour.end(), {uint8_t(i * 50), 1, 2, alpha[size_t(i)]});
  // Bits 7 and 6 become the first stored row and bits 5 and 4 are shifted up for the second; each
  // row is padded to 4 bytes. For 0x60 the rows start with 0x40 and 0x80, so the bottom right and
  // top left pixels are transparent.
  const Bytes mask = {uint8_t(andBits & 0xC0), 0, 0, 0, uint8_t((andBits << 2) & 0xC0), 0, 0, 0};
  return MakeDib(2, 2, 32, {}, colour, mask);
}

// The side goes only into the directory entry, not into the DIB's own header. The 4 x 1 bitmap
// below is wrapped with the default side 2 and still has to give four pixels.
Bytes OneEntry(Bytes dib, uint16_t type = 1, uint8_t side = 2) {
  IconImage im;
  im.width = im.height = side;
  im.data = std::move(dib);
  return MakeIcon(type, {im});
}

// In the first case every AND bit is set, which would make all pixels transparent, yet the alpha
// bytes are expected: they win as soon as they carry information. Only when all of them are 0 does
// the AND mask decide.
TEST(IcoRead, ThirtyTwoBitAlphaOrTheAndMask) {
  struct Case {
    const char* name;
    std::vector<uint8_t> alpha;
    uint8_t andBits;            // bits 7, 6: bottom row; 5, 4: top row
    std::vector<uint8_t> want;  // mask values, top row first
  } cases[] = {{"alpha bytes", {10, 20, 30, 40}, 0xF0, {30, 40, 10, 20}},
               {"all 0: the AND mask", {0, 0, 0, 0}, 0x60, {0, 255, 255, 0}},
               {"all 255: opaque", {255, 255, 255, 255}, 0x00, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    std::string error;
    ASSERT_TRUE(ReadIcon(OneEntry(Dib32(c.alpha, c.andBits)), bmp, p, mask, &error)) << error;
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 4);
    EXPECT_EQ(p.ICO_Format, vkifICO);
    // An empty list in the table means that no mask may be returned at all.
    ASSERT_EQ(mask != nullptr, !c.want.empty());
    if (mask) {
      const std::vector<uint8_t> got = {mask->Scanline(0)[0], mask->Scanline(0)[1],
                                        mask->Scanline(1)[0], mask->Scanline(1)[1]};
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(IcoRead, PaletteEntriesTakeTheBackgroundWhereTransparent) {
  // 2 x 1, 4 bits: indices 1 and 2; the AND mask makes pixel 1 transparent.
  const std::vector<TRGB> palette = {TRGB{0, 0, 0}, TRGB{0, 0, 255}, TRGB{0, 255, 0}};
  std::vector<TRGB> pal16 = palette;
  // A 4-bit DIB carries 16 palette entries, so the three in use are filled up.
  pal16.resize(16, TRGB{9, 9, 9});
  // The high nibble is the left pixel, so 0x12 gives indices 1 and 2; 0x40 sets the AND bit of
  // pixel 1 only.
  const Bytes file = OneEntry(MakeDib(2, 1, 4, pal16, {0x12, 0, 0, 0}, {0x40, 0, 0, 0}));
  for (bool native : {false, true}) {
    SCOPED_TRACE(native ? "native" : "24-bit");
    TVkBitmap bmp;
    TIOParams p;
    p.NativePixelFormat = native;
    p.ICO_Background = TRGB{10, 20, 30};
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadIcon(file, bmp, p, mask));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Scanline(0)[0], 255);
    EXPECT_EQ(mask->Scanline(0)[1], 0);
    // Natively the 4-bit indices are widened to one byte each and the transparent pixel keeps
    // index 2; only the 24-bit result has the background painted in. BitsPerSample still reports
    // the 4 bits of the file.
    if (native) {
      EXPECT_EQ(bmp.PixelFormat(), vk8p);
      EXPECT_EQ(bmp.Scanline(0)[1], 2);
    } else {
      EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
      EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0, 0, 255}));
      EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{10, 20, 30}));
    }
    EXPECT_EQ(p.BitsPerSample, 4);
  }
}

TEST(IcoRead, OneBitTransparentPixelsShowTheBackgroundOrItsOpposite) {
  // Four pixels: colour bits 0 1 0 1, AND bits 0 0 1 1.
  const Bytes file = OneEntry(
      MakeDib(4, 1, 1, {TRGB{0, 0, 0}, TRGB{255, 255, 255}}, {0x50, 0, 0, 0}, {0x30, 0, 0, 0}));
  struct Case {
    TRGB background;
    std::vector<bool> bits;
  } cases[] = {{TRGB{255, 255, 255}, {false, true, true, false}},
               {TRGB{0, 0, 0}, {false, true, false, true}}};
  // Under a set AND bit the colour bit is combined with the background by exclusive or. On white,
  // pixels 2 and 3 (colour bits 0 and 1) become 1 and 0; on black they stay 0 and 1. Pixels 0 and
  // 1 are opaque and never change.
  for (const Case& c : cases) {
    TVkBitmap bmp;
    TIOParams p;
    p.ICO_Background = c.background;
    TIOMaskPtr mask;
    ASSERT_TRUE(ReadIcon(file, bmp, p, mask));
    ASSERT_EQ(bmp.PixelFormat(), vk1g);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.Pixels_vk1g(x, 0), c.bits[size_t(x)]) << x;
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Scanline(0)[2], 0);
  }
}

TEST(IcoRead, TwentyFourBitsWithoutAWholeMaskAreOpaque) {
  Bytes dib = MakeDib(1, 1, 24, {}, {1, 2, 3, 0}, {0x80, 0, 0, 0});
  for (bool cut : {false, true}) {
    TVkBitmap bmp;
    TIOParams p;
    TIOMaskPtr mask;
    Bytes d = dib;
    // Two of the four bytes of the only AND row are lost. The entry's byte count follows the
    // shortened data, so the file is consistent and just the mask is dropped.
    if (cut) d.resize(d.size() - 2);
    ASSERT_TRUE(ReadIcon(OneEntry(d, 1, 1), bmp, p, mask));
    EXPECT_EQ(mask != nullptr, !cut);
    EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{1, 2, 3}));
  }
}

Bytes PngOf(TVkBitmap& bmp) {
  TIOParams p;
  // Four samples per pixel make the PNG carry alpha, which the entry test below reads back.
  p.SamplesPerPixel = 4;
  Bytes out;
  testing::WriteBytesWith(out,
                          [&](TStream& s, TProgressRec& pr) { PNGWriteStream(s, bmp, p, pr); });
  return out;
}

TEST(IcoRead, PngEntriesGoThroughThePngCodec) {
  TVkBitmap src(256, 256, vk24RGB, 0);
  src.SetPixels(3, 4, TRGB{1, 2, 3});
  src.SetAlpha(5, 6, 77);
  IconImage im;  // width and height bytes 0: 256
  im.data = PngOf(src);
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  std::string error;
  ASSERT_TRUE(ReadIcon(MakeIcon(1, {im}), bmp, p, mask, &error)) << error;
  EXPECT_EQ(bmp.Width(), 256);
  EXPECT_EQ(p.ICO_Format, vkifPNG);
  EXPECT_EQ(p.ICO_Sizes[0], (TIOSize{256, 256}));
  EXPECT_EQ(p.ImageCount(), 1);
  EXPECT_EQ(bmp.Pixels(3, 4), (TRGB{1, 2, 3}));
  ASSERT_TRUE(bmp.AlphaChannelOpt());
  EXPECT_EQ(bmp.Alpha(5, 6), 77);
}

TEST(IcoRead, AnIconThatIsABitmapLoadsAsTheBitmap) {
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadIcon(testing::BmpFile(), bmp, p, mask));
  EXPECT_EQ(bmp.Width(), 1);
}

TEST(IcoRead, CursorsReportTheirHotSpot) {
  IconImage im;
  im.width = im.height = 1;
  // In a cursor these two directory fields hold the hot spot, so the 9 must not be taken for a
  // depth: the 8 bits and 3 samples expected below come from the 24-bit DIB header.
  im.planes = 7;
  im.bitCount = 9;
  im.data = MakeDib(1, 1, 24, {}, {1, 2, 3, 0}, {0, 0, 0, 0});
  TVkBitmap bmp;
  TIOParams p;
  TIOMaskPtr mask;
  ASSERT_TRUE(ReadIcon(MakeIcon(2, {im}), bmp, p, mask, nullptr, true));
  EXPECT_EQ(p.CUR_XHotSpot, 7);
  EXPECT_EQ(p.CUR_YHotSpot, 9);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 3);
}

// A PNG whose IHDR claims Width x Height (CRC fixed so that libpng accepts the header).
Bytes PngClaiming(uint32_t w, uint32_t h) {
  TVkBitmap one(1, 1, vk24RGB, 0);
  Bytes png = PngOf(one);
  Bytes size;
  PutBE(size, w, 4);
  PutBE(size, h, 4);
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
  // hence offset 16.
  std::copy(size.begin(), size.end(), png.begin() + 16);
  // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and is stored
  // right after them at 29.
  const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
  Bytes c;
  PutBE(c, crc, 4);
  std::copy(c.begin(), c.end(), png.begin() + 29);
  return png;
}

TEST(IcoRead, HostileDirectoriesFailWithTheirNumbers) {
  const Bytes good = OneEntry(Dib32({1, 2, 3, 4}, 0));
  // Takes the file by value, so each case patches its own copy, writing n bytes with the lowest
  // first. In a file with one entry, offset 2 is the type, 4 the count, 7 the height, 9 the
  // reserved byte, 18 the image offset and 22 the start of the DIB header.
  auto with = [](Bytes b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
  };
  IconImage huge;
  huge.data = PngClaiming(100000, 100000);
  IconImage nothing;
  nothing.width = nothing.height = 2;
  nothing.bitCount = 0;
  // With the directory's bit count and colour count also 0, nothing is left from which a depth
  // could be derived.
  nothing.data = with(Dib32({1, 2, 3, 4}, 0), 14, 0, 2);  // header bit count 0
  struct Case {
    const char* name;
    Bytes file;
    int index;
    const char* reason;
  } cases[] = {
      {"index beyond the count", good, 1, "image index 1 is outside the file's 1 images"},
      {"negative index", good, -1, "image index -1"},
      {"directory beyond the file", with(good, 4, 500, 2), 0, "directory of 500 entries"},
      {"image offset beyond the file", with(good, 18, 0x7FFFFFF0, 4), 0, "offset 2147483632"},
      {"reserved byte, not square", with(with(good, 9, 1, 1), 7, 3, 1), 0, "reserved byte 1"},
      {"bitmap header beyond the file", with(good, 22, 0x10000, 4), 0, "header size 65536"},
      {"no bit count, no colours", MakeIcon(1, {nothing}), 0, "neither a bit count"},
      {"PNG claiming a huge size", MakeIcon(1, {huge}), 0, "100000"},
      {"type 3", with(good, 2, 3, 2), 0, "type 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVkBitmap bmp;
    TIOParams p;
    p.SetImageIndex(c.index);
    TIOMaskPtr mask;
    std::string error;
    EXPECT_FALSE(ReadIcon(c.file, bmp, p, mask, &error));
    // The message must contain the offending value, so a failure for some other reason does not
    // pass.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tessaly::icotest
