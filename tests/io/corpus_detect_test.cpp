// Detection over the public suites: every file answers the format its extension names, except
// the files below, each for its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "platform/vkstreams.h"
#include "support/corpus.h"

using namespace tessaly;
namespace fs = std::filesystem;

TEST(CorpusDetection, EveryFileAnswersItsExtensionsFormatUnlessListed) {
  const fs::path root = tessaly::testing::CorpusDir();
  if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  const std::map<std::string, TIOFileType> exceptions = {
      {"pillow/Tests/images/courB08.pbm", ftPNG},  // a PNG under a Netpbm name
      {"bmpsuite/q/rgb24jpeg.bmp", ftJPEG},        // the JPEG start-marker test precedes "BM"
      {"bmpsuite/x/ba-bm.bmp", ftUnknown},         // an OS/2 bitmap array ("BA")
      {"pillow/Tests/images/no_cursors.cur", ftUnknown},  // a directory of 0 entries
      {"pillow/Tests/images/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", ftUnknown},
      {"pillow/Tests/images/seek_too_large.tif", ftUnknown},
      {"image-rs/tests/regression/tga/sixteen-bit-gray-colormap.tga", ftUnknown},
      {"image-rs/tests/regression/tga/orientation-zero-width.tga", ftUnknown},
      {"image-rs/tests/regression/tga/flip-zero-height.tga", ftUnknown},
      {"image-rs/tests/regression/tga/flip-zero-height2.tga", ftUnknown},
      {"image-rs/tests/regression/tga/bad-color-map.tga", ftUnknown},
      // Targa headers without the colour map or the pixel data they imply.
      {"pillow/Tests/images/p_8.tga", ftUnknown},
      {"image-rs/tests/regression/tga/sixteen-bit-gray-colormap2.tga", ftUnknown},
      {"image-rs/tests/regression/tga/overfull-image.tga", ftUnknown},
      {"image-rs/tests/regression/tga/slice-copy-length.tga", ftUnknown},
      {"image-rs/tests/regression/ico/crash-981fee302fe0fc543ee48292cc3d6ace7e97e633.ico",
       ftUnknown},
      {"pngsuite/png/xs1n0g01.png", ftUnknown},  // broken signatures
      {"pngsuite/png/xs2n0g01.png", ftUnknown},
      {"pngsuite/png/xs4n0g01.png", ftUnknown},
  };
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string relative = fs::relative(e.path(), root).string();
    const TVkFileFormatInfo* row = FindFormatByExtension(ExtractFileExt(relative));
    if (row == nullptr) continue;
    TIOFileType expected = row->FileType;
    if (auto it = exceptions.find(relative); it != exceptions.end()) expected = it->second;
    TFileStream f(e.path().string(), fmOpenRead);
    EXPECT_EQ(DetectStreamFormat(f), expected) << relative;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

// Every corpus file loads or fails with a reason: no exception escapes, nothing crashes.
TEST(CorpusLoading, EveryFileLoadsOrFailsWithAReason) {
  const fs::path root = tessaly::testing::CorpusDir();
  if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  int loaded = 0, failed = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = ExtractFileExt(e.path().string());
    if (FindFormatByExtension(ext) == nullptr) continue;
    TVarnokeIO io;
    bool ok = false;
    EXPECT_NO_THROW(ok = io.LoadFromFile(e.path().string(), true)) << e.path();
    if (ok) {
      ++loaded;
      EXPECT_FALSE(io.VkBitmap()->IsEmpty()) << e.path();
    } else {
      ++failed;
      EXPECT_NE(io.LastError(), "") << e.path();
    }
  }
  RecordProperty("loaded", loaded);
  RecordProperty("failed", failed);
}
