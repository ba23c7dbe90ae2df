/*
 * Checks what pixels, alpha values and whole-image queries report after fills, rectangle fills,
 * merges, elliptical copies and mask conversions. The parameterised cases get their bitmaps from
 * NewBitmap and run once per storage location, so one set of expected values has to hold in
 * memory, in a file and in a TBitmap. The plain TEST cases construct TVkBitmap or TVkWorkBitmap
 * directly. Expected colours depend on byte order: TRGB lists blue first, so a fill with 0x0000FF,
 * red in the low byte, reads back as {0, 0, 255}.
 */
#include <gtest/gtest.h>

#include "bitmap/vkmask.h"
#include "bitmap_fixture.h"

using namespace tessaly;
using tessaly::testing::LocationTest;

class FillTest : public LocationTest {};

TEST_P(FillTest, FillWritesEveryPixelPerFormat) {
  struct Case {
    TVkPixelFormat pf;
    double value;
    TRGB pixel;
  } cases[] = {
      {vk1g, 1, {255, 255, 255}},
      {vk8g, 0x1234, {0x34, 0x34, 0x34}},
      {vk24RGB, 0x0000FF, {0, 0, 255}},
      {vk32RGB, 0x00FF00, {0, 255, 0}},
      {vk8p, 0, {0, 0, 0}},
  };
  // A width of 11 leaves the vk1g rows with a partly used second byte (8 + 3 bits), so a fill that
  // handles whole bytes only would fail here. For vk8g just the low byte of the value counts:
  // 0x1234 fills with 0x34.
  for (const auto& c : cases) {
    auto b = NewBitmap(11, 3, c.pf, -1);
    b->Fill(c.value);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) ASSERT_EQ(b->Pixels(x, y), c.pixel) << PixelFormatName(c.pf);
  }
}

TEST(Fill, FormatsOutsideTBitmapStorage) {
  // The value is cut to 16 bits, 0x12345 to 0x2345, not clamped to 65535.
  TVkBitmap g16(3, 2, vk16g, 0x12345);
  EXPECT_EQ(g16.Pixels_vk16g(2, 1), 0x2345);
  EXPECT_FALSE(g16.Full());
  g16.Fill(65535);
  EXPECT_TRUE(g16.Full());
  TVkBitmap f(3, 2, vk32f, 0.25);
  EXPECT_FLOAT_EQ(f.Pixels_vk32f(2, 1), 0.25f);
  // The 8-bit view truncates: 0.25 * 255 = 63.75 reads as 63.
  EXPECT_EQ(f.Pixels(0, 0), (TRGB{63, 63, 63}));
  f.Fill(1.0);
  EXPECT_TRUE(f.Full());
  TVkBitmap w(2, 2, vk48RGB, 0x0080FF);
  // Each 8-bit channel is widened by 257, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF. TRGB48
  // lists red first, unlike TRGB on the next line.
  EXPECT_EQ(w.Pixels_vk48RGB(1, 1), (TRGB48{0xFFFF, 0x8080, 0}));
  EXPECT_EQ(w.Pixels(1, 1), (TRGB{0, 0x80, 0xFF}));
  TVkBitmap q(2, 1, vk32RGB, -1);
  q.Fill(static_cast<double>(0x7F0000FF));  // the top byte of the colour lands in the fourth byte
  EXPECT_EQ(q.PPixels_vk32RGB(1, 0)->a, 0x7F);
  EXPECT_EQ(q.PPixels_vk32RGB(1, 0)->r, 0xFF);
}

