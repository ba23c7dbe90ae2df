// The object library as the editor meets it: enough objects, each readable by our PNG reader, of
// a glyph piece's size, standing free in its cell, and without pure black (the editor keys black
// out after a merge and uses it as the thumbnail mask colour).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"

namespace tessaly {
namespace {

std::vector<std::filesystem::path> ObjectFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(TESSALY_OBJECTS_DIR))
    if (e.path().extension() == ".png") files.push_back(e.path());
  return files;
}

TEST(ObjectLibrary, HoldsTheObjectsAGlyphMakerNeeds) {
  const auto files = ObjectFiles();
  EXPECT_GE(files.size(), 32u);
  for (const char* name :
       {"check", "cross", "plus", "minus", "star", "heart", "lock", "gear", "magnifier", "document",
        "folder", "warning", "info", "badge-round", "badge-square", "shadow-round", "arrow-up"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TESSALY_OBJECTS_DIR) /
                                        (std::string(name) + ".png")))
        << name;
}

TEST(ObjectLibrary, EveryObjectIsASmallPieceWithACleanAlphaEdge) {
  for (const auto& file : ObjectFiles()) {
    SCOPED_TRACE(file.filename().string());
    TVkBitmap bitmap;
    TVarnokeIO io(&bitmap);
    ASSERT_TRUE(io.LoadFromFile(file.string(), true));
    EXPECT_GE(bitmap.Width(), 16);
    EXPECT_LE(bitmap.Width(), 48);
    EXPECT_GE(bitmap.Height(), 16);
    EXPECT_LE(bitmap.Height(), 48);
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    bitmap.SetPixelFormat(vk24RGB);
    TVkBitmap* alpha = bitmap.AlphaChannel();
    int transparent = 0, black = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* a = alpha->Scanline(y);
      const uint8_t* rgb = bitmap.Scanline(y);
      for (int x = 0; x < bitmap.Width(); ++x) {
        if (a[x] == 0) ++transparent;
        if (a[x] != 0 && rgb[3 * x] == 0 && rgb[3 * x + 1] == 0 && rgb[3 * x + 2] == 0) ++black;
      }
    }
    EXPECT_GT(transparent, 0) << "the object fills its whole cell";
    EXPECT_EQ(black, 0) << "pure black pixels vanish when the editor keys black out";
  }
}

}  // namespace
}  // namespace tessaly
