// Every fixture in tests/data/bmp (x.bmp beside x.png, its expected decoding) decodes to its
// reference: run-length codes past the row or the image, palette indexes beyond the palette,
// bit-field masks of zero or overlapping bits.
#include <gtest/gtest.h>

#include <filesystem>

#include "bmp/bmp_fixture.h"
#include "io/varnokeio.h"

namespace tessaly::bmptest {
namespace {

namespace fs = std::filesystem;

TEST(BmpFixtures, EveryFixtureDecodesToItsReference) {
  const fs::path dir = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "bmp";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".bmp") continue;
    SCOPED_TRACE(e.path().filename().string());
    TVarnokeIO got, want;
    ASSERT_TRUE(got.LoadFromFile(e.path().string(), true)) << got.LastError();
    ASSERT_TRUE(want.LoadFromFile(fs::path(e.path()).replace_extension(".png").string(), true));
    EXPECT_EQ(got.VkBitmap()->Width(), want.VkBitmap()->Width());
    EXPECT_EQ(Rgba(*got.VkBitmap()), Rgba(*want.VkBitmap()));
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tessaly::bmptest