TEST_P(FillTest, FillRgbaFillsAlphaUnlessRgbaWithoutChannel) {
  auto b = NewBitmap(4, 2, vk24RGB, 0);
  b->Fill(TRGBA{1, 2, 3, 40});
  EXPECT_EQ(b->Pixels(3, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(b->Alpha(3, 1), 40);
  auto q = NewBitmap(4, 2, vk32RGB, 0);
  q->Fill(TRGBA{255, 255, 255, 9});
  EXPECT_TRUE(q->Full());
  EXPECT_EQ(q->PPixels_vk32RGB(0, 0)->a, 9);
  EXPECT_TRUE(q->HasAlphaChannel());  // iaAlphaChannel: the channel takes the alpha too
}

TEST_P(FillTest, FillRectClipsAndTracksFull) {
  auto b = NewBitmap(6, 4, vk8g, 255);
  EXPECT_TRUE(b->Full());
  // Both corners are inclusive and are clipped to the image, here to columns 4..5 and rows 2..3.
  // Writing 255 over 255 must leave Full() true.
  b->FillRect(4, 2, 10, 10, 255);
  EXPECT_TRUE(b->Full());
  // Clipped to columns 0..1 of row 0, so (2, 0) and (0, 1) just outside keep 255.
  b->FillRect(-3, -3, 1, 0, 7);
  EXPECT_FALSE(b->Full());
  EXPECT_EQ(b->Pixels_vk8(0, 0), 7);
  EXPECT_EQ(b->Pixels_vk8(1, 0), 7);
  EXPECT_EQ(b->Pixels_vk8(2, 0), 255);
  EXPECT_EQ(b->Pixels_vk8(0, 1), 255);
  b->FillRect(0, 0, 5, 3, 255);
  EXPECT_TRUE(b->Full());

  auto bits = NewBitmap(12, 2, vk1g, 0);
  // Columns 3..9 start inside the first byte of the row and end inside the second, so both edge
  // bytes need masking.
  bits->FillRect(3, 1, 9, 1, 1);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(bits->Pixels_vk1g(x, 1), x >= 3 && x <= 9) << x;
  EXPECT_FALSE(bits->Pixels_vk1g(5, 0));
}

TEST_P(FillTest, PixelWritesToPaletteImagesChangeNothing) {
  auto b = NewBitmap(2, 2, vk8p, 5);
  b->SetPixels(1, 1, {9, 9, 9});
  EXPECT_EQ(b->Pixels_vk8(1, 1), 5);
  b->SetPalette(300, {1, 1, 1});  // outside: ignored
  EXPECT_EQ(b->Palette(300), (TRGB{0, 0, 0}));
  EXPECT_TRUE(b->IsPaletteNull());
  // Setting an entry to a non-black colour ends the null palette, and pixels holding index 5 then
  // show that colour.
  b->SetPalette(5, {0, 0, 1});
  EXPECT_FALSE(b->IsPaletteNull());
  EXPECT_EQ(b->Pixels(1, 1), (TRGB{0, 0, 1}));
}

TEST_P(FillTest, GrayBlackAndBlankScans) {
  auto b = NewBitmap(5, 3, vk24RGB, 0);
  EXPECT_TRUE(b->IsAllBlack());
  EXPECT_TRUE(b->IsBlank());
  EXPECT_TRUE(b->IsGrayScale());
  // The channels differ by 2 at most, so a tolerance of 1 rejects the pixel and 2 accepts it.
  b->SetPixels(4, 2, {10, 12, 10});
  EXPECT_FALSE(b->IsAllBlack());
  EXPECT_FALSE(b->IsBlank());
  EXPECT_FALSE(b->IsGrayScale(1));
  EXPECT_TRUE(b->IsGrayScale(2));
  // Padding bytes do not count.
  auto g = NewBitmap(3, 2, vk8g, 0);
  // A 3-pixel vk8g row uses bytes 0..2, so index 3 is the first byte behind the pixels.
  g->GetScanline(1)[3] = 77;
  EXPECT_TRUE(g->IsAllBlack());
}

TEST_P(FillTest, CheckFormatWithoutConversion) {
  auto b = NewBitmap(2, 2, vk24RGB, 0);
  // An empty set of formats accepts whatever format the bitmap has.
  EXPECT_TRUE(b->CheckFormat({}, false));
  EXPECT_TRUE(b->CheckFormat({vk8g, vk24RGB}, false));
  EXPECT_FALSE(b->CheckFormat({vk8g}, false));
  EXPECT_EQ(b->PixelFormat(), vk24RGB);
}

TEST_P(FillTest, MergeRectToCombinesBytes) {
  struct Case {
    TVkMergeMethod method;
    int percent;
    uint8_t expected;
  } cases[] = {
      {vkmmMax, 100, 200},
      {vkmmMin, 100, 100},
      {vkmmAdd, 100, 255},
      {vkmmSubtract, 100, 0},
      {vkmmReplaceWithSrc, 100, 200},
      {vkmmReplaceWithSrc, 50, 150},
  };
  for (const auto& c : cases) {
    auto src = NewBitmap(3, 1, vk8g, 200);
    auto dst = NewBitmap(3, 1, vk8g, 100);
    // The target starts at column 1, so the 3-pixel run is clipped to columns 1..2 and column 0
    // keeps 100. Results saturate: 100 + 200 gives 255 and 100 - 200 gives 0. At 50 % the result
    // is 100 + (200 - 100) / 2 = 150.
    src->MergeRectTo(*dst, 0, 0, 1, 0, 3, 1, c.method, c.percent);
    EXPECT_EQ(dst->Pixels_vk8(0, 0), 100) << c.method;
    EXPECT_EQ(dst->Pixels_vk8(2, 0), c.expected) << c.method << " " << c.percent;
  }
}

TEST_P(FillTest, MergeHalvesRoundToEven) {
  // MergeRectTo at 50 %: the destination moves half way to the source.
  struct Case {
    TVkPixelFormat format;
    int src, dst, expected;
  } cases[] = {
      {vk8g, 1, 0, 0}, {vk8g, 3, 2, 2}, {vk8g, 6, 1, 4}, {vk16g, 1, 0, 0}, {vk16g, 7, 0, 4},
  };
  // Exact halves tell the rounding rules apart: 3 onto 2 is 2.5 and gives 2, 6 onto 1 is 3.5 and
  // gives 4. Rounding halves up would give 3 for the first, truncating would give 3 for the
  // second.
  for (const auto& c : cases) {
    auto src = NewBitmap(1, 1, c.format);
    auto dst = NewBitmap(1, 1, c.format);
    if (c.format == vk16g) {
      src->SetPixels_vk16g(0, 0, uint16_t(c.src));
      dst->SetPixels_vk16g(0, 0, uint16_t(c.dst));
    } else {
      src->SetPixels_vk8(0, 0, uint8_t(c.src));
      dst->SetPixels_vk8(0, 0, uint8_t(c.dst));
    }
    src->MergeRectTo(*dst, 0, 0, 0, 0, 1, 1, vkmmReplaceWithSrc, 50);
    const int got = c.format == vk16g ? dst->Pixels_vk16g(0, 0) : dst->Pixels_vk8(0, 0);
    EXPECT_EQ(got, c.expected) << c.src << " onto " << c.dst;
  }
  // MergeWithAlpha at opacity 0.5 over an alpha of 2: colours 5 and 1 over 0 give 2.5 and 0.5,
  // the alpha 127.5 + 1 = 128.5.
  auto top = NewBitmap(1, 1, vk24RGB, 0);
  top->SetPixels(0, 0, TRGB{5, 1, 0});
  auto base = NewBitmap(1, 1, vk24RGB, 0);
  base->AlphaChannel()->SetPixels_vk8(0, 0, 2);
  base->MergeWithAlpha(*top, 0, 0, -1, -1, 255, false, rfNone, vklNormal, 0.5);
  // Ties go to the even neighbour here as well: 2.5 to 2, 0.5 to 0 and 128.5 to 128.
  EXPECT_EQ(base->Pixels(0, 0), (TRGB{2, 0, 0}));
  EXPECT_EQ(base->Alpha(0, 0), 128);
}

TEST_P(FillTest, EllipticalCopySkipsTheCorners) {
  auto src = NewBitmap(8, 8, vk8g, 9);
  auto dst = NewBitmap(8, 8, vk8g, 0);
  // The ellipse inscribed in the 8 x 8 area touches the left edge at mid height, so (0, 4) is
  // copied while the corners keep 0.
  src->CopyToEx(*dst, 0, 0, 0, 0, 8, 8, false, vkmmReplaceWithSrc, true);
  EXPECT_EQ(dst->Pixels_vk8(0, 0), 0);
  EXPECT_EQ(dst->Pixels_vk8(7, 7), 0);
  EXPECT_EQ(dst->Pixels_vk8(4, 4), 9);
  EXPECT_EQ(dst->Pixels_vk8(0, 4), 9);
}

TEST_P(FillTest, MasksRoundTrip) {
  auto b = NewBitmap(10, 2, vk1g, 0);
  b->SetPixels_vk1g(9, 1, true);
  TVkMask m;
  b->CopyToTVkMask(m);
  ASSERT_EQ(m.BitsPerPixel(), 1);
  EXPECT_EQ(m.GetPixel(9, 1), 255);
  EXPECT_EQ(m.GetPixel(8, 1), 0);

  auto rgb = NewBitmap(2, 1, vk24RGB, clWhite);
  TVkMask g;
  rgb->CopyToTVkMask(g);
  EXPECT_EQ(g.BitsPerPixel(), 8);
  EXPECT_EQ(g.GetPixel(1, 0), 63);  // gray 255 div 4

  auto alpha = NewBitmap(3, 3, vk24RGB, 0, 255);
  // The channel takes over the size of the mask, 10 x 2, although its bitmap is 3 x 3, and the
  // 1-bit mask expands to bytes of 0 and 255.
  alpha->AlphaChannel()->CopyFromTVkMask(&m);
  TVkBitmap* a = alpha->AlphaChannel();
  EXPECT_EQ(a->PixelFormat(), vk8g);
  EXPECT_EQ(a->Width(), 10);
  EXPECT_EQ(a->Pixels_vk8(9, 1), 255);
  EXPECT_EQ(a->Pixels_vk8(0, 0), 0);
  // A null mask stands for fully opaque.
  a->CopyFromTVkMask(nullptr);
  EXPECT_TRUE(a->Full());
}

TESSALY_ALL_LOCATIONS(FillTest);

TEST(WorkBitmap, TypedSamplesAndBits) {
  TVkWorkBitmap w(5, 3, 64);
  *w.GetPDouble(4, 2) = 1.5;
  *w.GetPDouble(0, 0) = -2.0;
  EXPECT_EQ(*w.GetPDouble(4, 2), 1.5);
  EXPECT_EQ(w.RowLen(), 40);
  TVkWorkBitmap bits(9, 2, 1);
  bits.GetScanline(1)[1] = 0x55;
  // Pixel 8 is the top bit of the second byte: 0x55 | 0x80 = 0xD5. Clearing pixel 9 then removes
  // 0x40, which leaves 0x95.
  bits.SetBit(8, 1, true);
  EXPECT_EQ(bits.GetScanline(1)[1], 0xD5);
  bits.SetBit(9, 1, false);
  EXPECT_EQ(bits.GetScanline(1)[1], 0x95);
  // A hook that returns true makes the allocation fail. It is global, so it has to be reset before
  // other tests allocate.
  SetVkAllocFailHook([](int64_t, TVkMemoryAllocator) { return true; });
  EXPECT_THROW(TVkWorkBitmap(4, 4, 8), std::bad_alloc);
  SetVkAllocFailHook(nullptr);
}
