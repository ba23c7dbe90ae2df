/*
 * Checks the raster basics: row length, allocation and its failures, pixel access per format, the
 * alpha channel that appears on demand, the fullness flag, and copying by rectangle or as a whole.
 * AllocateTest and CopyTest take the storage location as their parameter, so the expected values
 * hold for each location unless GetParam() is consulted. The last test mixes locations itself and
 * sends one image from file storage to memory or a TBitmap and back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "bitmap_fixture.h"

using namespace tessaly;
using tessaly::testing::LocationTest;
using tessaly::testing::TForceFileStorage;

TEST(RowLen, FollowsWidthBitsAndAlignment) {
  struct Case {
    int width, bits, alignment;
    int64_t rowLen;
  } cases[] = {
      {1, 1, 32, 4}, {1, 1, 8, 1},    {3, 24, 32, 12}, {3, 24, 8, 9},  {33, 1, 32, 8},
      {5, 8, 16, 6}, {2, 48, 32, 12}, {7, 16, 64, 16}, {0, 24, 32, 0}, {10, 32, 32, 40},
  };
  // Width times bits is rounded up to a multiple of the alignment, itself in bits, and then turned
  // into bytes: 33 * 1 = 33 bits go up to 64, which is 8 bytes, while 3 * 24 = 72 bits take 12
  // bytes at alignment 32 but 9 at alignment 8.
  for (const auto& c : cases)
    EXPECT_EQ(VkRowLen(c.width, c.bits, c.alignment), c.rowLen)
        << c.width << "x" << c.bits << " align " << c.alignment;
}

TEST(Bitmap, EmptyByDefaultAndAfterFreeImage) {
  TVkBitmap b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.PixelFormat(), vkNull);
  EXPECT_FALSE(b.Modified());
  ASSERT_TRUE(b.Allocate(4, 3, vk24RGB));
  EXPECT_EQ(b.RowLen(), 12);
  b.FreeImage(true);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.RowLen(), 0);
}

TEST(Bitmap, ConstructorsAllocateButAreNotModified) {
  TVkBitmap b(5, 4, vk8g, 7);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Pixels_vk8(4, 3), 7);
  // The fill done by a constructor does not count as a change.
  EXPECT_FALSE(b.Modified());
  TVkBitmap c(2, 2, clRed);
  EXPECT_EQ(c.PixelFormat(), vk24RGB);
  EXPECT_EQ(c.Pixels(1, 1), (TRGB{0, 0, 255}));
}

TEST(Bitmap, AllocateFailsForBadArgumentsAndLeavesEmptyImage) {
  TVkBitmap b;
  EXPECT_FALSE(b.Allocate(0, 5, vk24RGB));
  EXPECT_FALSE(b.Allocate(5, -1, vk24RGB));
  EXPECT_FALSE(b.Allocate(5, 5, vkNull));
  EXPECT_TRUE(b.IsEmpty());
  // A row length times height beyond 64 bits must fail, not wrap.
  EXPECT_FALSE(b.Allocate(2147483647, 2147483647, vk48RGB));
  // One such row takes about 12.9 billion bytes, and 2147483647 of them about 2.8e19, more than
  // even an unsigned 64-bit number can hold.
  EXPECT_TRUE(b.IsEmpty());
}

class AllocateTest : public LocationTest {};

TEST_P(AllocateTest, TransparentWhiteAndPartialAlpha) {
  // This fill value gives white pixels but alpha 0 throughout, overriding the 255 passed as the
  // alpha argument.
  auto b = NewBitmap(10, 10, vk24RGB, 0x1FFFFFFF, 255);
  EXPECT_EQ(b->Pixels(9, 9), (TRGB{255, 255, 255}));
  ASSERT_TRUE(b->HasAlphaChannel());
  EXPECT_EQ(b->Alpha(0, 0), 0);
  EXPECT_EQ(b->Alpha(9, 9), 0);
  EXPECT_FALSE(b->AlphaChannel()->Full());

  auto c = NewBitmap(10, 10, vk24RGB, -1, 128);
  ASSERT_TRUE(c->HasAlphaChannel());
  for (int y = 0; y < 10; ++y) EXPECT_EQ(c->Alpha(y, y), 128);
}

TEST_P(AllocateTest, SameSizeAndFormatKeepsPixelsAndAlpha) {
  auto b = NewBitmap(6, 5, vk24RGB, clBlue, 255);
  b->SetAlpha(2, 3, 77);
  b->SetPixels(1, 1, {1, 2, 3});
  // Here -1 stands for no fill, so a matching size and format keeps the raster. The alpha argument
  // of 255 does not reset the stored 77 either.
  ASSERT_TRUE(b->Allocate(6, 5, vk24RGB, -1, 255));
  EXPECT_EQ(b->Pixels(1, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(b->Pixels(0, 0), (TRGB{255, 0, 0}));
  ASSERT_TRUE(b->HasAlphaChannel());
  EXPECT_EQ(b->Alpha(2, 3), 77);
  // A fill value forces a new raster.
  ASSERT_TRUE(b->Allocate(6, 5, vk24RGB, 0, 255));
  EXPECT_EQ(b->Pixels(1, 1), (TRGB{0, 0, 0}));
  EXPECT_FALSE(b->HasAlphaChannel());
}

TEST_P(AllocateTest, AlphaIsLazyAndValidationFreesOpaqueChannel) {
  auto b = NewBitmap(3, 3, vk24RGB, 0);
  EXPECT_FALSE(b->HasAlphaChannel());
  EXPECT_EQ(b->AlphaChannelOpt(), nullptr);
  // Reading alpha is not free of side effects: it creates an opaque channel, which the next line
  // sees. Passing true to HasAlphaChannel then validates the channel and frees it because it holds
  // nothing but 255, so the order of these calls matters.
  EXPECT_EQ(b->Alpha(0, 0), 255);
  EXPECT_TRUE(b->HasAlphaChannel());
  EXPECT_FALSE(b->HasAlphaChannel(true));
  EXPECT_FALSE(b->HasAlphaChannel());
  // A channel with one transparent pixel survives validation.
  b->SetAlpha(1, 1, 0);
  EXPECT_TRUE(b->HasAlphaChannel(true));
  EXPECT_TRUE(b->AlphaChannel()->IsAlpha());
  EXPECT_EQ(b->AlphaChannel()->PixelFormat(), vk8g);
  EXPECT_NE(b->AlphaChannel()->Location(), vkTBitmap);
}

TEST_P(AllocateTest, RemoveAlphaChannelMergesWithFactorOver256) {
  auto b = NewBitmap(3, 1, vk24RGB, clWhite);
  b->SetAlpha(0, 0, 255);
  b->SetAlpha(1, 0, 128);
  b->SetAlpha(2, 0, 0);
  b->RemoveAlphaChannel(true, clBlack);
  EXPECT_FALSE(b->HasAlphaChannel());
  // The colour is scaled by alpha / 256, not 255, so even opaque white loses a step: 255 * 255 /
  // 256 gives 254, and 255 * 128 / 256 gives 127. The black background adds nothing.
  EXPECT_EQ(b->Pixels(0, 0), (TRGB{254, 254, 254}));
  EXPECT_EQ(b->Pixels(1, 0), (TRGB{127, 127, 127}));
  EXPECT_EQ(b->Pixels(2, 0), (TRGB{0, 0, 0}));
}

TEST_P(AllocateTest, PixelsRoundTripPerFormat) {
  struct Case {
    TVkPixelFormat pf;
    TRGB written, read;
  } cases[] = {
      {vk1g, {0, 0, 9}, {255, 255, 255}},
      {vk8g, {100, 100, 100}, {100, 100, 100}},
      {vk24RGB, {1, 2, 3}, {1, 2, 3}},
      {vk32RGB, {4, 5, 6}, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    auto b = NewBitmap(9, 3, c.pf, 0);
    b->SetPixels(8, 2, c.written);
    EXPECT_EQ(b->Pixels(8, 2), c.read) << PixelFormatName(c.pf);
    // With one bit per pixel, column 8 starts the second byte and column 7 ends the first, so this
    // catches a write to the wrong bit or byte.
    EXPECT_EQ(b->Pixels(7, 2), (TRGB{0, 0, 0})) << PixelFormatName(c.pf);
  }
}

TEST_P(AllocateTest, FullFollowsFillsAndSetters) {
  struct Case {
    TVkPixelFormat pf;
    double value;
    bool full;
  } cases[] = {
      {vk8g, 255, true},     {vk8g, 16777215, false},   {vk8g, 254, false},
      {vk1g, 1, true},       {vk1g, 0, false},          {vk24RGB, 16777215, true},
      {vk24RGB, 255, false}, {vk32RGB, 16777215, true},
  };
  for (const auto& c : cases) {
    auto b = NewBitmap(5, 4, c.pf);
    b->Fill(c.value);
    EXPECT_EQ(b->Full(), c.full) << PixelFormatName(c.pf) << " " << c.value;
  }
  auto g = NewBitmap(5, 4, vk8g, 16777215);
  EXPECT_EQ(g->Pixels_vk8(4, 3), 255);
  // The flag follows the fill value, not the pixels: 16777215 is stored as 255 in vk8g, yet only a
  // fill of exactly 255 marks the image full. SyncFull looks at the real contents and corrects the
  // flag.
  EXPECT_FALSE(g->Full());
  EXPECT_TRUE(g->SyncFull());
  g->SetPixels_vk8(0, 0, 255);
  EXPECT_TRUE(g->Full());
  g->SetPixels_vk8(0, 0, 3);
  EXPECT_FALSE(g->Full());
}

TEST_P(AllocateTest, Vk32fCannotLiveInTBitmap) {
  auto b = NewBitmap();
  const bool ok = b->Allocate(4, 4, vk32f, 0, 255);
  if (GetParam() == vkTBitmap) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(b->Width(), 0);
    EXPECT_EQ(b->Height(), 0);
  } else {
    EXPECT_TRUE(ok);
    EXPECT_EQ(b->Pixels_vk32f(3, 3), 0.0f);
  }
}

TESSALY_ALL_LOCATIONS(AllocateTest);

class CopyTest : public LocationTest {};

TEST_P(CopyTest, CopyRectToClipsNegativeDestination) {
  auto src = NewBitmap(8, 2, vk8g, 0);
  for (int x = 0; x < 8; ++x) src->SetPixels_vk8(x, 0, static_cast<uint8_t>(10 + x));
  auto dst = NewBitmap(4, 2, vk8g, 0);
  // The destination start of -3 cuts three columns off the left, so the source start moves from 1
  // to 4 and the width shrinks from 6 to 3.
  src->CopyRectTo(*dst, 1, 0, -3, 0, 6, 1);
  // Source columns 4..6 land in destination columns 0..2.
  EXPECT_EQ(dst->Pixels_vk8(0, 0), 14);
  EXPECT_EQ(dst->Pixels_vk8(2, 0), 16);
  EXPECT_EQ(dst->Pixels_vk8(3, 0), 0);
  EXPECT_EQ(dst->Pixels_vk8(0, 1), 0);
  // Starts beyond the destination copy nothing.
  src->CopyRectTo(*dst, 0, 0, 4, 0, 8, 2);
  src->CopyRectTo(*dst, 0, 0, 0, 9, 8, 2);
  EXPECT_EQ(dst->Pixels_vk8(3, 0), 0);
  EXPECT_EQ(dst->Pixels_vk8(3, 1), 0);
}

TEST_P(CopyTest, CopyRectToWithAlphaAndBitFormats) {
  auto src = NewBitmap(10, 3, vk1g, 0);
  src->SetPixels_vk1g(8, 1, true);
  src->SetPixels_vk1g(9, 1, true);
  src->SetPixels_vk1g(2, 1, true);
  src->SetAlpha(8, 1, 40);
  auto dst = NewBitmap(10, 3, vk1g, 0);
  // Shifted by one bit; source column 9 falls off the destination.
  src->CopyRectTo(*dst, 2, 1, 3, 2, 8, 1, true);
  // Source column 2 becomes 3 and column 8 becomes 9, taking its alpha of 40 along. A shift by one
  // bit cannot be done by copying whole bytes.
  EXPECT_TRUE(dst->Pixels_vk1g(3, 2));
  EXPECT_FALSE(dst->Pixels_vk1g(4, 2));
  EXPECT_TRUE(dst->Pixels_vk1g(9, 2));
  EXPECT_FALSE(dst->Pixels_vk1g(8, 2));
  EXPECT_EQ(dst->Alpha(9, 2), 40);
  EXPECT_EQ(dst->Alpha(3, 2), 255);
  EXPECT_FALSE(dst->AlphaChannel()->Full());
  auto rgb = NewBitmap(10, 3, vk24RGB, clBlue);
  // The destination keeps its own format, so set bits arrive as white and clear bits as black,
  // replacing the blue in row 0 only.
  src->CopyRectTo(*rgb, 0, 1, 0, 0, 10, 1);
  EXPECT_EQ(rgb->Pixels(2, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(rgb->Pixels(3, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(rgb->Pixels(0, 1), (TRGB{255, 0, 0}));
}

TEST_P(CopyTest, AssignExCopiesPixelsPaletteAndAlpha) {
  auto src = NewBitmap(7, 5, vk8p, 3);
  src->SetPalette(3, {9, 8, 7});
  src->SetPixels_vk8(6, 4, 200);
  src->SetAlpha(6, 4, 12);
  auto dst = NewBitmap();
  dst->AssignEx(*src);
  EXPECT_EQ(dst->Location(), GetParam());
  EXPECT_EQ(dst->PixelFormat(), vk8p);
  EXPECT_EQ(dst->Pixels_vk8(6, 4), 200);
  // Pixels looks the stored index 3 up in the palette, so this fails if the palette was not
  // copied, whereas Pixels_vk8 above returns the raw index.
  EXPECT_EQ(dst->Pixels(0, 0), (TRGB{9, 8, 7}));
  EXPECT_EQ(dst->Alpha(6, 4), 12);
  EXPECT_EQ(dst->Alpha(0, 0), 255);
  // A source without alpha removes the destination's channel.
  TVkBitmap plain(2, 2, vk24RGB, 0);
  auto other = NewBitmap(2, 2, vk24RGB, 0, 100);
  other->AssignEx(plain);
  EXPECT_FALSE(other->HasAlphaChannel());
}

TESSALY_ALL_LOCATIONS(CopyTest);

TEST(Copy, AssignExBetweenLocations) {
  std::unique_ptr<TVkBitmap> file;
  {
    TForceFileStorage force;
    file = std::make_unique<TVkBitmap>(5, 3, vk24RGB, clRed, 99);
  }
  ASSERT_EQ(file->Location(), vkFile);
  for (TVkLocation loc : {vkMemory, vkTBitmap}) {
    TVkBitmap dst;
    dst.SetLocation(loc);
    dst.AssignEx(*file);
    EXPECT_EQ(dst.Location(), loc);
    EXPECT_EQ(dst.Pixels(4, 2), (TRGB{0, 0, 255}));
    EXPECT_EQ(dst.Alpha(4, 2), 99);
    TVkBitmap back;
    {
      TForceFileStorage force;
      // The location is settled when storage is allocated, so the assignment has to happen while
      // force is alive, though the bitmap is declared before it and stays in the file afterwards.
      back.AssignEx(dst);
    }
    EXPECT_EQ(back.Location(), vkFile);
    EXPECT_EQ(back.Pixels(0, 0), (TRGB{0, 0, 255}));
  }
}
