// A header-only read (ParamsOnly, what `tessaly-cli info` uses) reports what a full read of the
// same PngSuite file gives: sizes, depths, resolution, pixel format and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;

// Loads each selected file twice, in full and header-only, first with native pixel formats off and
// then on. HeaderPixelFormat and HeaderHasAlpha are held against the bitmap the full read really
// produced, the other values against the full read's parameters, so both kinds of read have to
// agree in both modes.
TEST(PngHeader, ParamsOnlyReportsWhatAFullReadGives) {
  const fs::path dir = tessaly::testing::CorpusDir() / "pngsuite" / "png";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "PngSuite not found in " << dir;
  std::vector<fs::path> files;
  // In PngSuite a name starting with x marks a deliberately broken file, which would fail the
  // ASSERT_TRUE loads below.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png" && e.path().filename().string()[0] != 'x')
      files.push_back(e.path());
  // directory_iterator promises no order; sorting makes a failed ASSERT stop at the same file on
  // every run.
  std::sort(files.begin(), files.end());
  for (const bool native : {false, true}) {
    for (const fs::path& file : files) {
      TVarnokeIO full, header;
      full.Params().NativePixelFormat = native;
      header.Params().NativePixelFormat = native;
      header.SetParamsOnly(true);
      ASSERT_TRUE(full.LoadFromFile(file.string(), true)) << file;
      ASSERT_TRUE(header.LoadFromFile(file.string(), true)) << file;
      const TIOParams &f = full.Params(), &h = header.Params();
      const std::string what = file.filename().string() + (native ? " native" : "");
      // A header-only read has to leave the bitmap empty, so the header fields cannot have been
      // taken from decoded pixels.
      EXPECT_TRUE(header.VkBitmap()->IsEmpty()) << what;
      EXPECT_EQ(h.HeaderPixelFormat, full.VkBitmap()->PixelFormat()) << what;
      EXPECT_EQ(h.HeaderHasAlpha, full.VkBitmap()->HasAlphaChannel()) << what;
      EXPECT_EQ(h.Width, f.Width) << what;
      EXPECT_EQ(h.Height, f.Height) << what;
      EXPECT_EQ(h.BitsPerSample, f.BitsPerSample) << what;
      EXPECT_EQ(h.SamplesPerPixel, f.SamplesPerPixel) << what;
      EXPECT_EQ(h.DpiX, f.DpiX) << what;
      EXPECT_EQ(h.DpiY, f.DpiY) << what;
      EXPECT_EQ(h.ImageCount(), f.ImageCount()) << what;
    }
  }
}

}  // namespace
