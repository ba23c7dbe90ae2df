// Every fixture in tests/data/ico (x.ico or x.cur beside x.png, the expected decoding of its
// first entry) decodes to its reference, the colour under full transparency aside.
#include <gtest/gtest.h>

#include <filesystem>

#include "ico/ico_fixture.h"
#include "io/varnokeio.h"

namespace tessaly::icotest {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Visible(TVkBitmap& bmp) {
  std::vector<uint8_t> rgba = Rgba(bmp);
  for (size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  return rgba;
}

TEST(IcoFixtures, EveryFixtureDecodesToItsReference) {
  const fs::path dir = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "ico";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".ico" && e.path().extension() != ".cur") continue;
    SCOPED_TRACE(e.path().filename().string());
    TVarnokeIO got, want;
    ASSERT_TRUE(got.LoadFromFile(e.path().string(), true)) << got.LastError();
    ASSERT_TRUE(want.LoadFromFile(fs::path(e.path()).replace_extension(".png").string(), true));
    EXPECT_EQ(Visible(*got.VkBitmap()), Visible(*want.VkBitmap()));
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tessaly::icotest
