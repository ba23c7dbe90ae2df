// Exchange between TVkBitmap and the framework's TBitmap, pictures and graphics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "platform/vkcanvas.h"
#include "platform/vkerrors.h"
#include "platform/vkgraphics.h"

namespace tessaly {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the first n bytes of a row for comparison. Callers pass the used length, so that padding,
// which carries no pixels, stays out of the result.
Bytes RowBytes(const uint8_t* row, int n) {
  return Bytes(row, row + n);
}

// One destination is reused for all the images, so each copy must replace the size, format and
// colour table left by the one before.
TEST(CopyToTBitmap, EachFormatGetsItsFrameworkFormatAndColourTable) {
  TVkBitmap gray(4, 2, vk8g);
  // Only row 1 is set, and that is the row compared below, so a copy with the rows in the wrong
  // order would fail.
  for (int x = 0; x < 4; ++x) gray.SetPixels_vk8(x, 1, static_cast<uint8_t>(60 * x));
  TBitmap dest;
  gray.CopyToTBitmap(dest);
  ASSERT_EQ(dest.PixelFormat(), pf8bit);
  ASSERT_EQ(dest.ColorTable().size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    ASSERT_EQ(dest.ColorTable()[i], (TRGBQuad{v, v, v, 0})) << i;
  }
  EXPECT_EQ(RowBytes(dest.ScanLine(1), 4), (Bytes{0, 60, 120, 180}));
  EXPECT_EQ(dest.Width(), 4);
  EXPECT_EQ(dest.Height(), 2);

  TVkBitmap f(3, 2, vk32f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) f.SetPixels_vk32f(x, y, 0.5f);
  f.SetPixels_vk32f(2, 1, 1.5f);  // out of range values are held to the byte range
  f.CopyToTBitmap(dest);
  EXPECT_EQ(dest.PixelFormat(), pf8bit);
  EXPECT_EQ(dest.ColorTable()[200], (TRGBQuad{200, 200, 200, 0}));
  // 0.5 * 255 is 127.5 and becomes 127, so the fraction is cut off rather than rounded.
  EXPECT_EQ(RowBytes(dest.ScanLine(0), 3), (Bytes{127, 127, 127}));
  EXPECT_EQ(RowBytes(dest.ScanLine(1), 3), (Bytes{127, 127, 255}));

  TVkBitmap g16(2, 1, vk16g);
  g16.SetPixels_vk16g(0, 0, 0x12FF);
  g16.SetPixels_vk16g(1, 0, 0xFE01);
  g16.CopyToTBitmap(dest);
  // Only the high byte is kept, without rounding: 0x12FF gives 0x12, although it lies closer to
  // 0x1300.
  EXPECT_EQ(RowBytes(dest.ScanLine(0), 2), (Bytes{0x12, 0xFE}));

  TVkBitmap mono(9, 1, vk1g, 0.0);
  mono.SetPixels_vk1g(0, 0, true);
  mono.SetPixels_vk1g(8, 0, true);
  mono.CopyToTBitmap(dest);
  EXPECT_EQ(dest.PixelFormat(), pf1bit);
  EXPECT_TRUE(dest.Monochrome());
  // Nine pixels need a second byte. Pixel 0 is the top bit of the first byte and pixel 8 the top
  // bit of the second.
  EXPECT_EQ(RowBytes(dest.ScanLine(0), 2), (Bytes{0x80, 0x80}));

  TVkBitmap pal(2, 1, vk8p, 0.0);
  pal.SetPalette(3, {1, 2, 3});
  pal.SetPixels_vk8(1, 0, 3);
  pal.CopyToTBitmap(dest);
  EXPECT_EQ(dest.ColorTable()[3], (TRGBQuad{1, 2, 3, 0}));
  // Palette entries list blue first and RGBToColor takes red first, so {1, 2, 3} reads back as (3,
  // 2, 1).
  EXPECT_EQ(dest.Pixel(1, 0), RGBToColor(3, 2, 1));

  TVkBitmap rgba(2, 2, vk32RGB);
  rgba.SetPixels_vk32RGB(1, 1, 0x80112233);
  rgba.CopyToTBitmap(dest);
  EXPECT_EQ(dest.PixelFormat(), pf32bit);
  // Four bytes into row 1 is pixel 1. The value 0x80112233 lies in memory lowest byte first: blue
  // 0x33, green 0x22, red 0x11, then the fourth byte 0x80.
  EXPECT_EQ(RowBytes(dest.ScanLine(1) + 4, 4), (Bytes{0x33, 0x22, 0x11, 0x80}));
}

TEST(CopyToTBitmap, FormatsWithoutAFrameworkFormatRaiseAndLeaveDestAlone) {
  struct Case {
    TVkPixelFormat format;
    const char* message;
  };
  const Case cases[] = {{vkCMYK, "CMYK to TBitmap not supported"},
                        {vk48RGB, "RGB48 to TBitmap not supported"},
                        {vkCIELab, "CIELab to TBitmap not supported"}};
  for (const Case& c : cases) {
    TVkBitmap bmp(2, 2, c.format);
    // The size and format match no source image, so any change made before the exception would be
    // seen.
    TBitmap dest(3, 3, pf24bit);
    try {
      bmp.CopyToTBitmap(dest);
      // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
      // because the message text is compared too.
      ADD_FAILURE() << c.message;
    } catch (const EVkException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
    // AssignTo at the image's own size goes through the same copy.
    EXPECT_THROW(bmp.AssignTo(static_cast<TGraphic*>(&dest)), EVkException);
  }
}

TEST(CopyToTBitmap, AlphaToRgbaMovesTheChannelIntoTheFourthByte) {
  TVkBitmap bmp(2, 1, vk24RGB, static_cast<double>(RGBToColor(10, 20, 30)));
  // Setting one pixel creates the channel, and the pixels not set stay opaque, which is where the
  // 255 of the second pixel comes from.
  bmp.SetAlpha(0, 0, 7);
  TBitmap dest;
  bmp.CopyToTBitmap(dest, true);
  EXPECT_EQ(dest.PixelFormat(), pf32bit);
  EXPECT_EQ(RowBytes(dest.ScanLine(0), 8), (Bytes{30, 20, 10, 7, 30, 20, 10, 255}));
  // With the flag set, the call converts the source image itself to 32 bits. A caller that needs
  // its 24-bit image afterwards must not pass true.
  EXPECT_EQ(bmp.PixelFormat(), vk32RGB);

  // Without the flag the image keeps its 24 bits and its channel.
  TVkBitmap plain(2, 1, vk24RGB, 0.0);
  plain.SetAlpha(0, 0, 7);
  plain.CopyToTBitmap(dest, false);
  EXPECT_EQ(dest.PixelFormat(), pf24bit);
  EXPECT_EQ(plain.PixelFormat(), vk24RGB);
  EXPECT_TRUE(plain.HasAlphaChannel());
}

// Builds a bitmap from raw row bytes, top row first. A row may be shorter than the bitmap's row
// but not longer, since its bytes are copied without a check; there may not be more rows than the
// height.
TBitmap MakeBitmap(int w, int h, TPixelFormat pf, const std::vector<Bytes>& rows) {
  TBitmap b(w, h, pf);
  for (size_t y = 0; y < rows.size(); ++y)
    std::memcpy(b.ScanLine(static_cast<int>(y)), rows[y].data(), rows[y].size());
  return b;
}

TEST(CopyFromTBitmap, EveryFrameworkFormatImports) {
  // 16-bit 5-6-5: 0xFFFF is (248, 252, 248); 0xF800 is red only.
  {
    // The 16-bit values are written low byte first, so 0x00, 0xF8 is the pixel 0xF800.
    TBitmap src = MakeBitmap(2, 1, pf16bit, {{0xFF, 0xFF, 0x00, 0xF8}});
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk24RGB);
    // Components are shifted up, not stretched to 255: 31 << 3 is 248 for blue and red, and 63 <<
    // 2 is 252 for the six bits of green.
    EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{248, 252, 248}));
    EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{0, 0, 248}));
    EXPECT_FALSE(bmp.Full());
  }
  // 15-bit: each 5-bit component shifted left by 3 (0x7C1F is red and blue).
  {
    TBitmap src = MakeBitmap(2, 1, pf15bit, {{0xFF, 0x7F, 0x1F, 0x7C}});
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{248, 248, 248}));
    EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{248, 0, 248}));
  }
  // 4 bits: 16 palette entries, high nibble first.
  {
    // The byte 0x2F holds the indices 2 and 15. Of 0x50 only the 5 counts, because the image is
    // three pixels wide.
    TBitmap src = MakeBitmap(3, 1, pf4bit, {{0x2F, 0x50}});
    std::vector<TRGBQuad> table(16);
    for (int i = 0; i < 16; ++i)
      table[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(16 * i), 0};
    src.SetColorTable(table);
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk8p);
    EXPECT_EQ(RowBytes(bmp.GetScanline(0), 3), (Bytes{2, 15, 5}));
    EXPECT_EQ(bmp.Palette(15), (TRGB{15, 0, 240}));
  }
  // 1 bit black and white stays 1 bit; other colours become one byte per pixel.
  {
    // 0xA0 sets pixels 0 and 2, and 0x40 sets bit 6 of the second byte, which is pixel 9.
    TBitmap src = MakeBitmap(10, 1, pf1bit, {{0xA0, 0x40}});
    src.SetColorTable({{0, 0, 0, 0}, {255, 255, 255, 0}});
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk1g);
    EXPECT_EQ(RowBytes(bmp.GetScanline(0), 2), (Bytes{0xA0, 0x40}));

    // The bits stay the same and only the colours change, so the table alone decides between vk1g
    // and vk8p.
    src.SetColorTable({{0, 0, 255, 0}, {0, 255, 0, 0}});
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk8p);
    // Each bit has become a byte that indexes the two-entry palette: ones at 0, 2 and 9.
    EXPECT_EQ(RowBytes(bmp.GetScanline(0), 10), (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(bmp.Palette(0), (TRGB{0, 0, 255}));
    EXPECT_EQ(bmp.Palette(1), (TRGB{0, 255, 0}));
  }
  // 8 bits: the rows and all 256 entries.
  {
    TBitmap src = MakeBitmap(2, 1, pf8bit, {{9, 200}});
    // All the other entries share one filler colour, so entry 200 is found only if the table keeps
    // its positions.
    std::vector<TRGBQuad> table(256, TRGBQuad{1, 1, 1, 0});
    table[200] = {5, 6, 7, 0};
    src.SetColorTable(table);
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk8p);
    EXPECT_EQ(RowBytes(bmp.GetScanline(0), 2), (Bytes{9, 200}));
    EXPECT_EQ(bmp.Palette(200), (TRGB{5, 6, 7}));
  }
  // Device format goes through 24 bits.
  {
    TBitmap src(2, 2, pfDevice);
    src.SetPixel(1, 1, RGBToColor(1, 2, 3));
    TVkBitmap bmp;
    bmp.CopyFromTBitmap(src);
    ASSERT_EQ(bmp.PixelFormat(), vk24RGB);
    // The source colour was given red first and TRGB lists blue first, hence the reversed order.
    EXPECT_EQ(bmp.Pixels(1, 1), (TRGB{3, 2, 1}));
  }
}

