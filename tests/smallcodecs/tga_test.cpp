// Targa: every form the writer makes reads back, 32-bit alpha, the four origins, runs across
// rows, colour maps with a first index, and the extension area's fields.
#include <gtest/gtest.h>

#include "io/codecs/tga/tga_facts.h"
#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

// Fills a THeader and lets its Write lay out the 18 bytes, so a test appends only what follows the
// header: the colour map, then the pixels. The four map arguments default to 0, which describes a
// file without a colour map.
Bytes Header(uint8_t type, int w, int h, int depth, uint8_t desc, int mapType = 0, int mapFirst = 0,
             int mapLength = 0, int mapBits = 0) {
  tga::THeader hd;
  hd.ColorMapType = uint8_t(mapType), hd.ImageType = type;
  hd.MapFirst = uint16_t(mapFirst), hd.MapLength = uint16_t(mapLength);
  hd.MapEntryBits = uint8_t(mapBits);
  hd.Width = uint16_t(w), hd.Height = uint16_t(h), hd.PixelDepth = uint8_t(depth);
  hd.Descriptor = desc;
  Bytes b(tga::kHeaderSize);
  hd.Write(b.data());
  return b;
}

// bits and samples are what the test asks of the writer and need not be the depth read back: 16
// colours are asked for with 4 bits and load as 8.
struct TForm {
  const char* name;
  int bits, samples;
  bool compressed, gray, alpha;
  int colours;  // distinct colours of the test image (0: many)
};

TEST(Tga, EveryWrittenFormReadsBack) {
  const TForm forms[] = {
      {"24-bit raw", 8, 3, false, false, false, 0},  {"24-bit rle", 8, 3, true, false, false, 0},
      {"32-bit alpha", 8, 4, true, false, true, 0},  {"8-bit map", 8, 1, true, false, false, 40},
      {"16 colours", 4, 1, false, false, false, 12}, {"8-bit gray", 8, 1, true, true, false, 0},
      {"1-bit", 1, 1, false, false, false, 0},
  };
  // 13 is no multiple of 8, so a 1-bit row ends in a partly used byte; 256 pixels exceed the 128
  // that one packet can hold, so a compressed row needs at least two packets.
  for (const TForm& f : forms)
    for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {256, 3}}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      TVkBitmap src = Pattern(w, h, f.colours);
      // Going through vk8g and back leaves 24-bit pixels that are already gray, so an 8-bit gray
      // file can hold them without loss.
      if (f.gray) src.SetPixelFormat(vk8g), src.SetPixelFormat(vk24RGB);
      if (f.bits == 1) src.SetPixelFormat(vk1g);
      // The + 1 gives the 1 x 1 image alpha 1 rather than 0, because a file whose alpha bytes are
      // all 0 loads as opaque.
      if (f.alpha)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) src.SetAlpha(x, y, uint8_t((x * 40 + y + 1) & 0xFF));
      std::string error;
      const Bytes file = Save(
          src, ftTGA,
          [&](TIOParams& p) {
            p.BitsPerSample = f.bits, p.SamplesPerPixel = f.samples;
            p.TGA_Compressed = f.compressed, p.TGA_GrayLevel = f.gray;
          },
          &error);
      ASSERT_FALSE(file.empty()) << error;
      TLoaded r = Load(file, ftUnknown);  // by content
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.params.FileType, ftTGA);
      EXPECT_EQ(SamePixels(r.bitmap, src), "");
      EXPECT_EQ(r.params.BitsPerSample, f.bits == 4 ? 8 : f.bits);  // 16 colours in 8-bit indices
      // 1 and 4 bits, and 32 bits with a mask, are written raw.
      EXPECT_EQ(r.params.TGA_Compressed, f.compressed && f.bits == 8 && !f.alpha);
    }
}

TEST(Tga, AlphaBytesAllZeroLoadOpaque) {
  for (uint8_t a : {uint8_t(0), uint8_t(128)}) {
    // Descriptor 0x28 is 8 alpha bits in the low nibble plus 0x20 for rows stored top-down.
    Bytes f = Header(2, 2, 1, 32, 0x28);
    for (int i = 0; i < 2; ++i) f.insert(f.end(), {10, 20, 30, a});
    TLoaded r = Load(f, ftTGA);
    ASSERT_TRUE(r.ok) << r.error;
    // With 0 in both pixels the channel is dropped and alpha reads as 255; with 128 it is kept as
    // stored.
    EXPECT_EQ(r.bitmap.HasAlphaChannel(), a != 0);
    EXPECT_EQ(RGBAAt(r.bitmap, 1, 0), (TRGBA{10, 20, 30, uint8_t(a ? a : 255)}));
  }
}

