// Hostile layers files: sizes that records claim without the pixels to back them.
#include <gtest/gtest.h>

#include <cmath>

#include "bitmap/vkglobals.h"
#include "io/varnokeio.h"
#include "layers/varnokeview.h"
#include "layers/vklayersfile.h"
#include "layers/vkxLayers.h"
#include "layersfile/layersfile_fixtures.h"
#include "support/codec_test_support.h"

namespace tessaly::testing {
namespace {

TEST(LayersFileHostile, FuzzedFileClaiming822083584x1FailsWithoutAllocatingThatSize) {
  // The fuzzer's find: an image record whose pixels are an empty bitmap claims 822083584 x 1,
  // and the image layer after it was first allocated at that claimed size (2.4 GB from 989
  // bytes) before its own, broken, record was read.
  const auto file = testing::ReadFile(std::string(TESSALY_SOURCE_DIR) +
                                      "/tests/data/crashers/layers/"
                                      "image-record-without-pixels-claims-822083584x1.lyr");
  ASSERT_EQ(file.size(), 989u);
  TVarnokeView view;
  try {
    LoadStack(view, file);
    ADD_FAILURE() << "the file loaded";
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(),
                 "File stream is corrupt: record at offset 936 claims 353703189 bytes, "
                 "53 are there");
  }
  for (int32_t i = 0; i < view.LayersCount(); ++i)
    EXPECT_LE(int64_t{view.Layer(i)->Bitmap()->Width()} * view.Layer(i)->Bitmap()->Height(), 30)
        << "layer " << i;
}

TEST(LayersFileHostile, ImageLayerWithoutPixelsGetsNoPlaceholderAtAnotherLayersSize) {
  // A record without pixels (its bitmap was at most 1 pixel wide) leaves the new layer's own
  // 1 x 1 start, not a bitmap at the size of the layer before.
  TVarnokeView source;
  Paint(*source.VkBitmap(), 6, 5, 1, false);
  const int32_t empty = source.LayersAdd(vklkImage, 0, 0, 4, 4);
  source.Layer(empty)->Bitmap()->FreeImage(true);
  source.Layer(empty)->SetWidth(822083584);
  source.Layer(empty)->SetHeight(1);
  TVkBitmap top;
  Paint(top, 4, 3, 2, true);
  const int32_t last = source.LayersAdd(&top, true, 1, 1);
  const auto file = SaveStack(source, -1);

  TVarnokeView view;
  ASSERT_TRUE(LoadStack(view, file));
  ASSERT_EQ(view.LayersCount(), 3);
  EXPECT_EQ(view.Layer(1)->Width(), 822083584);  // the claim itself is kept as it was saved
  EXPECT_LE(view.Layer(1)->Bitmap()->Width(), 1);
  EXPECT_TRUE(SamePixels(*view.Layer(last)->Bitmap(), top));
}

TEST(LayersFileHostile, FuzzedFilesWithHugeNumbersAreRefused) {
  // The fuzzer's finds: a point at -5.5e303 overflowed the integer conversion of the layers'
  // extent, and a shadow of 1.1e98 (and NaN after it) the layer sizes of the merge (undefined
  // behaviour both). Stored numbers are now checked as they are read.
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"layer-position-5e303-flattened.lyr",
       "File stream is corrupt: point -5.48613e+303 is out of range"},
      {"shadow-radius-1e98-merged.lyr",
       "File stream is corrupt: shadow 1.07901e+98 is out of range"},
      // An inner glow of radius 327681 asked the merge for a 2.5 TB shade.
      {"inner-glow-radius-327681-merged.lyr",
       "inner glow of radius 327681 and offset 0, 0 is too large for a 4 x 655360 picture"},
  };
  for (const auto& c : cases) {
    TVarnokeIO io;
    EXPECT_FALSE(
        io.LoadFromFile(std::string(TESSALY_SOURCE_DIR) + "/tests/data/crashers/layers/" + c.file));
    EXPECT_EQ(io.LastError(), c.error);
  }
}

TEST(LayersFileHostile, NonFiniteAndHugeStoredNumbersAreRefused) {
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 2147483648.0}) {
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&bad),
                                     reinterpret_cast<const uint8_t*>(&bad) + 8);
    TBufferStream s(bytes.data(), 8);
    TVkLayersReader r(s);
    EXPECT_THROW(r.Double("opacity"), EVkException) << bad;
  }
  const double fine = -2147483647.0;
  TBufferStream s(&fine, 8);
  TVkLayersReader r(s);
  EXPECT_EQ(r.Double("opacity"), fine);
}

TEST(LayersFileHostile, ExtentOfFarAwayLayersIsClampedToInt32) {
  TVarnokeView view;
  Paint(*view.VkBitmap(), 6, 5, 1, false);
  const int32_t far = view.LayersAdd(vklkImage, 0, 0, 4, 4);
  for (double pos : {5.5e303, -5.5e303, 3e9}) {
    view.Layer(far)->SetPosXD(pos);
    const TVkRectangle r = view.LayersRect();
    EXPECT_EQ(r.width, std::numeric_limits<int32_t>::max()) << pos;
    EXPECT_EQ(r.height, 5) << pos;
  }
}

}  // namespace
}  // namespace tessaly::testing