TEST(CopyFromTBitmap, ThirtyTwoBitsGiveAlphaWithSyncAndRgbaWithout) {
  // Two pixels of blue, green, red and a fourth byte, with 40 and 255 as the fourth bytes.
  TBitmap src = MakeBitmap(2, 1, pf32bit, {{1, 2, 3, 40, 4, 5, 6, 255}});
  TVkBitmap synced(5, 5, vk24RGB, 0.0, 9);  // an old channel must not survive the import
  synced.CopyFromTBitmap(src, true);
  ASSERT_EQ(synced.PixelFormat(), vk24RGB);
  ASSERT_TRUE(synced.HasAlphaChannel());
  EXPECT_EQ(synced.Alpha(0, 0), 40);
  EXPECT_EQ(synced.Alpha(1, 0), 255);
  EXPECT_EQ(synced.Pixels(1, 0), (TRGB{4, 5, 6}));

  TVkBitmap raw(5, 5, vk24RGB, 0.0, 9);
  raw.CopyFromTBitmap(src, false);
  EXPECT_EQ(raw.PixelFormat(), vk32RGB);
  // Nothing is separated here: the alpha stays in the fourth byte of each pixel. Alpha() reads it
  // from there, although HasAlphaChannel() is false.
  EXPECT_EQ(raw.AlphaLocation(), iaRGBA);
  EXPECT_FALSE(raw.HasAlphaChannel());
  EXPECT_EQ(raw.Alpha(0, 0), 40);
}

