// Netpbm and WBMP: scaling of every maximum value, comments, the forms the writer picks, several
// images in one file, WBMP multi-byte sizes.
#include <gtest/gtest.h>

#include "bitmap/vkglobals.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "platform/vkstreams.h"
#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

// The length comes from the string and no terminator is added, so binary samples can be appended
// right behind a text header.
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
std::string AsText(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

TEST(Pnm, SamplesScaleByTheirMaximumValue) {
  {
    // P3 with maximum 15: 15 gives 255, 7 gives 119; a comment between the tokens.
    TLoaded r = Load(Text("P3\n# made by hand\n2 1 # size\n15\n15 7 0  0 0 15\n"), ftPXM);
    ASSERT_TRUE(r.ok) << r.error;
    // TRGB lists blue first, so {0, 119, 255} is the file's 15 7 0 read backwards; 7 x 255 / 15 =
    // 119.
    EXPECT_EQ(r.bitmap.Pixels(0, 0), (TRGB{0, 119, 255}));
    EXPECT_EQ(r.bitmap.Pixels(1, 0), (TRGB{255, 0, 0}));
    // Comments come back in file order without the # and the blanks around the text, also when
    // they follow a number on the same line.
    EXPECT_EQ(r.params.PXM_Comments, (std::vector<std::string>{"made by hand", "size"}));
  }
  {
    // P5 with maximum 1023: 16 bits per sample, 1023 gives 255; natively 65535.
    Bytes f = Text("P5 2 1 1023\n");
    // Above 255 a sample takes two bytes, high byte first: 0x03FF is 1023 and 0x0200 is 512.
    f.insert(f.end(), {0x03, 0xFF, 0x02, 0x00});
    TLoaded r = Load(f, ftPXM);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.params.BitsPerSample, 16);
    EXPECT_EQ(r.bitmap.Pixels(0, 0), (TRGB{255, 255, 255}));
    // Scaling truncates: 512 x 255 / 1023 is 127.6 and gives 127. The native value below is scaled
    // from the original 512 and not from this byte, giving 32799.
    EXPECT_EQ(r.bitmap.Pixels(1, 0).r, 512 * 255 / 1023);
    TLoaded n = Load(f, ftPXM, [](TIOParams& p) { p.NativePixelFormat = true; });
    ASSERT_EQ(n.bitmap.PixelFormat(), vk16g);
    EXPECT_EQ(n.bitmap.Pixels_vk16g(0, 0), 65535);
    EXPECT_EQ(n.bitmap.Pixels_vk16g(1, 0), 512 * 65535 / 1023);
  }
  {
    // P6 with maximum 100 and a 16-bit P6 read natively.
    Bytes f = Text("P6 1 1 100\n");
    f.insert(f.end(), {100, 50, 0});
    // 50 of 100 is 127.5 and truncates to 127. The samples are red, green, blue in the file, so
    // the expected value is in the opposite order.
    EXPECT_EQ(Load(f, ftPXM).bitmap.Pixels(0, 0), (TRGB{0, 127, 255}));
    Bytes g = Text("P6 1 1 65535\n");
    g.insert(g.end(), {0x12, 0x34, 0xFF, 0xFF, 0, 1});
    TLoaded n = Load(g, ftPXM, [](TIOParams& p) { p.NativePixelFormat = true; });
    ASSERT_EQ(n.bitmap.PixelFormat(), vk48RGB);
    // TRGB48 lists red first, unlike TRGB. With maximum 65535 the words arrive unchanged.
    EXPECT_EQ(n.bitmap.Pixels_vk48RGB(0, 0), (TRGB48{0x1234, 0xFFFF, 1}));
  }
}

