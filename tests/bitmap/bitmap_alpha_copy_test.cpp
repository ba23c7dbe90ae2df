/*
 * Checks how alpha travels between a bitmap's separate 8-bit channel and the fourth bytes of its
 * 32-bit pixels, and how alpha, format and change flags behave through assigning, copying and
 * converting. The AlphaCopyTest cases get their bitmaps from NewBitmap and consult GetParam()
 * where a TBitmap cannot take a format. The plain tests at the end pick the storage themselves:
 * fallback to memory, file buffers with mapped windows, and a TBitmap changed from outside.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bitmap_fixture.h"

using namespace tessaly;
using tessaly::testing::LocationTest;
using tessaly::testing::TForceFileStorage;

class AlphaCopyTest : public LocationTest {};

TEST_P(AlphaCopyTest, AlphaLocationMovesAlphaIntoFourthBytesAndBack) {
  auto b = NewBitmap(3, 2, vk24RGB, clRed, 255);
  b->SetAlpha(2, 1, 60);
  b->SetAlphaLocation(iaRGBA);
  EXPECT_EQ(b->PixelFormat(), vk32RGB);
  EXPECT_EQ(b->AlphaLocation(), iaRGBA);
  EXPECT_EQ(b->PPixels_vk32RGB(2, 1)->a, 60);
  EXPECT_EQ(b->PPixels_vk32RGB(0, 0)->a, 255);
  b->SetAlpha(0, 0, 5);  // goes to the fourth byte
  EXPECT_EQ(b->PPixels_vk32RGB(0, 0)->a, 5);
  // The way back has to read the fourth bytes, not channel values from before the switch, or the 5
  // written above would be lost.
  b->SetAlphaLocation(iaAlphaChannel);
  EXPECT_EQ(b->AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(0, 0), 5);
  EXPECT_EQ(b->Alpha(2, 1), 60);
}

TEST_P(AlphaCopyTest, SynchronizeRgbaBothWays) {
  auto b = NewBitmap(2, 2, vk32RGB, 0);
  b->PPixels_vk32RGB(1, 1)->a = 33;
  b->PPixels_vk32RGB(0, 0)->a = 255;
  b->PPixels_vk32RGB(1, 0)->a = 255;
  b->PPixels_vk32RGB(0, 1)->a = 255;
  // True moves alpha from the pixels into a channel and drops to 24 bits; false packs it back. The
  // single 33 keeps the channel from being full.
  b->SynchronizeRGBA(true, true);
  EXPECT_EQ(b->PixelFormat(), vk24RGB);
  EXPECT_EQ(b->Alpha(1, 1), 33);
  EXPECT_FALSE(b->AlphaChannel()->Full());
  b->SynchronizeRGBA(false, true);
  EXPECT_EQ(b->PixelFormat(), vk32RGB);
  EXPECT_EQ(b->PPixels_vk32RGB(1, 1)->a, 33);
}

TEST_P(AlphaCopyTest, DetachAndReplaceAlphaChannel) {
  auto b = NewBitmap(2, 2, vk24RGB, 0, 80);
  // Detaching hands ownership to the caller, so the channel must be moved back in below and the
  // local pointer is spent afterwards.
  auto a = b->DetachAlphaChannel();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(b->HasAlphaChannel());
  EXPECT_EQ(a->Pixels_vk8(1, 1), 80);
  b->ReplaceAlphaChannel(std::move(a));
  EXPECT_EQ(b->Alpha(1, 1), 80);
  EXPECT_EQ(b->AlphaChannel()->AlphaChannel(), nullptr) << "a channel has no channel";
  auto created = b->DetachAlphaChannel(true);
  EXPECT_NE(created, nullptr);
  EXPECT_EQ(b->DetachAlphaChannel(false), nullptr);
}

TEST_P(AlphaCopyTest, SyncAlphaChannelClearsHiddenColours) {
  auto b = NewBitmap(2, 1, vk24RGB, clWhite, 255);
  b->SetAlpha(1, 0, 0);
  // Pixel 1 has alpha 0, so its white is overwritten with black, while the opaque pixel 0 keeps
  // its colour.
  b->SyncAlphaChannel(false, true);
  EXPECT_EQ(b->Pixels(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(b->Pixels(1, 0), (TRGB{0, 0, 0}));
  auto c = NewBitmap(2, 1, vk24RGB, 0);
  c->SyncAlphaChannel(false, false);
  EXPECT_TRUE(c->HasAlphaChannel());
}

TEST_P(AlphaCopyTest, AssignImageKeepsOwnAlpha) {
  auto b = NewBitmap(2, 2, vk24RGB, 0, 7);
  TVkBitmap src(3, 1, vk8g, 200, 9);
  // Size, format and pixels come from the source, but its alpha of 9 is ignored and the channel
  // still holds 7.
  b->AssignImage(src);
  EXPECT_EQ(b->Width(), 3);
  EXPECT_EQ(b->PixelFormat(), vk8g);
  EXPECT_EQ(b->Pixels_vk8(2, 0), 200);
  EXPECT_EQ(b->AlphaChannel()->Pixels_vk8(0, 0), 7);
  EXPECT_FALSE(b->Full());
  TVkBitmap empty;
  b->AssignImage(empty);  // nothing for an empty source
  EXPECT_EQ(b->Width(), 3);
}

TEST_P(AlphaCopyTest, AssignRectTakesThePartWithAlpha) {
  auto src = NewBitmap(4, 4, vk24RGB, 0);
  src->SetPixels(2, 3, {1, 2, 3});
  src->SetAlpha(2, 3, 44);
  TVkBitmap part;
  // Right and bottom are exclusive: columns 1 to 3 and rows 2 to 3 give a 3 by 2 part, and source
  // pixel (2, 3) lands at (2 - 1, 3 - 2) = (1, 1).
  part.AssignRect(*src, Rect(1, 2, 4, 4));
  EXPECT_EQ(part.Width(), 3);
  EXPECT_EQ(part.Height(), 2);
  EXPECT_EQ(part.Pixels(1, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(part.Alpha(1, 1), 44);
  TVkBitmap viaCtor(*src, Rect(2, 3, 3, 4));
  EXPECT_EQ(viaCtor.Pixels(0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(viaCtor.Alpha(0, 0), 44);
  EXPECT_FALSE(viaCtor.Modified());
}

TEST_P(AlphaCopyTest, CopyWithAlphaMergeMethods) {
  auto src = NewBitmap(2, 1, vk8g, 0, 100);
  auto dst = NewBitmap(2, 1, vk8g, 0, 150);
  src->CopyToEx(*dst, 0, 0, 0, 0, 2, 1, true, vkmmMin, false);
  EXPECT_EQ(dst->Alpha(0, 0), 100);
  // This builds on the merge above: min(100, 150) left 100, and 100 + 100 gives 200. Had the 150
  // stayed, the sum would be 250.
  src->CopyToEx(*dst, 0, 0, 0, 0, 2, 1, true, vkmmAdd, false);
  EXPECT_EQ(dst->Alpha(1, 0), 200);
}

TEST_P(AlphaCopyTest, CheckFormatConvertsToThePreferredAllowedFormat) {
  struct Case {
    TVkPixelFormat from;
    TVkPixelFormats allowed;
    TVkPixelFormat to;
    bool inTBitmap;  // the wrapped TBitmap can take this conversion
  } cases[] = {
      {vk24RGB, {vk8g}, vk8g, true},
      {vk24RGB, {vk8g, vk48RGB}, vk48RGB, false},  // vk48RGB comes before vk8g in the row
      {vk1g, {vk24RGB, vk8g}, vk8g, true},
      {vk8g, {vk1g}, vk1g, false},  // not in the row: the highest allowed format
  };
  for (const auto& c : cases) {
    auto b = NewBitmap();
    ASSERT_TRUE(b->Allocate(3, 2, c.from, 0));
    const bool possible = GetParam() != vkTBitmap || c.inTBitmap;
    EXPECT_EQ(b->CheckFormat(c.allowed, true), possible) << PixelFormatName(c.from);
    EXPECT_EQ(b->PixelFormat(), possible ? c.to : c.from) << PixelFormatName(c.from);
  }
}

TEST_P(AlphaCopyTest, ChangesAreReported) {
  auto b = NewBitmap(2, 2, vk24RGB, 0);
  // Both flags are cleared and the handler is attached after construction, so what is checked next
  // comes from Fill alone.
  b->SetModified(false);
  b->SetModified_UpdateLayer(false);
  int calls = 0;
  b->OnChanged = [&](TVkBitmap* sender) {
    EXPECT_EQ(sender, b.get());
    ++calls;
  };
  b->Fill(1.0);
  EXPECT_TRUE(b->Modified());
  EXPECT_TRUE(b->Modified_UpdateLayer());
  EXPECT_EQ(calls, 1);
  b->SetWidth(3);
  EXPECT_EQ(calls, 2);
  b->SetModified(false);
  EXPECT_FALSE(b->Modified());
  EXPECT_EQ(calls, 2);
}

TESSALY_ALL_LOCATIONS(AlphaCopyTest);

TEST(FileStorage, UnusableTempFolderFallsBackToMemory) {
  TForceFileStorage force;
  VkGlobalSettings().SetTempPath("/nonexistent-tessaly-folder/");
  // The bitmap must be built while the bad folder is set, since the path is changed again right
  // after.
  TVkBitmap b(4, 4, vk24RGB, clBlue);
  VkGlobalSettings().SetTempPath("");
  EXPECT_EQ(b.Location(), vkMemory);
  EXPECT_EQ(b.Pixels(3, 3), (TRGB{255, 0, 0}));
}

TEST(FileStorage, FileBufferCopiesAndMemoryStreams) {
  TVkFileBuffer a, b;
  ASSERT_TRUE(a.AllocateFile("T", false, 3 * 1048576 + 5));
  EXPECT_TRUE(a.FileName().empty()) << "a memory stream has no file";
  ASSERT_TRUE(b.AllocateFile("T", true, 3 * 1048576 + 5));
  const uint8_t last[5] = {1, 2, 3, 4, 5};
  a.CopyFrom(last, 5, 3 * 1048576);
  uint8_t* w = a.Map({vkdRead, vkdWrite}, 1, 0);
  ASSERT_NE(w, nullptr);
  w[0] = 9;
  a.CopyTo(b, 3 * 1048576 + 5, 0);  // releases the window first, so the 9 is copied too
  EXPECT_EQ(a.WindowCount(), 0);
  uint8_t back[5] = {};
  b.ReadAt(back, 5, 3 * 1048576);
  EXPECT_EQ(back[4], 5);
  b.ReadAt(back, 1, 0);
  EXPECT_EQ(back[0], 9);
  // The name is read before DeAllocate because the check for the deleted file needs it afterwards.
  const std::string name = b.FileName();
  b.DeAllocate();
  EXPECT_FALSE(b.IsAllocated());
  EXPECT_EQ(b.Map({vkdRead}, 4, 0), nullptr);
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(TBitmapStorage, SixteenBitGrayBecomesEightBitWithTheHighBytes) {
  TVkBitmap g16(3, 2, vk16g, 0x1234);
  // Every route ends in a TBitmap, where 16-bit gray shrinks to its high byte: 0x1234 becomes
  // 0x12. Route 2 detours through memory, where the 16-bit format can be set and filled with
  // 0x5678, so moving back gives 0x56.
  for (int route = 0; route < 3; ++route) {
    TVkBitmap dst;
    dst.SetLocation(vkTBitmap);
    if (route == 0) dst.AssignEx(g16);
    if (route == 1) dst.AssignImage(g16);
    if (route == 2) {
      dst.AssignEx(g16);
      dst.SetLocation(vkMemory);
      dst.SetPixelFormat(vk16g);
      dst.Fill(0x5678);
      dst.SetLocation(vkTBitmap);
    }
    EXPECT_EQ(dst.Location(), vkTBitmap) << route;
    EXPECT_EQ(dst.PixelFormat(), vk8g) << route;
    EXPECT_EQ(dst.Pixels_vk8(2, 1), route == 2 ? 0x56 : 0x12) << route;
  }
}

TEST(TBitmapStorage, ExternallyChangedTBitmapIsReadBack) {
  TVkBitmap b;
  b.SetLocation(vkTBitmap);
  ASSERT_TRUE(b.Allocate(4, 3, vk24RGB, static_cast<double>(clRed)));
  TBitmap* wrapped = b.WrappedTBitmap();
  ASSERT_NE(wrapped, nullptr);
  wrapped->SetPixelFormat(pf4bit);  // a format without a pixel format of its own
  wrapped->SetSize(6, 3);
  // The bitmap has to pick up the new size, and the wrapped object ends up as 24-bit with its red
  // pixels intact.
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.PixelFormat(), vk24RGB);
  EXPECT_EQ(wrapped->PixelFormat(), pf24bit);
  EXPECT_EQ(b.RowLen(), wrapped->RowLen());
  EXPECT_EQ(b.Pixels(0, 0), (TRGB{0, 0, 255}));
  wrapped->SetPixelFormat(pf32bit);
  EXPECT_EQ(b.PixelFormat(), vk32RGB);
  EXPECT_EQ(b.Pixels(3, 2), (TRGB{0, 0, 255}));
}
