// Every registry row that reads and writes, at awkward sizes (1 x 1, odd, prime, 257 wide): the
// picture comes back at its size, and a row that says Lossless gives every pixel and alpha value
// back when what it read is written again with the parameters it was read with. A new codec
// joins by its row alone.
#include <gtest/gtest.h>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"
#include "support/pixels.h"

namespace tessaly {
namespace {

using testing::RgbaDifference;
using testing::RgbaPicture;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1, 1}, {3, 5}, {7, 13}, {257, 3}};

// Eight colours in a pattern that differs from row to row and column to column.
TVkBitmap Pattern(int w, int h) {
  static const TRGB kColours[] = {{0, 0, 0},   {255, 255, 255}, {0, 0, 255},  {0, 255, 0},
                                  {255, 0, 0}, {40, 90, 200},   {250, 10, 5}, {128, 128, 128}};
  TVkBitmap b(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixels_vk24RGB(x, y, kColours[(x * 3 + y * 5) % 8]);
  return b;
}

// Writes bitmap with params as the format and reads it back into a new component.
bool RoundTrip(TIOFileType ft, TVkBitmap& bitmap, const TIOParams* params, TVarnokeIO& back,
               std::string* error) {
  TVarnokeIO out(&bitmap);
  if (params != nullptr) out.Params() = *params;
  TMemoryStream stream;
  out.SaveToStream(stream, ft);
  if (out.Aborting()) {
    *error = "write: " + out.LastError();
    return false;
  }
  stream.SetPosition(0);
  if (!back.LoadFromStream(stream, ft)) {
    *error = "read: " + back.LastError();
    return false;
  }
  return true;
}

TEST(RegistryRoundTrip, EveryWritableRowAtAwkwardSizes) {
  int rows = 0;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (!row.InternalFormat || !row.ReaderAvailable() || !row.WriterAvailable()) continue;
    ++rows;
    for (const Size& size : kSizes) {
      const int maxSide = row.Codec.MaxSide;
      if (maxSide > 0 && (size.w > maxSide || size.h > maxSide)) continue;
      SCOPED_TRACE(row.FullName + " " + std::to_string(size.w) + " x " + std::to_string(size.h));
      TVkBitmap source = Pattern(size.w, size.h);
      TVarnokeIO first;
      std::string error;
      ASSERT_TRUE(RoundTrip(row.FileType, source, nullptr, first, &error)) << error;
      TVkBitmap& read = *first.VkBitmap();
      EXPECT_EQ(read.Width(), size.w);
      EXPECT_EQ(read.Height(), size.h);
      if (!row.Codec.Lossless) continue;
      TVkBitmap again;
      again.AssignEx(read, false);
      const TIOParams params = first.Params();
      TVarnokeIO second;
      ASSERT_TRUE(RoundTrip(row.FileType, again, &params, second, &error)) << error;
      EXPECT_EQ(RgbaDifference(RgbaPicture(*second.VkBitmap()), RgbaPicture(read)), "");
    }
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace tessaly
