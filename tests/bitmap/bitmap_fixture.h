// Shared set-up for the bitmap tests: bitmaps in each of the three locations.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "bitmap/vkxBitmaps.h"

namespace tessaly::testing {

// Forces every new image into a temporary file while alive (DefMinFileSize 0), then restores.
class TForceFileStorage {
 public:
  TForceFileStorage() : fOld(VkGlobalSettings().DefMinFileSize()) {
    VkGlobalSettings().SetDefMinFileSize(0);
  }
  ~TForceFileStorage() { VkGlobalSettings().SetDefMinFileSize(fOld); }

 private:
  int64_t fOld;
};

// A test run once per location; NewBitmap() gives an empty bitmap that allocates there.
class LocationTest : public ::testing::TestWithParam<TVkLocation> {
 protected:
  void SetUp() override {
    if (GetParam() == vkFile) fForce = std::make_unique<TForceFileStorage>();
  }
  void TearDown() override { fForce.reset(); }

  std::unique_ptr<TVkBitmap> NewBitmap() const {
    auto b = std::make_unique<TVkBitmap>();
    b->SetLocation(GetParam() == vkFile ? vkMemory : GetParam());
    return b;
  }
  std::unique_ptr<TVkBitmap> NewBitmap(int w, int h, TVkPixelFormat pf, double fill = -1,
                                       int alpha = 255) const {
    auto b = NewBitmap();
    EXPECT_TRUE(b->Allocate(w, h, pf, fill, alpha));
    EXPECT_EQ(b->Location(), GetParam());
    return b;
  }

 private:
  std::unique_ptr<TForceFileStorage> fForce;
};

inline std::string LocationName(const ::testing::TestParamInfo<TVkLocation>& info) {
  switch (info.param) {
    case vkMemory:
      return "Memory";
    case vkFile:
      return "File";
    default:
      return "TBitmap";
  }
}

#define TESSALY_ALL_LOCATIONS(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(Locations, suite, ::testing::Values(vkMemory, vkFile, vkTBitmap), \
                           ::tessaly::testing::LocationName)

}  // namespace tessaly::testing
