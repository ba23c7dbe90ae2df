// The drawing canvas over raw DIB-style rows: pixels, lines, frames, fills and constant alpha.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vkcanvas.h"

namespace tessaly {
namespace {

// A bottom-up DIB of the given bit count, rows padded to 4 bytes, every byte preset.
struct Dib {
  // These must stay declared before bits: members are initialised in declaration order, and the
  // size of bits comes from RowLen(), which reads width and bitCount.
  int width, height, bitCount;
  std::vector<uint8_t> bits;
  std::vector<TColor> palette;

  Dib(int w, int h, int bpp, uint8_t fill = 0xFF)
      : width(w), height(h), bitCount(bpp), bits(RowLen() * h, fill) {}
  // Rounds the bits of a row up to whole 32-bit words: 8 pixels of 24 bits take 24 bytes, and 9
  // pixels of 1 bit take 4.
  size_t RowLen() const { return ((width * bitCount + 31) / 32) * 4; }
  TCanvasSurface Surface() {
    TCanvasSurface s;
    s.width = width;
    s.height = height;
    s.bitCount = bitCount;
    // The top row is the last one in memory, so the stride is negative and y grows towards the
    // start of the buffer. The surface points into bits, which must not be resized while it is in
    // use.
    s.top = bits.data() + (height - 1) * RowLen();
    s.stride = -static_cast<std::ptrdiff_t>(RowLen());
    s.palette = palette;
    return s;
  }
  // One character per pixel: '#' where the colour is `ink`, '.' elsewhere (top row first).
  std::string Map(TColor ink) {
    std::string out;
    const TCanvasSurface s = Surface();
    for (int y = 0; y < height; ++y) {
      // Reads the surface directly rather than through a canvas, so a world transform cannot
      // affect the picture.
      for (int x = 0; x < width; ++x) out += SurfaceGetPixel(s, x, y) == ink ? '#' : '.';
      out += '\n';
    }
    return out;
  }
};

struct CanvasTest : ::testing::Test {
  // The default fill of 0xFF makes every pixel white at 24 bits.
  Dib dib{8, 6, 24};
  int changes = 0;
  // The canvas owns no pixels: the first callback hands it the surface of dib, the second counts
  // its change notifications.
  TCanvas canvas{[this] { return dib.Surface(); }, [this] { ++changes; }};
};

TEST_F(CanvasTest, PixelsLandInBottomUpRowsAndOutsideIsInvalid) {
  canvas.SetPixels(2, 0, RGBToColor(10, 20, 30));
  // Row 0 is the last row in memory; a 24-bit pixel is stored blue, green, red.
  const uint8_t* p = dib.bits.data() + (dib.height - 1) * dib.RowLen() + 2 * 3;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(canvas.Pixels(2, 0), RGBToColor(10, 20, 30));
  // -1 is the answer for any position outside the surface, on either side.
  EXPECT_EQ(canvas.Pixels(-1, 0), -1);
  EXPECT_EQ(canvas.Pixels(0, 6), -1);
  canvas.SetPixels(8, 0, clBlack);  // ignored
  // One notification for each SetPixels call, the ignored one outside the surface included.
  EXPECT_EQ(changes, 2);
}

TEST_F(CanvasTest, ColoursAreResolvedOnTheWayIn) {
  canvas.Pen().SetColor(clBtnFace);
  // The pen gives back the resolved RGB value, not the system colour constant it was given.
  EXPECT_EQ(canvas.Pen().Color(), ColorToRGB(clBtnFace));
  canvas.Brush().SetColor(clWindowText);
  EXPECT_EQ(canvas.Brush().Color(), ColorToRGB(clWindowText));
  canvas.SetPixels(0, 0, clHighlight);
  EXPECT_EQ(canvas.Pixels(0, 0), ColorToRGB(clHighlight));
}

TEST_F(CanvasTest, LinesFollowBresenhamAndStopBeforeTheEnd) {
  struct Case {
    TPoint from, to;
    int width;
    const char* map;
  };
  const Case cases[] = {
      {{1, 1},
       {6, 1},
       1,
       "........\n"
       ".#####..\n"
       "........\n"
       "........\n"
       "........\n"
       "........\n"},
      {{0, 0},
       {5, 5},
       1,
       "#.......\n"
       ".#......\n"
       "..#.....\n"
       "...#....\n"
       "....#...\n"
       "........\n"},
      {{7, 0},
       {4, 6},
       1,  // steep, right to left: one pixel per row
       ".......#\n"
       "......#.\n"
       "......#.\n"
       ".....#..\n"
       ".....#..\n"
       "....#...\n"},
      {{1, 2},
       {6, 2},
       3,  // a 3-pixel square is centred on each point of the line
       "........\n"
       "#######.\n"
       "#######.\n"
       "#######.\n"
       "........\n"
       "........\n"},
      {{2, 1},
       {2, 4},
       2,  // a 2-pixel square grows right and down from each point
       "........\n"
       "..##....\n"
       "..##....\n"
       "..##....\n"
       "..##....\n"
       "........\n"},
  };
  // The end point is never drawn. From x 1 to 6 the last point is 5, so a 3-pixel square covers
  // columns 0 to 6; with width 2, points at y 1 to 3 cover rows 1 to 4.
  for (const Case& c : cases) {
    // Back to white, or the previous case's line would show up in this map.
    std::fill(dib.bits.begin(), dib.bits.end(), 0xFF);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(c.width);
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(dib.Map(clBlack), c.map) << c.from.X << "," << c.from.Y << " width " << c.width;
    // The pen still moves to the undrawn end point, so a following LineTo starts there and joins
    // without a gap or a pixel drawn twice.
    EXPECT_EQ(canvas.PenPos(), c.to);
  }
}

TEST_F(CanvasTest, LinesAreClippedToTheSurface) {
  canvas.Pen().SetColor(clBlack);
  // Both ends lie outside; the part that crosses the surface must still be drawn, across the full
  // width of row 3.
  canvas.MoveTo(-5, 3);
  canvas.LineTo(20, 3);
  EXPECT_EQ(dib.Map(clBlack), "........\n........\n........\n########\n........\n........\n");
}

TEST_F(CanvasTest, RectangleFramesOfWidthTwoLieInsideAndBrushFillsTheRest) {
  canvas.Pen().SetColor(clBlack);
  canvas.Pen().SetWidth(2);
  canvas.Brush().SetColor(clRed);
  // Right and bottom are excluded, so the frame spans columns 1 to 6 and rows 0 to 5. Two pixels
  // of pen on each side leave columns 3 and 4 of rows 2 and 3 for the brush.
  canvas.Rectangle(1, 0, 7, 6);
  EXPECT_EQ(dib.Map(clBlack),
            ".######.\n"
            ".######.\n"
            ".##..##.\n"
            ".##..##.\n"
            ".######.\n"
            ".######.\n");
  EXPECT_EQ(dib.Map(clRed),
            "........\n"
            "........\n"
            "...##...\n"
            "...##...\n"
            "........\n"
            "........\n");

  // A clear brush leaves the inside alone; a clear pen draws no frame.
  std::fill(dib.bits.begin(), dib.bits.end(), 0xFF);
  canvas.Brush().SetStyle(bsClear);
  canvas.Pen().SetWidth(1);
  canvas.Rectangle(0, 0, 3, 3);
  EXPECT_EQ(dib.Map(clBlack), "###.....\n#.#.....\n###.....\n........\n........\n........\n");
  canvas.Pen().SetStyle(psClear);
  canvas.Brush().SetStyle(bsSolid);
  // Without a frame the brush fills the whole rectangle, columns 4 to 7 and rows 0 and 1, not just
  // what lies inside a border.
  canvas.Rectangle(4, 0, 8, 2);
  EXPECT_EQ(dib.Map(clRed), "....####\n....####\n........\n........\n........\n........\n");
}

TEST_F(CanvasTest, FillRectIsHalfOpenAndClipped) {
  canvas.Brush().SetColor(clBlue);
  // Only columns 6 and 7 of rows 4 and 5 are on the surface.
  canvas.FillRect(Rect(6, 4, 12, 10));
  canvas.FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(dib.Map(clBlue), "##......\n........\n........\n........\n......##\n......##\n");
  canvas.Brush().SetStyle(bsClear);
  // A clear brush paints nothing, so the map must be the same as before.
  canvas.FillRect(Rect(0, 0, 8, 6));
  EXPECT_EQ(dib.Map(clBlue), "##......\n........\n........\n........\n......##\n......##\n");
}

TEST_F(CanvasTest, ConstantAlphaFillBlendsEachChannelRoundedToNearest) {
  struct Case {
    uint8_t dst, src;
    int alpha;
    uint8_t expected;
  };
  // (src * a + dst * (255 - a)) / 255: 128 * 255 / 255 = 128; 32640 / 255 = 128.0;
  // (100 * 64 + 200 * 191) / 255 = 174.9 -> 175; (255 * 1) / 255 = 1; 254 * 254 / 255 = 253.0.
  const Case cases[] = {
      {0, 255, 128, 128}, {255, 0, 128, 127}, {200, 100, 64, 175}, {0, 255, 1, 1},
      {254, 0, 1, 253},   {17, 99, 0, 17},    {17, 99, 255, 99},   {10, 20, 127, 15},
  };
  // Alpha 0 keeps the old value and 255 replaces it exactly. In the last case (20 * 127 + 10 *
  // 128) / 255 = 14.98, which has to become 15 and not 14.
  for (const Case& c : cases) {
    std::fill(dib.bits.begin(), dib.bits.end(), c.dst);
    canvas.AlphaFillRect(Rect(1, 1, 3, 2), RGBToColor(c.src, c.src, c.src), c.alpha);
    EXPECT_EQ(canvas.Pixels(1, 1), RGBToColor(c.expected, c.expected, c.expected))
        << int(c.dst) << " " << int(c.src) << " " << c.alpha;
    EXPECT_EQ(canvas.Pixels(2, 1), canvas.Pixels(1, 1));
    EXPECT_EQ(canvas.Pixels(3, 1), RGBToColor(c.dst, c.dst, c.dst));  // right edge excluded
    EXPECT_EQ(canvas.Pixels(1, 0), RGBToColor(c.dst, c.dst, c.dst));
  }
  // Channels blend independently.
  std::fill(dib.bits.begin(), dib.bits.end(), 0);
  canvas.AlphaFillRect(Rect(0, 0, 1, 1), RGBToColor(255, 0, 51), 51);
  // Red is 255 * 51 / 255 = 51, and blue is 51 * 51 / 255 = 10.2, rounded to 10.
  EXPECT_EQ(canvas.Pixels(0, 0), RGBToColor(51, 0, 10));
}

TEST(CanvasFormats, EveryBitCountStoresAndReadsBack) {
  struct Case {
    int bitCount;
    TColor written, readBack;
  };
  const Case cases[] = {
      {1, RGBToColor(200, 200, 200), clWhite},  // nearest of black and white
      {4, RGBToColor(0, 0, 124), RGBToColor(0, 0, 128)},
      {8, RGBToColor(3, 3, 3), RGBToColor(4, 4, 4)},
      {15, RGBToColor(255, 255, 255), RGBToColor(248, 248, 248)},
      {16, RGBToColor(255, 255, 255), RGBToColor(248, 252, 248)},
      {16, RGBToColor(0x12, 0x34, 0x56), RGBToColor(0x10, 0x34, 0x50)},
      {24, RGBToColor(1, 2, 3), RGBToColor(1, 2, 3)},
      {32, RGBToColor(1, 2, 3), RGBToColor(1, 2, 3)},
  };
  // Up to 8 bits the nearest palette entry is stored: blue 124 lies between 112 and 128 and takes
  // 128. At 15 and 16 bits the low bits are dropped and read back as 0, so 255 becomes 248, or 252
  // for the 6-bit green, and 0x56 becomes 0x50.
  for (const Case& c : cases) {
    Dib dib(9, 3, c.bitCount, 0);
    if (c.bitCount == 1) dib.palette = {clBlack, clWhite};
    if (c.bitCount == 4)
      for (int i = 0; i < 16; ++i) dib.palette.push_back(RGBToColor(0, 0, i * 16));
    if (c.bitCount == 8)
      for (int i = 0; i < 256; ++i) dib.palette.push_back(RGBToColor(i & ~3, i & ~3, i & ~3));
    const TCanvasSurface s = dib.Surface();
    // Below 8 bits, pixel 7 shares its byte with pixel 6, so a write must leave the other bits
    // alone. At 1 bit, pixel 8 is the first of the next byte. Both neighbours are checked for the
    // zero fill.
    SurfaceSetPixel(s, 7, 1, c.written);
    EXPECT_EQ(SurfaceGetPixel(s, 7, 1), c.readBack) << c.bitCount;
    EXPECT_EQ(SurfaceGetPixel(s, 6, 1), c.bitCount <= 8 ? dib.palette[0] : clBlack) << c.bitCount;
    EXPECT_EQ(SurfaceGetPixel(s, 8, 1), c.bitCount <= 8 ? dib.palette[0] : clBlack) << c.bitCount;
  }
}

TEST(CanvasFormats, ThirtyTwoBitDrawingKeepsTheFourthByte) {
  Dib dib(2, 1, 32, 0x80);
  TCanvas canvas([&] { return dib.Surface(); });
  canvas.SetPixels(0, 0, clWhite);
  canvas.AlphaFillRect(Rect(1, 0, 2, 1), clWhite, 255);
  // The fourth byte of each pixel keeps its 0x80, even where the blend runs at full alpha.
  EXPECT_EQ(dib.bits, (std::vector<uint8_t>{255, 255, 255, 0x80, 255, 255, 255, 0x80}));
}

TEST_F(CanvasTest, MirroringWorldTransformDrawsRightSideUp) {
  // Maps y to 5 - y, so row 0 lands on the bottom row of this 6-row surface.
  const TXForm flip{1, 0, 0, -1, 0, static_cast<float>(dib.height - 1)};
  canvas.SetWorldTransform(flip);
  canvas.SetPixels(0, 0, clBlack);  // compatible mode: the transform is not applied
  canvas.SetGraphicsMode(GM_ADVANCED);
  canvas.SetPixels(7, 0, clBlack);
  canvas.Brush().SetColor(clBlack);
  // Rows 1 and 2 must land on rows 4 and 3. Mapping just the edges 1 and 3 would give 4 and 2, and
  // a half-open fill between those would be one row off.
  canvas.FillRect(Rect(2, 1, 4, 3));
  EXPECT_EQ(dib.Map(clBlack),
            "#.......\n"
            "........\n"
            "........\n"
            "..##....\n"
            "..##....\n"
            ".......#\n");
  // Reading goes through the transform too: this is the black pixel at the bottom right, while the
  // top right one is still white.
  EXPECT_EQ(canvas.Pixels(7, 0), clBlack);
  canvas.ResetWorldTransform();
  EXPECT_TRUE(canvas.WorldTransform().IsIdentity());
}

TEST(CanvasFormats, EmptySurfaceIgnoresDrawing) {
  // A default surface has no pixels to draw on; each call has to return without touching memory,
  // and a read answers -1 as it does outside any surface.
  TCanvas canvas([] { return TCanvasSurface{}; });
  canvas.SetPixels(0, 0, clBlack);
  canvas.LineTo(5, 5);
  canvas.FillRect(Rect(0, 0, 5, 5));
  canvas.Rectangle(0, 0, 5, 5);
  canvas.AlphaFillRect(Rect(0, 0, 5, 5), clBlack, 128);
  EXPECT_EQ(canvas.Pixels(0, 0), -1);
}

}  // namespace
}  // namespace tessaly