TEST(Tga, FourOriginsAndRunsAcrossRows) {
  // A 3 x 2 image, rows stored as the origin says; one run packet of 4 crosses the row end.
  const TRGB A{1, 1, 1}, B{2, 2, 2}, C{3, 3, 3};
  // First stored row: A A A, second: A B C (stored order left to right).
  for (uint8_t desc : {uint8_t(0x00), uint8_t(0x20), uint8_t(0x10), uint8_t(0x30)}) {
    SCOPED_TRACE(int(desc));
    Bytes f = Header(10, 3, 2, 24, desc);
    // 0x83 is a run of (0x83 & 0x7F) + 1 = 4 pixels: three A fill the first stored row and the
    // fourth opens the second. 0x01 is a raw packet of two pixels, B and C. A decoder that dropped
    // the rest of a run at the row end would misread the second row.
    f.insert(f.end(), {0x83, A.b, A.g, A.r, 0x01, B.b, B.g, B.r, C.b, C.g, C.r});
    TLoaded r = Load(f, ftTGA);
    ASSERT_TRUE(r.ok) << r.error;
    TVkBitmap& b = r.bitmap;
    // Expected rows, top first.
    std::vector<std::vector<TRGB>> want;
    if (desc == 0x00) want = {{A, B, C}, {A, A, A}};  // bottom-up
    if (desc == 0x20) want = {{A, A, A}, {A, B, C}};  // top-down
    if (desc == 0x10) want = {{C, B, A}, {A, A, A}};  // bottom-up, right to left
    if (desc == 0x30) want = {{A, A, A}, {C, B, A}};  // top-down, right to left
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixels(x, y), want[y][x]) << x << "," << y;
  }
}

TEST(Tga, ColourMapsOfEveryEntrySizeWithAFirstIndex) {
  // Map entries 5..6; pixel values 5 and 6 name them, 0 lies outside the map.
  struct TMap {
    int bits;
    Bytes entries;
    TRGB second;
    uint8_t alpha;
  };
  // The 15 and 16-bit entries are the little-endian words 0x7C00 (red 31) and 0x03E0 (green 31); a
  // five-bit 31 becomes 31 * 8 = 248, not 255.
  for (const TMap& m : {TMap{24, {0, 0, 255, 0, 255, 0}, TRGB{0, 255, 0}, 255},
                        TMap{32, {0, 0, 255, 255, 0, 255, 0, 100}, TRGB{0, 255, 0}, 100},
                        TMap{16, {0x00, 0x7C, 0xE0, 0x03}, TRGB{0, 248, 0}, 255},
                        TMap{15, {0x00, 0x7C, 0xE0, 0x03}, TRGB{0, 248, 0}, 255}}) {
    SCOPED_TRACE(m.bits);
    Bytes f = Header(1, 3, 1, 8, 0x20, 1, 5, 2, m.bits);
    f.insert(f.end(), m.entries.begin(), m.entries.end());
    f.insert(f.end(), {5, 6, 0});
    TLoaded r = Load(f, ftTGA);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bitmap.Pixels(0, 0), (TRGB{0, 0, uint8_t(m.bits >= 24 ? 255 : 248)}));
    EXPECT_EQ(RGBAAt(r.bitmap, 1, 0), (TRGBA{m.second.b, m.second.g, m.second.r, m.alpha}));
    // Index 0 lies below the first index 5, so it reads as black and does not fail the load.
    EXPECT_EQ(r.bitmap.Pixels(2, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(r.params.ColorMapCount, 2);
  }
}

TEST(Tga, ExtensionAreaRoundTrip) {
  TVkBitmap src = Pattern(5, 4);
  const Bytes file = Save(src, ftTGA, [](TIOParams& p) {
    p.TGA_Author = "Ada";
    p.TGA_ImageName = "glyph sheet";
    p.TGA_Descriptor = "id text";
    p.TGA_Date = TIODateTime{2024, 2, 29, 13, 45, 7};
    p.TGA_Background = TRGB{30, 20, 10};
    p.TGA_AspectRatio = 1.5;
    // The last digit shows the precision kept: 1.23456 * 10000 is stored as 12345, cut and not
    // rounded up, so 1.2345 comes back.
    p.TGA_Gamma = 1.23456;
    p.TGA_XPos = 7, p.TGA_YPos = 9;
  });
  ASSERT_FALSE(file.empty());
  // Footer: the extension offset, then the signature.
  const uint8_t* footer = file.data() + file.size() - tga::kFooterSize;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(footer + 8)), "TRUEVISION-XFILE.");
  const uint8_t* ext = file.data() + tga::LE32(footer);
  EXPECT_EQ(tga::LE16(ext), tga::kExtensionSize);
  // 1.5 is stored as two 16-bit numbers, 15000 over 10000.
  EXPECT_EQ(tga::LE16(ext + tga::kExtAspect), 15000);
  EXPECT_EQ(tga::LE16(ext + tga::kExtAspect + 2), 10000);
  EXPECT_EQ(tga::LE16(ext + tga::kExtGamma), 12345);
  TLoaded r = Load(file, ftTGA);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.params.TGA_Author, "Ada");
  EXPECT_EQ(r.params.TGA_ImageName, "glyph sheet");
  EXPECT_EQ(r.params.TGA_Descriptor, "id text");
  EXPECT_EQ(r.params.TGA_Date, (TIODateTime{2024, 2, 29, 13, 45, 7}));
  EXPECT_EQ(r.params.TGA_Background, (TRGB{30, 20, 10}));
  EXPECT_DOUBLE_EQ(r.params.TGA_AspectRatio, 1.5);
  EXPECT_DOUBLE_EQ(r.params.TGA_Gamma, 1.2345);
  EXPECT_EQ(r.params.TGA_XPos, 7);
  EXPECT_EQ(r.params.TGA_YPos, 9);
}

