// Crafted hostile files of the small codecs, each named for what it is, with the exact result
// it must give: the refused ones fail with their reason (and keep failing by content), the
// hostile but valid ones load with the pixels the rules give.
#include <gtest/gtest.h>

#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

std::string Data(const std::string& rel) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/data/" + rel;
}

struct TRefused {
  const char* file;
  TIOFileType type;
  const char* error;
};

TEST(SmallCodecsHostile, CrasherFilesFailWithTheirReason) {
  const TRefused cases[] = {
      {"tga/colormap-length-beyond-file.tga", ftTGA,
       "TGA colour map claims 262140 bytes but only 40 remain"},
      {"tga/size-beyond-data.tga", ftTGA,
       "TGA header claims 16000 x 16000 pixels but the data holds only 100 bytes"},
      {"tga/rle-truncated.tga", ftTGA, "TGA pixel data ends before the last of 8 rows"},
      {"pcx/window-inverted.pcx", ftPCX, "PCX header claims an image of -4 x -4 pixels"},
      {"pcx/bytes-per-line-too-small.pcx", ftPCX,
       "PCX rows of 4 bytes per plane cannot hold 100 pixels of 8 bits"},
      {"pcx/size-beyond-data.pcx", ftPCX,
       "PCX header claims 16000 x 16000 pixels but the data holds only 200 bytes"},
      {"pcx/rle-truncated.pcx", ftPCX,
       "PCX header claims 16 x 16 pixels but the data holds only 8 bytes"},
      {"pnm/maxval-zero.pgm", ftPXM, "PNM maximum value 0 is outside 1 to 65535"},
      {"pnm/maxval-above-65535.ppm", ftPXM, "PNM maximum value 65536 is outside 1 to 65535"},
      {"pnm/size-overflow.ppm", ftPXM, "PNM header claims an image of -1 x 2 pixels"},
      {"pnm/size-beyond-data.ppm", ftPXM,
       "PNM header claims 16000 x 16000 pixels but the data holds only 100 bytes"},
      {"pnm/samples-truncated.pgm", ftPXM,
       "PNM header claims 3 x 3 pixels but the data holds only 8 bytes"},
      {"wbmp/endless-continuation.wbmp", ftWBMP,
       "WBMP header has type 0, fixed header 0 and size 268435455 x 268435455, not a type 0 "
       "wireless bitmap"},
      {"wbmp/size-beyond-data.wbmp", ftWBMP,
       "WBMP header claims 16384 x 16384 pixels but the data holds only 10 bytes"},
      {"dcx/page-offset-outside-file.dcx", ftDCX,
       "DCX page 1 starts at offset 100000, past the end of the 150-byte file"},
      {"dcx/page-offset-into-header.dcx", ftDCX,
       "DCX page 0 starts at offset 4, inside the page table of 12 bytes"},
      {"dcx/no-pages.dcx", ftDCX, "DCX page table lists no pages"},
  };
  for (const TRefused& c : cases) {
    SCOPED_TRACE(c.file);
    const TLoaded r = LoadFile(Data(std::string("crashers/") + c.file), c.type);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(SmallCodecsHostile, TruncatedSamplesFailAndKeepTheRowsRead) {
  // A P2 file cut after the fifth sample (long samples pass the size guard): the first row and
  // two pixels of the second are there, the rest stays black.
  const std::string text = "P2 3 3 255\n100 101 102 103 104 ";
  const TLoaded r = Load(Bytes(text.begin(), text.end()), ftPXM);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "PNM samples end in row 2 of 3");
  TVkBitmap b = r.bitmap;
  ASSERT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Pixels(2, 0), (TRGB{102, 102, 102}));
  EXPECT_EQ(b.Pixels(1, 1), (TRGB{104, 104, 104}));
  EXPECT_EQ(b.Pixels(2, 1), (TRGB{0, 0, 0}));
}

TEST(SmallCodecsHostile, RunsPastTheImageAndIndexesPastTheMapLoadWithinBounds) {
  {
    // One run packet of 128 pixels for a 2 x 2 image: four pixels of the run, the rest unused.
    TLoaded r = LoadFile(Data("hostile/tga/rle-packet-past-image.tga"), ftTGA);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bitmap.Pixels(1, 1), (TRGB{10, 20, 30}));
  }
  {
    // A map of 2 entries and a pixel of index 200: black, never memory past the map.
    TLoaded r = LoadFile(Data("hostile/tga/colormap-index-beyond-map.tga"), ftTGA);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bitmap.Pixels(0, 0), (TRGB{0, 255, 0}));
    EXPECT_EQ(r.bitmap.Pixels(1, 0), (TRGB{0, 0, 0}));
  }
  {
    // Runs of 63 bytes across the plane rows, the rows and the image end.
    TLoaded r = LoadFile(Data("hostile/pcx/rle-run-past-row-and-image.pcx"), ftPCX);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bitmap.Pixels(2, 1), (TRGB{9, 9, 9}));
  }
  {
    // Two table entries naming the same page: two pages, both that page.
    TLoaded r = LoadFile(Data("hostile/dcx/page-offsets-at-each-other.dcx"), ftDCX,
                         [](TIOParams& p) { p.SetImageIndex(1); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.params.ImageCount(), 2);
    EXPECT_EQ(r.bitmap.Pixels(1, 0), (TRGB{6, 4, 2}));
  }
}

}  // namespace
}  // namespace tessaly::smalltest
