// TVkDibbitmap: the bare 1- and 24-bit DIB on our own memory.
#include <gtest/gtest.h>

#include "bitmap/vkdibbitmap.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {
namespace {

// A row takes its used bits rounded up to four whole bytes: 33 pixels at 1 bit need 5 bytes and
// get 8, 3 pixels at 24 bits need 9 and get 12.
TEST(DibBitmap, AllocatesOneAndTwentyFourBitRowsBottomUp) {
  struct Case {
    int w, h, bits;
    int64_t rowLen;
    TVkPixelFormat format;
  };
  const Case cases[] = {{1, 1, 1, 4, vk1g}, {33, 2, 1, 8, vk1g}, {3, 5, 24, 12, vk24RGB}};
  for (const Case& c : cases) {
    TVkDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(c.w, c.h, c.bits));
    EXPECT_EQ(dib.RowLen(), c.rowLen);
    EXPECT_EQ(dib.PixelFormat(), c.format);
    EXPECT_EQ(dib.GetScanline(0), dib.Bits() + (c.h - 1) * c.rowLen);  // top row last in memory
    EXPECT_EQ(dib.GetScanline(c.h - 1), dib.Bits());
    const TBitmapInfoHeader& hdr = dib.BitmapInfo().bmiHeader;
    EXPECT_EQ(hdr.biWidth, c.w);
    EXPECT_EQ(hdr.biHeight, c.h);
    EXPECT_EQ(hdr.biBitCount, c.bits);
    EXPECT_EQ(hdr.biSizeImage, c.rowLen * c.h);
    EXPECT_EQ(dib.BitmapInfo().bmiColors[1], (TRGBQuad{255, 255, 255, 0}));
    for (int64_t i = 0; i < c.rowLen * c.h; ++i) ASSERT_EQ(dib.Bits()[i], 0);
  }
}

TEST(DibBitmap, RefusesZeroSizesAndOtherFormats) {
  TVkDibbitmap dib;
  EXPECT_FALSE(dib.AllocateBits(0, 5, 24));
  EXPECT_FALSE(dib.AllocateBits(5, 0, 1));
  EXPECT_FALSE(dib.AllocateBits(-1, 5, 24));
  EXPECT_FALSE(dib.AllocateBits(5, 5, 8));
  EXPECT_FALSE(dib.AllocateBits(1 << 30, 1 << 30, 24));  // beyond what a DIB header can hold
  EXPECT_FALSE(dib.Allocate(2, 2, vk8g));
  EXPECT_FALSE(dib.Allocate(2, 2, vk32RGB));
  // All the refusals above ran on this one object, so a width of 0 shows that none of them left a
  // size behind.
  EXPECT_EQ(dib.Width(), 0);
  ASSERT_TRUE(dib.Allocate(2, 2, vk1g, 1.0));
  // The fill works on whole bytes: two pixels use only the top two bits, yet the byte reads 0xFF.
  EXPECT_EQ(dib.GetScanline(1)[0], 0xFF);
  ASSERT_TRUE(dib.Allocate(2, 1, static_cast<TColor>(RGBToColor(1, 2, 3))));
  EXPECT_EQ(dib.GetScanline(0)[3], 3);  // blue, green, red
  EXPECT_EQ(dib.GetScanline(0)[5], 1);
}

TEST(DibBitmap, ResizesKeepingPixelsAndAssignsFromContainers) {
  TVkDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(3, 2, static_cast<TColor>(RGBToColor(9, 9, 9))));
  dib.GetScanline(0)[0] = 77;
  // Rows lie bottom up, so a taller image puts its top row at another place in memory and the old
  // rows must end up there.
  dib.SetHeight(4);
  dib.SetWidth(5);
  EXPECT_EQ(dib.Height(), 4);
  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.GetScanline(0)[0], 77);
  // Byte 8 is the red of the last old pixel, x = 2 (2 * 3 + 2). Widening took the row from 12 to
  // 16 bytes, so the old rows had to be moved one by one.
  EXPECT_EQ(dib.GetScanline(1)[8], 9);
  // Added rows are zero, not the colour of the earlier fill.
  EXPECT_EQ(dib.GetScanline(3)[0], 0);

  TVkBitmap src(2, 2, vk24RGB, 0.0);
  src.SetPixels(1, 1, {4, 5, 6});
  dib.Assign(src);
  EXPECT_EQ(dib.Width(), 2);
  EXPECT_EQ(dib.GetScanline(1)[3], 4);

  TVkWorkBitmap work(2, 2, 16);
  EXPECT_THROW(dib.Assign(work), EVkException);
}

TEST(DibBitmap, CanvasDrawsOnTheRows) {
  TVkDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(9, 2, vk1g, 0.0));
  dib.Canvas().Pen().SetColor(clWhite);
  dib.Canvas().MoveTo(0, 1);
  dib.Canvas().LineTo(9, 1);
  EXPECT_EQ(dib.GetScanline(1)[0], 0xFF);
  // The ninth pixel is the top bit of the second byte, since the leftmost pixel is the highest
  // bit.
  EXPECT_EQ(dib.GetScanline(1)[1], 0x80);
  EXPECT_EQ(dib.GetScanline(0)[0], 0x00);
  EXPECT_EQ(dib.Canvas().Pixels(8, 1), clWhite);
}

}  // namespace
}  // namespace tessaly