TEST(Tga, AlphaIsWrittenAsRaw32BitsEvenWhenCompressionIsAsked) {
  TVkBitmap src = Pattern(6, 3);
  src.SetAlpha(2, 1, 77);
  const Bytes file = Save(src, ftTGA, [](TIOParams& p) {
    p.TGA_Compressed = true;
    // Three samples are asked for, yet the alpha channel makes the writer store four, 32 bits a
    // pixel.
    p.BitsPerSample = 8, p.SamplesPerPixel = 3;
  });
  ASSERT_GE(file.size(), size_t(tga::kHeaderSize));
  EXPECT_EQ(file[2], 2);    // true colour, not run-length
  EXPECT_EQ(file[16], 32);  // depth
  EXPECT_EQ(file[17], 0x28);
  TLoaded r = Load(file, ftTGA);
  EXPECT_EQ(RGBAAt(r.bitmap, 2, 1).a, 77);
}

TEST(Tga, HeaderFailures) {
  struct TCase {
    Bytes bytes;
    const char* error;
  };
  // None of these inputs carries pixel data, so the reader has to report the header's own problem
  // before it misses the pixels. The texts must match exactly.
  const TCase cases[] = {
      {Header(5, 2, 2, 24, 0), "TGA header has image type 5 and depth 24, not a Targa image"},
      {Header(2, 2, 2, 8, 0), "TGA image type 2 with depth 8 is not supported"},
      {Header(1, 2, 2, 8, 0), "TGA colour-mapped image has no colour map (map type 0)"},
      {Header(1, 2, 2, 8, 0, 1, 0, 2, 20),
       "TGA colour map entry size is 20 bits (15, 16, 24 or 32 expected)"},
      {Bytes{0, 0, 2}, "TGA header needs 18 bytes but the data holds only 3"},
  };
  for (const TCase& c : cases) {
    TLoaded r = Load(c.bytes, ftTGA);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(Tga, DetectionNeedsTheDataItsHeaderImplies) {
  Bytes f = Header(2, 4, 4, 24, 0);
  // 4 x 4 pixels of 3 bytes are 48 bytes, exactly what the header calls for; one byte less is
  // refused.
  f.resize(f.size() + 4 * 4 * 3);
  EXPECT_TRUE(tga::LooksLikeTarga(f.data(), int64_t(f.size())));
  EXPECT_FALSE(tga::LooksLikeTarga(f.data(), int64_t(f.size()) - 1));
  // A packet covers at most 128 pixels, so 256 need two; each is a count byte and a 3-byte colour,
  // which makes 2 * 4 = 8 bytes the least possible.
  Bytes rle = Header(10, 256, 1, 24, 0);  // two full run packets at least
  EXPECT_TRUE(tga::LooksLikeTarga(rle.data(), tga::kHeaderSize + 8));
  EXPECT_FALSE(tga::LooksLikeTarga(rle.data(), tga::kHeaderSize + 7));
}

}  // namespace
}  // namespace tessaly::smalltest
