// The picture-independent cores: blur kernel, angle handling, nearest-pixel tables.
#include <gtest/gtest.h>

#include <iterator>
#include <numeric>

#include "proc/vkblur.h"
#include "proc/vkresamplecore.h"
#include "proc/vkrotatecore.h"

namespace tessaly {
namespace {

TEST(Blur, KernelOfRadiusOne) {
  const TGaussKernel k = MakeGaussKernel(1.0);
  EXPECT_EQ(k.n, 4);
  const int sum = std::accumulate(std::begin(k.weights), std::end(k.weights), 0);
  // The weights are integers that stand for fractions of 65536. Rounding them one by one can move
  // the sum slightly, hence the tolerance of 2.
  EXPECT_NEAR(sum, 65536, 2);
  EXPECT_EQ(k.Weight(1), k.Weight(-1));
  EXPECT_EQ(MakeGaussKernel(10.0).n, 41);
  // The kernel size stops at 100, however large the radius.
  EXPECT_EQ(MakeGaussKernel(1000.0).n, 100);
}

// A flat picture shows errors in the weight sum and at the borders, where a missing neighbour
// would darken the result. For the single dot, mirror symmetry in x together with symmetry under
// swapping x and y also gives mirror symmetry in y.
TEST(Blur, FlatStaysFlatAndImpulseSpreadsSymmetrically) {
  TRaster flat(9, 7, 3);
  const uint8_t v[3] = {200, 10, 255};
  flat.Fill(v);
  GaussBlur(flat, 2.5);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(flat.Pixel(x, y)[c], v[c]);
  TRaster dot(11, 11, 1);
  *dot.Pixel(5, 5) = 255;
  GaussBlur(dot, 1.0);
  EXPECT_GT(*dot.Pixel(5, 5), *dot.Pixel(4, 5));
  EXPECT_GT(*dot.Pixel(4, 5), *dot.Pixel(4, 4));
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      EXPECT_EQ(*dot.Pixel(x, y), *dot.Pixel(10 - x, y));
      EXPECT_EQ(*dot.Pixel(x, y), *dot.Pixel(y, x));
    }
}

TEST(Rotate, AngleReductionToThousandths) {
  // The reduction drops whole turns and then cuts towards zero, so 0.0015 becomes 0.001 and not
  // 0.002. The sign is kept: -370.5 + 360 = -10.5.
  EXPECT_EQ(ReduceAngleToThousandths(0.0015), 0.001);
  EXPECT_EQ(ReduceAngleToThousandths(0.0004), 0.0);
  EXPECT_EQ(ReduceAngleToThousandths(-370.5), -10.5);
  EXPECT_EQ(ReduceAngleToThousandths(725.25), 5.25);
  EXPECT_EQ(ReduceAngleToThousandths(360.0 * 0x1p1000), 0.0);  // thousandths beyond range
  const TShearSizes plus = PlanShearRotation(10, 4, 100);
  // 100 splits into one quarter turn and a remaining 10 degrees; -100 mirrors this.
  EXPECT_EQ(plus.quarterTurns, 1);
  EXPECT_DOUBLE_EQ(plus.residual, 10.0);
  const TShearSizes minus = PlanShearRotation(10, 4, -100);
  EXPECT_EQ(minus.quarterTurns, -1);
  EXPECT_DOUBLE_EQ(minus.residual, -10.0);
  const TShearSizes tiny = PlanShearRotation(10, 10, 0.0015);
  EXPECT_DOUBLE_EQ(tiny.residual, 0.001);
}

TEST(Rotate, ShearSizesOfTenByTenAtThirty) {
  // t = tan 15, s = sin 30: W1 = round(12.68) = 14 ... W3 = round(14.75) = 15, H2 = 18 - 4.
  const TShearSizes p = PlanShearRotation(10, 10, 30);
  EXPECT_EQ(p.w1, 14);
  EXPECT_EQ(p.d2, 2);
  EXPECT_EQ(p.d3, 2);
  EXPECT_EQ(p.h2, 14);
  EXPECT_EQ(p.w3, 15);
}

TEST(Resample, NearestTablesUseTruncatedRatio) {
  // Entry i is i x 24 / 16 cut to an integer, so entry 3 is 4.5 cut to 4. With 3 to 7, entry 4 is
  // 12 / 7 = 1.71, cut to 1.
  const std::vector<int> expected = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};
  EXPECT_EQ(NearestIndexTable(24, 16), expected);
  EXPECT_EQ(NearestIndexTable(3, 7), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
}

}  // namespace
}  // namespace tessaly
