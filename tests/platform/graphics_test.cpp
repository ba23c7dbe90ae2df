/*
 * Pins down the memory layout and the conversions of the framework's graphics types. Several
 * bitmap cases write raw row bytes and read them back as pixels, so both views must agree on row
 * order, padding and component order. The remaining cases cover picture and icon sizes, system
 * queries and the mapping of system colours to plain ones.
 */
#include <gtest/gtest.h>

#include "platform/vkcolors.h"
#include "platform/vkgraphics.h"
#include "platform/vkstreams.h"
#include "platform/vksystem.h"

using namespace tessaly;

TEST(TBitmapDib, RowsAreBottomUpAndPaddedToFourBytes) {
  // Rows round up to 32 bits: 33 pixels of 1 bit take 64 bits, or 8 bytes, and 3 pixels of 24 bits
  // take 72, so 12 bytes.
  struct Case {
    TPixelFormat pf;
    int width;
    int64_t rowLen;
  } cases[] = {{pf1bit, 33, 8}, {pf4bit, 9, 8},   {pf8bit, 5, 8},   {pf15bit, 3, 8},
               {pf16bit, 2, 4}, {pf24bit, 3, 12}, {pf32bit, 3, 12}, {pfDevice, 1, 4}};
  for (const auto& c : cases) {
    TBitmap b(c.width, 3, c.pf);
    EXPECT_EQ(b.RowLen(), c.rowLen) << int(c.pf);
    EXPECT_EQ(b.ScanLine(2), b.Bits()) << "the bottom row comes first";
    // The upper row sits at the higher address, so walking down the picture means stepping back by
    // RowLen.
    EXPECT_EQ(b.ScanLine(0) - b.ScanLine(1), c.rowLen);
  }
  TBitmap empty;
  EXPECT_EQ(empty.ScanLine(0), nullptr);
  EXPECT_TRUE(empty.Empty());
}

TEST(TBitmapDib, FormatAndSizeChangesKeepPixels) {
  TBitmap b(4, 3, pf24bit);
  b.SetPixel(3, 2, clRed);
  b.SetPixel(0, 0, 0x123456);
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.Pixel(3, 2), clRed);
  EXPECT_EQ(b.Pixel(0, 0), 0x123456);
  b.SetWidth(6);
  b.SetHeight(2);
  EXPECT_EQ(b.Pixel(0, 0), 0x123456);
  EXPECT_EQ(b.Pixel(5, 1), clBlack);
  b.SetPixelFormat(pf1bit);
  EXPECT_TRUE(b.Monochrome());
  EXPECT_EQ(b.Pixel(0, 0), clBlack);  // nearest of black and white
  b.SetPixel(1, 0, clWhite);
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.Pixel(1, 0), clWhite);
  EXPECT_EQ(b.ColorTable().size(), 256u);
}

TEST(TBitmapDib, SixteenBitPixelsExpandTheirComponents) {
  TBitmap b(1, 1, pf16bit);
  b.ScanLine(0)[0] = 0xFF;
  b.ScanLine(0)[1] = 0xFF;
  // Components are shifted up without filling the low bits: the 5-bit maximum gives 31 * 8 = 248
  // and the 6-bit one 63 * 4 = 252, not 255.
  EXPECT_EQ(b.Pixel(0, 0), RGBToColor(248, 252, 248));
  TBitmap c(1, 1, pf15bit);
  c.ScanLine(0)[0] = 0xFF;
  c.ScanLine(0)[1] = 0x7F;
  EXPECT_EQ(c.Pixel(0, 0), RGBToColor(248, 248, 248));
}

TEST(TBitmapDib, ColorTableEntriesAndIndexes) {
  TBitmap b(2, 1, pf8bit);
  b.SetColorTableEntry(7, {1, 2, 3, 0});
  b.ScanLine(0)[1] = 7;
  // Table entries are stored blue first, so {1, 2, 3} has red 3.
  EXPECT_EQ(b.Pixel(1, 0), RGBToColor(3, 2, 1));
  b.SetColorTable({{0, 0, 0, 0}});
  EXPECT_EQ(b.ColorTable().size(), 256u);
}

TEST(Graphics, PictureAndIcon) {
  TPicture p;
  EXPECT_EQ(p.Width(), 0);
  p.Bitmap().SetSize(3, 2);
  EXPECT_EQ(p.Width(), 3);
  // A 6-byte header (type 1, one image) and a 16-byte entry that begins with width 16 and height
  // 0.
  const uint8_t ico[22] = {0, 0, 1, 0, 1, 0, 16, 0};
  TBufferStream s(ico, sizeof ico);
  p.Icon().LoadFromStream(s);
  EXPECT_EQ(p.Width(), 16);
  EXPECT_EQ(p.Height(), 256);  // 0 means 256
}

TEST(System, TempFolderAndMemory) {
  EXPECT_EQ(SystemTempFolder().back(), '/');
  EXPECT_GT(PhysicalMemorySize(), 0);
}

// Plain colours stand for themselves; system colours come from the table; -1 and every other
// value outside the system-colour range are black.
TEST(Colors, ColorToRGBResolvesSystemColoursAndTakesBlackOutsideTheirRange) {
  struct Case {
    TColor in, out;
  } cases[] = {
      {0x123456, 0x123456},
      {clNone, clNone},
      {static_cast<TColor>(0x80000005), 0xFFFFFF},
      {-1, 0x000000},
      {clBlack, clBlack},
      {static_cast<TColor>(0x80000105), 0x000000},
      {static_cast<TColor>(0x800000FF), 0x000000},
      {static_cast<TColor>(0x90000005), 0x000000},
  };
  // 0x80000105 and 0x90000005 end in the same byte as 0x80000005 yet must give black, so a lookup
  // by the low byte alone is not enough.
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.in), c.out) << std::hex << c.in;
}
