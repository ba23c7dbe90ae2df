/*
 * Exercises where the pixels of a bitmap live and what happens to them when storage is resized,
 * cropped, moved between bitmaps or relocated. The first tests aim at one kind of storage: the row
 * windows of file storage, then the row order, caller-owned blocks and allocation fallbacks of
 * memory storage. The StorageTest cases repeat the size and transfer operations for each location.
 * Several tests change global state, such as the minimum file size, the temporary path or the
 * allocation hook, and must put it back so that later tests start from the defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "bitmap_fixture.h"
#include "platform/vksystem.h"

using namespace tessaly;
using tessaly::testing::LocationTest;
using tessaly::testing::TForceFileStorage;

namespace {

// Writes a distinct byte pattern into every used byte of every row.
void PaintRowBytes(TVkBitmap& b) {
  // Painting stops at the used bytes, since the padding behind them is not image content. The
  // pattern wraps at 256 and differs between neighbouring rows and bytes: row 1, byte 2 gets 31 +
  // 14 + 1 = 46.
  const int64_t used = VkUsedRowBytes(b.Width(), b.BitCount());
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.GetScanline(y);
    for (int64_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
  }
}

// Checks that the bytes of rows 0..h-1, columns of bytes 0..n-1, still carry PaintRowBytes'
// pattern.
void ExpectPainted(TVkBitmap& b, int h, int64_t n, int dy = 0, int64_t dx = 0) {
  // The offsets dy and dx move where the bytes are read, not the pattern expected there. A failing
  // ASSERT_EQ leaves just this helper, so the calling test carries on.
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = b.GetScanline(y + dy);
    for (int64_t i = 0; i < n; ++i)
      ASSERT_EQ(row[i + dx], static_cast<uint8_t>(y * 31 + i * 7 + 1))
          << "row " << y << " byte " << i;
  }
}

}  // namespace

TEST(FileStorage, TemporaryFileIsNamedAndLeavesItsFolderAtOnce) {
  // The spill file is created under its name, then removed from the folder while the bitmap
  // still uses it: a run killed by a signal leaves no file behind.
  TForceFileStorage force;
  // The guard must exist before the bitmap allocates, because the storage is chosen at that
  // moment.
  TVkBitmap b(3, 3, vk24RGB, 0);
  ASSERT_EQ(b.Location(), vkFile);
  const std::filesystem::path p(b.TempFileName());
  EXPECT_TRUE(std::regex_match(p.filename().string(), std::regex("IMG-[0-9A-F]{8}\\.tmp"))) << p;
  // SystemTempFolder() has to end in a separator for this to hold: parent_path() then strips the
  // separator instead of the last folder.
  EXPECT_EQ(p.parent_path(), std::filesystem::path(SystemTempFolder()).parent_path());
  EXPECT_FALSE(std::filesystem::exists(p));
  // Index 8 is the last used byte of a row of 3 pixels of 3 bytes. The data must survive moving to
  // row 0 and back although the folder no longer lists the file.
  b.GetScanline(2)[8] = 77;
  b.GetScanline(0)[0] = 1;
  EXPECT_EQ(b.GetScanline(2)[8], 77);
}

TEST(FileStorage, TempPathSettingChoosesTheFolder) {
  const auto dir = std::filesystem::temp_directory_path() / "tessaly-temp-path-test";
  std::filesystem::create_directories(dir);
  TForceFileStorage force;
  VkGlobalSettings().SetTempPath(dir.string());  // without the trailing separator
  TVkBitmap b(2, 2, vk8g, 0);
  // The path matters when the file is created, so it can be reset while the bitmap is still in
  // use.
  VkGlobalSettings().SetTempPath("");
  EXPECT_EQ(std::filesystem::path(b.TempFileName()).parent_path(), dir);
  // The storage is released before its folder is removed.
  b.FreeImage();
  std::filesystem::remove_all(dir);
}

TEST(FileStorage, RowWindowIsWrittenBackOnTheNextGetScanline) {
  TForceFileStorage force;
  TVkBitmap b(4, 3, vk8g, 0);
  ASSERT_EQ(b.Location(), vkFile);
  b.GetScanline(1)[2] = 42;
  b.GetScanline(2)[0] = 43;  // releases row 1's window
  EXPECT_EQ(b.GetScanline(1)[2], 42);
  EXPECT_EQ(b.GetScanline(2)[0], 43);

  // Read-only windows are never written back.
  b.SetAccess({vkdRead});
  b.GetScanline(0)[0] = 99;
  // Moving to another row drops the window of row 0, and with it the 99, because the access is
  // read-only at that point.
  b.GetScanline(1);
  b.SetAccess(kVkReadWrite);
  EXPECT_EQ(b.GetScanline(0)[0], 0);

  // Write-only windows are not filled from the file, but reach it.
  b.SetAccess({vkdWrite});
  // All four bytes are written, since a window that was not loaded from the file holds no usable
  // old values.
  uint8_t* row = b.GetScanline(1);
  row[0] = 7;
  row[1] = 8;
  row[2] = 9;
  row[3] = 10;
  // Moves the window on while the access is still write-only, which sends row 1 to the file before
  // the mode changes.
  b.GetScanline(2);
  b.SetAccess(kVkReadWrite);
  const uint8_t* back = b.GetScanline(1);
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[2], 9);
}

TEST(FileStorage, GetRowStaysValidUntilFreeRow) {
  TForceFileStorage force;
  TVkBitmap b(8, 4, vk8g, 5);
  uint8_t* r0 = b.GetRow(0);
  uint8_t* r3 = b.GetRow(3);
  // GetScanline uses a window of its own, so moving it around leaves r0 and r3 valid.
  b.GetScanline(1)[0] = 1;
  r0[0] = 100;
  r3[7] = 103;
  b.GetScanline(2);
  b.FreeRow(3);
  b.FreeRow(0);
  b.FreeRow(0);  // no window left: nothing
  EXPECT_EQ(b.Pixels_vk8(0, 0), 100);
  EXPECT_EQ(b.Pixels_vk8(7, 3), 103);
  EXPECT_EQ(b.Pixels_vk8(0, 1), 1);
}

TEST(MemoryStorage, RowsStartOn64ByteBoundaryAndFollowTheOrigin) {
  TVkBitmap b(5, 4, vk24RGB, 0);
  ASSERT_EQ(b.Location(), vkMemory);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetScanline(3)) % 64, 0u);  // the bottom row is first
  // Rows are stored bottom-up, so row 0 lies one row length above row 1 in memory.
  EXPECT_EQ(b.GetScanline(0) - b.GetScanline(1), b.RowLen());

  std::vector<uint8_t> block(4 * 3, 0);
  block[0] = 1;  // first row of the block
  TVkBitmap top;
  top.EncapsulateMemory(block.data(), 4, 3, vk8g, true, vkboTOPLEFT);
  EXPECT_EQ(top.Pixels_vk8(0, 0), 1);
  TVkBitmap bottom;
  bottom.EncapsulateMemory(block.data(), 4, 3, vk8g, true, vkboBOTTOMLEFT);
  // With a bottom-left origin the first row of the block is the last image row, y = 2. Image row 0
  // is therefore the third row of the block, and pixel (3, 0) lands at 2 * 4 + 3 = 11.
  EXPECT_EQ(bottom.Pixels_vk8(0, 2), 1);
  bottom.SetPixels_vk8(3, 0, 9);
  EXPECT_EQ(block[2 * 4 + 3], 9);
  bottom.FreeImage();
  EXPECT_EQ(block[0], 1);  // the caller's block is left alone

  TVkBitmap copy;
  copy.CopyFromMemory(block.data(), 4, 3, vk8g, vkboTOPLEFT, 4);
  EXPECT_EQ(copy.Pixels_vk8(0, 0), 1);
  EXPECT_EQ(copy.Pixels_vk8(3, 2), 9);
  EXPECT_FALSE(copy.Full());
}

TEST(MemoryStorage, FallsBackToFragmentsThenToFile) {
  // Blocks of a whole image fail; smaller requests succeed.
  const int64_t whole = VkRowLen(1000, 24) * 10000;
  // Returning true refuses the request. Only requests as large as the whole image fail, so smaller
  // fragments can still be allocated.
  SetVkAllocFailHook([whole](int64_t size, TVkMemoryAllocator) { return size >= whole; });
  {
    TVkBitmap b(1000, 10000, vk24RGB, -1);
    EXPECT_EQ(b.Location(), vkMemory);
    PaintRowBytes(b);
    ExpectPainted(b, b.Height(), 3000);
    // Fragments are top-down: consecutive rows inside one fragment are RowLen apart.
    EXPECT_EQ(b.GetScanline(1) - b.GetScanline(0), b.RowLen());
  }
  // The image needs about 3,000,000 bytes and requests above 100,000 are refused, which ends in
  // file storage.
  SetVkAllocFailHook([](int64_t size, TVkMemoryAllocator) { return size > 100000; });
  {
    TVkBitmap b(1000, 1000, vk24RGB, 0);
    EXPECT_EQ(b.Location(), vkFile);
    EXPECT_EQ(b.Pixels(999, 999), (TRGB{0, 0, 0}));
    const bool oldLocate = VkGlobalSettings().AutoLocateOnDisk();
    VkGlobalSettings().SetAutoLocateOnDisk(false);
    TVkBitmap c;
    // With the move to disk switched off, Allocate reports failure and leaves the bitmap empty.
    EXPECT_FALSE(c.Allocate(1000, 1000, vk24RGB));
    EXPECT_TRUE(c.IsEmpty());
    VkGlobalSettings().SetAutoLocateOnDisk(oldLocate);
  }
  SetVkAllocFailHook(nullptr);
}

class StorageTest : public LocationTest {};

TEST_P(StorageTest, SetWidthAndHeightKeepEveryOldPixel) {
  for (TVkPixelFormat pf : {vk1g, vk8g, vk24RGB, vk32RGB}) {
    auto b = NewBitmap(13, 7, pf, 0);
    PaintRowBytes(*b);
    // In vk1g, 13 pixels take 2 bytes and the second holds just 5 of them. Its other 3 bits are
    // not image content, so the checks below compare one byte for that format.
    const int64_t used = VkUsedRowBytes(13, b->BitCount());
    b->SetWidth(29);
    EXPECT_EQ(b->Width(), 29);
    ExpectPainted(*b, 7, pf == vk1g ? 1 : used);
    b->SetHeight(3);
    EXPECT_EQ(b->Height(), 3);
    ExpectPainted(*b, 3, pf == vk1g ? 1 : used);
    b->SetHeight(10);
    ExpectPainted(*b, 3, pf == vk1g ? 1 : used);
  }
}

TEST_P(StorageTest, AlphaChannelFollowsSizeChanges) {
  auto b = NewBitmap(4, 4, vk24RGB, 0, 255);
  b->SetAlpha(3, 3, 9);
  b->SetWidth(6);
  ASSERT_EQ(b->AlphaChannel()->Width(), 6);
  EXPECT_EQ(b->Alpha(3, 3), 9);
}

TEST_P(StorageTest, ResizeCentredGrowsAndShrinks) {
  auto b = NewBitmap(4, 4, vk8g, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) b->SetPixels_vk8(x, y, static_cast<uint8_t>(10 * y + x + 1));
  b->SetAlpha(0, 0, 50);

  TVkBitmap grown(*b);
  // The old image is placed at offset (8 - 4) / 2 = 2, so old (0, 0) is found at (2, 2) and old
  // (3, 3), value 34, at (5, 5). New pixels get colour 200 and alpha 30.
  grown.Resize(8, 8, 200, 30, vkhCenter, vkvCenter);
  EXPECT_EQ(grown.Width(), 8);
  EXPECT_EQ(grown.Pixels_vk8(2, 2), 1);
  EXPECT_EQ(grown.Pixels_vk8(5, 5), 34);
  EXPECT_EQ(grown.Pixels_vk8(1, 2), 200);
  EXPECT_EQ(grown.Pixels_vk8(6, 5), 200);
  EXPECT_EQ(grown.Alpha(2, 2), 50);
  EXPECT_EQ(grown.Alpha(3, 3), 255);
  EXPECT_EQ(grown.Alpha(0, 0), 30);
  EXPECT_FALSE(grown.AlphaChannel()->Full());

  TVkBitmap shrunk(*b);
  // The offset is now (2 - 4) / 2 = -1, so the new (0, 0) shows old (1, 1), value 12.
  shrunk.Resize(2, 2, 0, 255, vkhCenter, vkvCenter);
  EXPECT_EQ(shrunk.Pixels_vk8(0, 0), 12);
  EXPECT_EQ(shrunk.Pixels_vk8(1, 1), 23);

  TVkBitmap corner(*b);
  corner.Resize(3, 6, 7, 255, vkhRight, vkvBottom);
  EXPECT_EQ(corner.Pixels_vk8(0, 2), 2);  // right end kept, old rows moved down by 2
  EXPECT_EQ(corner.Pixels_vk8(2, 5), 34);
  EXPECT_EQ(corner.Pixels_vk8(0, 1), 7);

  EXPECT_THROW(b->Resize(-1, 3), EVkException);
}

TEST_P(StorageTest, ResizeBySidesAndOpaqueAlpha) {
  auto b = NewBitmap(3, 3, vk24RGB, clRed);
  b->AlphaChannel();  // opaque channel
  // The first four values are added at the left, top, right and bottom: 3 + 1 + 0 = 4 wide and 3 +
  // 2 - 1 = 4 high. A negative value cuts, here the bottom row.
  b->Resize(1, 2, 0, -1, static_cast<double>(clBlue), 255);
  EXPECT_EQ(b->Width(), 4);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_EQ(b->Pixels(0, 0), (TRGB{255, 0, 0}));
  EXPECT_EQ(b->Pixels(1, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(b->Pixels(1, 3), (TRGB{0, 0, 255}));
  EXPECT_TRUE(b->AlphaChannel()->Full());
  // Removing more than the whole image on the left makes a new canvas of the summed size.
  b->Resize(-5, 0, 3, 0, static_cast<double>(clBlue), 255);
  // The width is 4 - 5 + 3 = 2. No old column is left, so the canvas is all blue.
  EXPECT_EQ(b->Width(), 2);
  EXPECT_EQ(b->Pixels(1, 3), (TRGB{255, 0, 0}));
}

TEST_P(StorageTest, CropKeepsOverlapAndFillsOutside) {
  auto b = NewBitmap(4, 4, vk8g, 0);
  b->SetPixels_vk8(1, 1, 11);
  b->SetPixels_vk8(3, 3, 33);
  b->SetAlpha(1, 1, 5);
  // The corners are inclusive, so 1..4 gives 4 pixels per side. Old (3, 3) moves to (2, 2), and
  // the area outside gets the fill colour with alpha 255.
  b->Crop(1, 1, 4, 4, 0x000077);  // one column and row beyond the image
  EXPECT_EQ(b->Width(), 4);
  EXPECT_EQ(b->Pixels_vk8(0, 0), 11);
  EXPECT_EQ(b->Pixels_vk8(2, 2), 33);
  EXPECT_EQ(b->Pixels_vk8(3, 3), 0x77);
  EXPECT_EQ(b->Alpha(0, 0), 5);
  EXPECT_EQ(b->Alpha(3, 3), 255);
  b->Crop(2, 2, 1, 1);  // nothing for a reversed rectangle
  EXPECT_EQ(b->Width(), 4);
}

TEST_P(StorageTest, MoveRegionCopiesAndFillsTheSource) {
  auto b = NewBitmap(6, 3, vk24RGB, clWhite);
  b->SetPixels(0, 0, {1, 1, 1});
  b->SetPixels(1, 0, {2, 2, 2});
  // Source columns 0..1 and target columns 1..2 overlap in column 1. The old value 2 must reach
  // column 2 before column 1 is overwritten, and the fill may touch column 0 only.
  b->MoveRegion(0, 0, 1, 0, 1, 0, 0, true);
  EXPECT_EQ(b->Pixels(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(b->Pixels(1, 0), (TRGB{1, 1, 1}));
  EXPECT_EQ(b->Pixels(2, 0), (TRGB{2, 2, 2}));
  EXPECT_EQ(b->Pixels(3, 0), (TRGB{255, 255, 255}));
}

TEST_P(StorageTest, SwitchToAndSwapMoveStorage) {
  auto a = NewBitmap(3, 2, vk24RGB, clRed, 10);
  TVkBitmap t(1, 1, vk8g, 4);
  // The target gives up its own 1 x 1 image and takes the pixels, the alpha and the location. The
  // source is left without image or format.
  a->SwitchTo(t);
  EXPECT_TRUE(a->IsEmpty());
  EXPECT_EQ(a->PixelFormat(), vkNull);
  EXPECT_FALSE(a->HasAlphaChannel());
  EXPECT_EQ(t.Width(), 3);
  EXPECT_EQ(t.Pixels(2, 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(t.Alpha(2, 1), 10);
  EXPECT_EQ(t.Location(), GetParam());

  auto c = NewBitmap(5, 5, vk8g, 1);
  c->Swap(t);
  EXPECT_EQ(c->Width(), 3);
  EXPECT_EQ(c->Alpha(0, 0), 10);
  EXPECT_EQ(t.Pixels_vk8(4, 4), 1);
}

TEST_P(StorageTest, LocationSetterKeepsPixelsPaletteAndAlpha) {
  auto b = NewBitmap(5, 3, vk8p, 2);
  b->SetPalette(2, {10, 20, 30});
  b->SetPixels_vk8(4, 2, 1);
  b->SetAlpha(4, 2, 70);
  for (TVkLocation loc : {vkTBitmap, vkMemory}) {
    b->SetLocation(loc);
    // With every image forced to a file, memory is refused by size.
    EXPECT_EQ(b->Location(), loc == vkMemory && GetParam() == vkFile ? vkFile : loc);
    EXPECT_EQ(b->Pixels(0, 0), (TRGB{10, 20, 30}));
    EXPECT_EQ(b->Pixels_vk8(4, 2), 1);
    EXPECT_EQ(b->Alpha(4, 2), 70);
  }
}

TEST_P(StorageTest, BitAlignmentChangesRowLength) {
  auto b = NewBitmap(3, 2, vk24RGB, clGreen);
  // With rows aligned to 8 bits there is no padding, so 3 pixels of 3 bytes give a row length of
  // exactly 9 in memory.
  b->SetBitAlignment(8);
  if (GetParam() == vkMemory) {
    EXPECT_EQ(b->RowLen(), 9);
  }
  EXPECT_EQ(b->Pixels(2, 1), (TRGB{0, 0x80, 0}));
  b->SetBitAlignment(12);  // not a whole number of bytes: ignored
  EXPECT_NE(b->BitAlignment(), 12);
}

TESSALY_ALL_LOCATIONS(StorageTest);

TEST(MemoryStorage, FragmentedCallerMemoryAndSegments) {
  std::vector<uint8_t> f0(2 * 8, 0), f1(2 * 8, 0);
  uint8_t* frags[2] = {f0.data(), f1.data()};
  TVkBitmap b;
  // Two fragments of two rows offer 4 rows for a height of 3. Each row takes 8 bytes, 6 of them
  // used, and pixel 1 starts at byte 3.
  b.EncapsulateFragmentedMemory(2, 2, frags, 2, 3, vk24RGB, true, vkboBOTTOMLEFT);
  ASSERT_EQ(b.Height(), 3);
  b.SetPixels(1, 2, {7, 8, 9});  // row 2 is the first row of the second fragment
  EXPECT_EQ(f1[3], 7);
  EXPECT_EQ(b.GetSegment(2, 1, 1), f1.data() + 3);
  TVkBitmap tooFew;
  // 1 * 2 rows cannot hold 3, so the bitmap stays empty.
  tooFew.EncapsulateFragmentedMemory(1, 2, frags, 2, 3, vk24RGB, true, vkboBOTTOMLEFT);
  EXPECT_TRUE(tooFew.IsEmpty()) << "fragments that cannot hold every row are refused";
}

TEST(Storage, SwitchToLeavesEventsWithTheirBitmaps) {
  TVkBitmap a(2, 2, vk24RGB, 0), t;
  int calls = 0;
  a.OnChanged = [&](TVkBitmap*) { ++calls; };
  a.SwitchTo(t);
  EXPECT_TRUE(static_cast<bool>(a.OnChanged));
  EXPECT_FALSE(static_cast<bool>(t.OnChanged));
  // The handler stayed with its bitmap, and this allocation fires it. The count of 1 also shows
  // that SwitchTo itself did not.
  a.Allocate(1, 1, vk8g, -1);
  EXPECT_EQ(calls, 1);
}
