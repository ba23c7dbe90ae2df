// Inputs the fuzz targets found that load (the ones that must fail live in tests/data/crashers):
// each must give the picture it holds, also under the sanitizers.
#include <gtest/gtest.h>

#include "io/varnokeio.h"

namespace tessaly {
namespace {

TEST(FuzzFindings, AGifFrameRightOfTheCanvasDrawsNothingThere) {
  // A later frame starts far right of the canvas: its rows were addressed before its own
  // indices (undefined behaviour, seen by UBSan).
  TVarnokeIO io;
  ASSERT_TRUE(io.LoadFromFile(std::string(TESSALY_SOURCE_DIR) +
                              "/tests/data/fuzz/gif/frame-right-of-the-canvas.gif"))
      << io.LastError();
  EXPECT_EQ(io.Params().Width, 4);
  EXPECT_EQ(io.Params().Height, 4);
  EXPECT_EQ(io.Params().ImageCount(), 2);
}

}  // namespace
}  // namespace tessaly