// The inner block limits the wrapper's lifetime, so the checks after it show what its destructor
// leaves of the caller's bitmap.
TEST(EncapsulateTBitmap, SharesTheRowsAndLeavesTheCallersBitmapIntact) {
  TBitmap caller(3, 2, pf24bit);
  caller.SetPixel(2, 1, RGBToColor(10, 20, 30));
  {
    TVkBitmap bmp;
    bmp.EncapsulateTBitmap(&caller);
    ASSERT_TRUE(bmp.IsSize(3, 2, vk24RGB));
    EXPECT_EQ(bmp.Location(), vkTBitmap);
    EXPECT_TRUE(bmp.EncapsulatedFromTBitmap());
    // Equal addresses prove that the rows are shared rather than copied, so a write through either
    // object is seen by both.
    EXPECT_EQ(bmp.GetScanline(0), caller.ScanLine(0));
    EXPECT_EQ(bmp.GetScanline(1), caller.ScanLine(1));
    EXPECT_EQ(bmp.Pixels(2, 1), (TRGB{30, 20, 10}));
    bmp.SetPixels(0, 0, {1, 2, 3});
    EXPECT_EQ(caller.Pixel(0, 0), RGBToColor(3, 2, 1));
    bmp.EncapsulateTBitmap(&caller, false);  // the same bitmap again: nothing happens
    EXPECT_EQ(bmp.GetScanline(0), caller.ScanLine(0));
  }
  // The wrapper is gone by now. The caller's bitmap must keep its size and format, its own pixel,
  // and the one written through the wrapper.
  EXPECT_EQ(caller.Width(), 3);
  EXPECT_EQ(caller.Height(), 2);
  EXPECT_EQ(caller.PixelFormat(), pf24bit);
  EXPECT_EQ(caller.Pixel(0, 0), RGBToColor(3, 2, 1));
  EXPECT_EQ(caller.Pixel(2, 1), RGBToColor(10, 20, 30));

  TBitmap paletted(2, 2, pf8bit);
  std::vector<TRGBQuad> table(256, TRGBQuad{0, 0, 0, 0});
  table[1] = {100, 150, 200, 0};
  paletted.SetColorTable(table);
  TVkBitmap p;
  p.EncapsulateTBitmap(&paletted);
  EXPECT_EQ(p.PixelFormat(), vk8p);
  EXPECT_EQ(p.PaletteLength(), 256);
  EXPECT_EQ(p.Palette(1), (TRGB{100, 150, 200}));

  TVkBitmap none(2, 2, vk24RGB, 0.0);
  none.EncapsulateTBitmap(nullptr);
  // Passing null drops the raster the image had instead of leaving it in place.
  EXPECT_TRUE(none.IsEmpty());
}