TEST(Pnm, BitmapsSetBitsAreBlack) {
  // P4 10 pixels wide: rows of 2 bytes; P1 the same image as text.
  Bytes p4 = Text("P4 10 2\n");
  // Ten pixels take two bytes, the last six bits unused. 0x80 is pixel 0 and 0x40 in the second
  // byte is pixel 9, the two ones of the text form.
  p4.insert(p4.end(), {0x80, 0x40, 0x00, 0x00});
  TLoaded a = Load(p4, ftPXM);
  ASSERT_TRUE(a.ok) << a.error;
  // The digits of P1 stand without blanks between them, so each digit has to be read as a pixel of
  // its own.
  TLoaded b = Load(Text("P1 10 2\n1000000001\n0000000000\n"), ftPXM);
  ASSERT_TRUE(b.ok) << b.error;
  for (TLoaded* r : {&a, &b}) {
    EXPECT_EQ(r->bitmap.PixelFormat(), vk1g);
    EXPECT_EQ(r->bitmap.Pixels(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(r->bitmap.Pixels(9, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(r->bitmap.Pixels(1, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(r->bitmap.Pixels(5, 1), (TRGB{255, 255, 255}));
  }
}

TEST(Pnm, TheWriterPicksItsFormFromTheParameters) {
  TVkBitmap red;
  red.Allocate(2, 1, vk24RGB);
  red.SetPixels(0, 0, TRGB{0, 0, 255});
  red.SetPixels(1, 0, TRGB{255, 255, 255});
  struct TCase {
    int bits, samples;
    std::string header;
    Bytes samplesWritten;
  };
  // All four cases save the same red and white pixels. Red in gray is 21 x 255 / 100 = 53 after
  // truncation; in 16 bits a byte is written twice, so 255 becomes FF FF.
  const TCase cases[] = {
      {8, 1, "P5 2 1 255\n", {53, 255}},  // (21 r + 71 g + 8 b) div 100
      {8, 3, "P6 2 1 255\n", {255, 0, 0, 255, 255, 255}},
      {16, 3, "P6 2 1 65535\n", {255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}},
      {1, 1, "P4 2 1\n", {0x80}},  // the red pixel is dark: black, a set bit
  };
  for (const TCase& c : cases) {
    const Bytes f = Save(
        red, ftPXM, [&](TIOParams& p) { p.BitsPerSample = c.bits, p.SamplesPerPixel = c.samples; });
    SCOPED_TRACE(c.header);
    ASSERT_GE(f.size(), c.header.size());
    EXPECT_EQ(AsText(Bytes(f.begin(), f.begin() + c.header.size())), c.header);
    // Everything after the header is compared, so surplus bytes at the end fail the test as well
    // as wrong ones.
    EXPECT_EQ(Bytes(f.begin() + c.header.size(), f.end()), c.samplesWritten);
  }
}

// A 16-bit gray picture saved to a file keeps its words as "P5" with maximum 65535 when asked for
// 16 bits and one sample; asked for other forms it is written as before, through 24 bits.
TEST(Pnm, SixteenBitGrayFilesKeepTheirWords) {
  TVkBitmap gray;
  gray.Allocate(3, 1, vk16g);
  // 0x1234 shows the byte order and the loss of the low byte, 0xFFFF is the top of the range, and
  // 0x0001 turns into 0 in any form that passes through 8 bits.
  const uint16_t words[] = {0x1234, 0xFFFF, 0x0001};
  for (int x = 0; x < 3; ++x) gray.SetPixels_vk16g(x, 0, words[x]);
  struct TCase {
    int bits, samples;
    std::string header;
    Bytes samplesWritten;
  };
  // Through 24 bits 0x1234 keeps its high byte 0x12, and the 16-bit colour form widens that to
  // 0x1212.
  const TCase cases[] = {
      {16, 1, "P5 \n# deep\n3 1 65535\n", {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x01}},
      {8, 1, "P5 \n# deep\n3 1 255\n", {0x12, 0xFF, 0x00}},
      {16,
       3,
       "P6 \n# deep\n3 1 65535\n",
       {0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.header);
    // The name ends in .pgm for all cases, also the one that expects "P6": the extension selects
    // the codec, the parameters select the form.
    const std::string path = TempPath("deep.pgm");
    std::string error;
    ASSERT_TRUE(SaveFile(
        gray, path,
        [&](TIOParams& p) {
          p.BitsPerSample = c.bits, p.SamplesPerPixel = c.samples;
          p.PXM_Comments = {"deep"};
        },
        &error))
        << error;
    const Bytes f = ReadFile(path);
    ASSERT_GE(f.size(), c.header.size());
    EXPECT_EQ(AsText(Bytes(f.begin(), f.begin() + c.header.size())), c.header);
    EXPECT_EQ(Bytes(f.begin() + c.header.size(), f.end()), c.samplesWritten);
    // The other two forms have lost the low bytes, so reading the words back makes sense only for
    // 16 bits and one sample.
    if (c.bits != 16 || c.samples != 1) continue;
    TLoaded back = Load(f, ftPXM, [](TIOParams& p) { p.NativePixelFormat = true; });
    ASSERT_EQ(back.bitmap.PixelFormat(), vk16g);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.bitmap.Pixels_vk16g(x, 0), words[x]) << x;
  }
}

// Pictures above 8 MB are read while a second thread faults in their memory, and rows of an odd
// width start at every alignment of the image stores: every pixel must still arrive.
TEST(Pnm, LargePicturesOfOddWidthReadBackWhole) {
  // 1999 x 1501 pixels of 3 bytes are 9,001,497 bytes, just above the 8 MB limit. A smaller size
  // would no longer reach the case this test is for.
  TVkBitmap src = Pattern(1999, 1501);
  for (TIOFileType type : {ftPXM, ftPCX}) {
    const Bytes f = Save(src, type, [](TIOParams& p) {
      p.BitsPerSample = 8, p.SamplesPerPixel = 3, p.PCX_Compression = ioPCX_RLE;
    });
    TLoaded back = Load(f, type);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(SamePixels(back.bitmap, src), "") << (type == ftPXM ? "PPM" : "PCX");
  }
}

TEST(Pnm, CommentsAreWrittenAsLinesAndReadBack) {
  TVkBitmap src = Pattern(3, 2);
  const Bytes f = Save(src, ftPXM, [](TIOParams& p) {
    p.BitsPerSample = 8, p.SamplesPerPixel = 3;
    p.PXM_Comments = {"first line", "second"};
  });
  // The header is 35 bytes: 4 for the magic line, 13 and 9 for the comments, 1 for the empty line
  // between them and 8 for the sizes. Changing a comment changes this count.
  EXPECT_EQ(AsText(Bytes(f.begin(), f.begin() + 35)), "P6 \n# first line\n\n# second\n3 2 255\n");
  TLoaded r = Load(f, ftPXM);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.params.PXM_Comments, (std::vector<std::string>{"first line", "second"}));
  EXPECT_EQ(SamePixels(r.bitmap, src), "");
}

TEST(Pnm, SeveralImagesInOneFile) {
  Bytes f = Text("P5 1 1 255\n");
  f.push_back(10);
  const std::string second = "P2 2 1 255 20 21\n";
  f.insert(f.end(), second.begin(), second.end());
  const std::string third = "P6 1 1 255\n";
  f.insert(f.end(), third.begin(), third.end());
  f.insert(f.end(), {30, 31, 32});
  TBufferStream s(f.data(), int64_t(f.size()));
  // The first image is 11 header bytes and 1 sample, so the second starts at 12; that one is 17
  // characters of text, so the third starts at 29.
  EXPECT_EQ(PXMImageOffsets(s), (std::vector<int64_t>{0, 12, 29}));
  // The pixel is the last one of the row, 21 in the second image. Index 9 is past the end and
  // falls back to the last image, and the parameters then report 2 and not 9.
  for (auto [index, count, pixel, want] : {std::tuple{0, 3, TRGB{10, 10, 10}, 0},
                                           {1, 3, TRGB{21, 21, 21}, 1},
                                           {2, 3, TRGB{32, 31, 30}, 2},
                                           {9, 3, TRGB{32, 31, 30}, 2}}) {
    TLoaded r = Load(f, ftPXM, [&](TIOParams& p) { p.SetImageIndex(index); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.params.ImageCount(), count);
    EXPECT_EQ(r.params.ImageIndex(), want);
    TVkBitmap& b = r.bitmap;
    EXPECT_EQ(b.Pixels(b.Width() - 1, 0), pixel) << index;
  }
}

TEST(Pnm, HeaderFailures) {
  struct TCase {
    std::string file;
    const char* error;
  };
  // Messages are compared in full. A maximum that is not a number appears as -1, and a height
  // missing because the file ends appears as -2.
  const TCase cases[] = {
      {"P7 1 1 255\n", "PNM magic \"P7\" is not one of P1 to P6"},
      {"P2 0 4 255\n", "PNM header claims an image of 0 x 4 pixels"},
      {"P3 2 2 -1\n", "PNM header claims 2 x 2 pixels but the data holds only 0 bytes"},
      {"P3 2 2 x\n", "PNM maximum value -1 is outside 1 to 65535"},
      {"P6 2", "PNM header claims an image of 2 x -2 pixels"},
  };
  for (const TCase& c : cases) {
    TLoaded r = Load(Text(c.file), ftPXM);
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_EQ(r.error, c.error) << c.file;
  }
}

TEST(Wbmp, MultiByteSizesBothWays) {
  // Width 0x81 0x80 0x00 = 16384; height 1.
  Bytes f = {0, 0, 0x81, 0x80, 0x00, 0x01};
  // The header takes 6 bytes, then 2048 zero bytes make one row of black pixels. Setting the top
  // bit of byte 6 turns the first pixel white.
  f.resize(f.size() + 16384 / 8, 0);
  f[6] = 0x80;
  TLoaded r = Load(f, ftWBMP);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bitmap.Width(), 16384);
  EXPECT_EQ(r.bitmap.Pixels(0, 0), (TRGB{255, 255, 255}));  // 1 is white
  EXPECT_EQ(r.bitmap.Pixels(1, 0), (TRGB{0, 0, 0}));
  // A 400 x 100 image is written whole: its width as two bytes 0x83 0x10.
  TVkBitmap src = Pattern(400, 100);
  src.SetPixelFormat(vk1g);
  const Bytes w = Save(src, ftWBMP);
  // Two zero bytes, two for the width and one for the height, then 100 rows of 50 bytes. Sizes
  // carry 7 bits per byte, with the top bit set while more follow: 400 = 3 x 128 + 16 gives 0x83
  // 0x10.
  ASSERT_EQ(w.size(), size_t(5 + 50 * 100));
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 5), (Bytes{0, 0, 0x83, 0x10, 100}));
  TLoaded back = Load(w, ftWBMP);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(SamePixels(back.bitmap, src), "");
}

TEST(Wbmp, TwentyFourBitImagesAreWrittenInOneBit) {
  TVkBitmap src = Pattern(9, 4);
  // No parameters are set, so the writer has to reduce the picture to one bit by itself.
  const Bytes w = Save(src, ftWBMP);
  TLoaded back = Load(w, ftWBMP);
  ASSERT_TRUE(back.ok) << back.error;
  TVkBitmap expected;
  expected.Assign(src);
  // The expected picture comes from the bitmap's own conversion, so the writer must choose black
  // and white exactly as SetPixelFormat does.
  expected.SetPixelFormat(vk1g);
  EXPECT_EQ(SamePixels(back.bitmap, expected), "");
  EXPECT_EQ(back.params.BitsPerSample, 1);
}

}  // namespace
}  // namespace tessaly::smalltest