// A graphic that is neither a bitmap nor an icon: draws a red square at its top-left corner.
class SquareGraphic : public TGraphic {
 public:
  int Width() const override { return 4; }
  int Height() const override { return 3; }
  void Draw(TCanvas& canvas, const TRect& rect) const override {
    canvas.Brush().SetColor(clRed);
    // The right and bottom edges of the rectangle are not painted, so the square covers x and y
    // from 0 to 1 and pixel (2, 1) keeps the background.
    canvas.FillRect(Rect(rect.Left, rect.Top, rect.Left + 2, rect.Top + 2));
  }
};
// Has a size but leaves Draw to the base class; importing such a graphic ends in EInvalidGraphic.
class UndrawableGraphic : public TGraphic {
 public:
  int Width() const override { return 2; }
  int Height() const override { return 2; }
};

TEST(AssignEx, ImportsBitmapsPicturesAndOtherGraphics) {
  TBitmap src = MakeBitmap(1, 1, pf32bit, {{1, 2, 3, 99}});
  TVkBitmap fromBitmap;
  // The cast selects the overload that takes a general graphic, which must then find out by itself
  // that it was given a bitmap.
  fromBitmap.AssignEx(static_cast<const TGraphic*>(&src));
  EXPECT_EQ(fromBitmap.PixelFormat(), vk24RGB);  // NativePixelFormat off: alpha is separated
  EXPECT_EQ(fromBitmap.Alpha(0, 0), 99);

  TPicture picture;
  picture.Bitmap() = src;
  TVkBitmap fromPicture;
  fromPicture.AssignEx(&picture);
  EXPECT_EQ(fromPicture.Pixels(0, 0), (TRGB{1, 2, 3}));
  TPicture emptyPicture;
  fromPicture.AssignEx(&emptyPicture);  // no graphic: ignored
  fromPicture.AssignEx(static_cast<const TGraphic*>(nullptr));
  // The 1 by 1 image from the earlier import is still there, so neither the empty picture nor the
  // null pointer cleared it.
  EXPECT_TRUE(fromPicture.IsSize(1, 1, vk24RGB));

  SquareGraphic square;
  TVkBitmap drawn;
  drawn.AssignEx(&square);
  ASSERT_TRUE(drawn.IsSize(4, 3, vk24RGB));
  EXPECT_FALSE(drawn.HasAlphaChannel());  // a uniform alpha is dropped
  EXPECT_EQ(drawn.Pixels(1, 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(drawn.Pixels(2, 1), (TRGB{255, 255, 255}));  // the colour none left white

  // With the NativePixelFormat parameter the fourth bytes stay where they are.
  TVkBitmap native;
  // The parameter belongs to the image that receives the import and must be set before the call.
  native.Params().NativePixelFormat = true;
  native.AssignEx(static_cast<const TGraphic*>(&src));
  EXPECT_EQ(native.PixelFormat(), vk32RGB);
  EXPECT_EQ(native.AlphaLocation(), iaRGBA);
  EXPECT_EQ(native.Alpha(0, 0), 99);
  native.AssignEx(&square);
  EXPECT_EQ(native.PixelFormat(), vk32RGB);  // a uniform alpha is kept too

  UndrawableGraphic undrawable;
  EXPECT_THROW(drawn.AssignEx(&undrawable), EInvalidGraphic);

  TIcon broken;
  // Three bytes are less than the six-byte header that starts an icon file, so nothing can be
  // decoded.
  broken.SetData({1, 2, 3});
  EXPECT_THROW(drawn.AssignEx(&broken), EVkException);
}

// Both sides are scaled by the factor of the tighter limit: for 400 by 200 in 100 by 100 the width
// decides, and the height becomes 200 * 100 / 400 = 50. Images are shrunk to fit but not enlarged.
TEST(AssignTo, TargetSizeFitsTheBoxKeepingTheAspect) {
  struct Case {
    int w, h, maxW, maxH, expectW, expectH;
  };
  const Case cases[] = {
      {400, 200, 100, 100, 100, 50},  // width limits
      {200, 400, 100, 100, 50, 100},  // height limits
      {50, 20, 100, 100, 50, 20},     // already fits: a copy
      {64, 64, -30, -40, 30, 40},     // both negative: exactly that size
      {50, 20, 0, 100, 50, 20},       // a side below 1: own size
      {3, 1000, 100, 100, 1, 100},    // 3 * 100 / 1000 rounds to 0: kept at 1
  };
  for (const Case& c : cases) {
    TVkBitmap bmp(c.w, c.h, vk24RGB, static_cast<double>(clWhite));
    TBitmap dest;
    bmp.AssignTo(static_cast<TGraphic*>(&dest), c.maxW, c.maxH, rfNone);
    EXPECT_EQ(dest.Width(), c.expectW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    EXPECT_EQ(dest.Height(), c.expectH);
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
    // The last pixel being white shows that the resized image fills the target up to its far
    // corner, with no dark edge.
    EXPECT_EQ(dest.Pixel(c.expectW - 1, c.expectH - 1), clWhite);
    EXPECT_TRUE(dest.Modified());

    TVkBitmap vk;
    // The same limits have to give the same size for both kinds of destination.
    bmp.AssignTo(&vk, c.maxW, c.maxH, rfNone);
    EXPECT_TRUE(vk.IsSize(c.expectW, c.expectH, vk24RGB));
  }
}

TEST(AssignTo, ScaleGivesTheRoundedSizeExactly) {
  TVkBitmap bmp(5, 3, vk24RGB, static_cast<double>(clRed));
  TBitmap dest;
  // Halves go to the even neighbour, so 2.5 and 1.5 both become 2; rounding halves up would give a
  // width of 3.
  bmp.AssignTo(static_cast<TGraphic*>(&dest), 0.5, rfNone);  // Round(2.5) = 2, Round(1.5) = 2
  EXPECT_EQ(dest.Width(), 2);
  EXPECT_EQ(dest.Height(), 2);
  EXPECT_EQ(dest.Pixel(1, 1), clRed);
  TVkBitmap vk;
  bmp.AssignTo(&vk, 3.0, rfNone);
  // A factor above 1 enlarges: 5 * 3 = 15 and 3 * 3 = 9. The box form of AssignTo leaves a small
  // image at its own size.
  EXPECT_TRUE(vk.IsSize(15, 9, vk24RGB));
  EXPECT_EQ(vk.Pixels(14, 8), (TRGB{0, 0, 255}));
}

TEST(AssignTo, CopiesIntoBitmapsPicturesAndContainers) {
  TVkBitmap gray(3, 2, vk8g, 90.0, 128);
  // Starts with another size and format, both of which the copy has to replace.
  TBitmap dest(9, 9, pf32bit);
  gray.AssignTo(static_cast<TGraphic*>(&dest));
  EXPECT_EQ(dest.PixelFormat(), pf8bit);  // the format that matches the image
  EXPECT_EQ(dest.Pixel(2, 1), RGBToColor(90, 90, 90));

  TPicture picture;
  gray.AssignTo(&picture, 1, 1, rfNone);  // a picture takes the image at its own size
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);

  TVkBitmap copy;
  gray.AssignTo(&copy);
  EXPECT_TRUE(copy.IsSize(3, 2, vk8g));
  // A destination of the library's own type also receives the alpha channel, here the 128 given to
  // the constructor.
  EXPECT_EQ(copy.Alpha(1, 1), 128);

  TIcon icon;
  try {
    gray.AssignTo(static_cast<TGraphic*>(&icon));
    ADD_FAILURE() << "an icon is not a destination";
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Invalid Destination");
  }
  // A null destination is accepted and ignored. The casts are needed because a bare nullptr would
  // not say which overload is meant.
  gray.AssignTo(static_cast<TGraphic*>(nullptr));
  gray.AssignTo(static_cast<TVkBitmap*>(nullptr));
}

// Canvas and pixel coordinates both count from the top row, so the same checks must hold for both
// origins.
TEST(Canvas, DrawsOnTheImageRightSideUpForEitherOrigin) {
  for (TVkBitmapOrigin origin : {vkboBOTTOMLEFT, vkboTOPLEFT}) {
    TVkBitmap bmp(4, 3, vk24RGB, static_cast<double>(clWhite));
    bmp.SetOrigin(origin);
    // Asking for the canvas moves the raster into a framework bitmap, as the location check shows,
    // so row pointers taken earlier should not be kept.
    TCanvas* canvas = bmp.Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(bmp.Location(), vkTBitmap);
    EXPECT_EQ(bmp.Pixels(3, 2), (TRGB{255, 255, 255}));  // pixels moved along
    canvas->SetPixels(1, 0, clBlue);
    canvas->Pen().SetColor(clRed);
    canvas->MoveTo(0, 2);
    // A line leaves out its end point, so ending at x = 4 is what paints the last pixel, x = 3.
    canvas->LineTo(4, 2);
    EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{255, 0, 0})) << origin;
    EXPECT_EQ(bmp.Pixels(1, 2), (TRGB{0, 0, 255})) << origin;
    EXPECT_EQ(bmp.Pixels(1, 1), (TRGB{255, 255, 255})) << origin;
    EXPECT_EQ(bmp.VclBitmap(), bmp.WrappedTBitmap());
  }

  TVkBitmap empty;
  // An image without pixels still gets a canvas, and it takes on the 24-bit format in doing so.
  EXPECT_NE(empty.Canvas(), nullptr);
  EXPECT_EQ(empty.PixelFormat(), vk24RGB);

  // Formats that cannot live in a framework bitmap have no canvas and keep their pixels.
  TVkBitmap floats(2, 2, vk32f, 0.25);
  EXPECT_THROW(floats.Canvas(), EVkException);
  // The refusal must come before the raster is moved, so the image is still in memory with its
  // values.
  EXPECT_EQ(floats.Location(), vkMemory);
  EXPECT_EQ(floats.Pixels_vk32f(1, 1), 0.25f);

  // Copying a wrapped image into its own TBitmap leaves it alone.
  TVkBitmap gray(3, 1, vk8g, 33.0);
  // The pointer belongs to the wrapped image, so source and destination of the next copy are the
  // same object.
  TBitmap* own = gray.VclBitmap();
  // Preparing the destination first, by giving it a new size or format, would destroy the pixels
  // about to be read; the call has to notice that both are the same.
  gray.CopyToTBitmap(*own);
  EXPECT_EQ(own->Width(), 3);
  EXPECT_EQ(gray.Pixels_vk8(2, 0), 33);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// A canvas is tied to the bitmap it draws on. If a copy took over the original's canvas, drawing
// on the copy would change the original.
TEST(TBitmapCanvas, EachCopyDrawsOnItsOwnRowsAndDrawingMarksModified) {
  TBitmap original(3, 2, pf24bit);
  original.Canvas().SetPixels(0, 0, clWhite);
  EXPECT_TRUE(original.Modified());
  TBitmap copy(original);
  copy.Canvas().SetPixels(1, 1, clRed);
  EXPECT_EQ(copy.Pixel(1, 1), clRed);
  EXPECT_EQ(copy.Pixel(0, 0), clWhite);
  // The original was never painted here and still shows the black a new bitmap starts with.
  EXPECT_EQ(original.Pixel(1, 1), clBlack);

  // The canvas follows its bitmap through size and format changes.
  original.SetPixelFormat(pf8bit);
  original.SetSize(5, 5);
  // Pixel (4, 4) lies outside the old 3 by 2 size, so it can be drawn only if the canvas uses the
  // new rows.
  original.Canvas().SetPixels(4, 4, clWhite);
  EXPECT_EQ(original.Pixel(4, 4), clWhite);
}

}  // namespace
}  // namespace tessaly
