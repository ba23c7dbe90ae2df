// The two palette-building strategies on plain pixel arrays.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bitmap/vkboxsplit.h"
#include "bitmap/vkneuquant.h"

using namespace tessaly;

namespace {

TRGBImageView ViewOf(std::vector<TRGB>& pixels, int width) {
  TRGBImageView v;
  v.width = width;
  v.height = static_cast<int>(pixels.size()) / width;
  v.row = [&pixels, width](int y) { return pixels.data() + size_t(y) * width; };
  return v;
}

// A deterministic colourful image with many distinct colours.
std::vector<TRGB> Gradient(int w, int h) {
  std::vector<TRGB> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = TRGB{uint8_t(x * 255 / (w - 1)), uint8_t((x + y) * 127 / (w + h)),
                                   uint8_t(y * 255 / (h - 1))};
  return px;
}

}  // namespace

TEST(NeuQuantNet, SamplingFactorFromQualityOrImageSize) {
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(100, 1000000), 1);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(0, 1000000), 30);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(50, 10), 15);       // Trunc(14.5) + 1
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 1000000), 30);  // 89.66 -> 90, limited to 30
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 1999), 1);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 2000), 2);       // Round(2.0)
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 100000), 11);    // Round(10.607)
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(150, 100000), 1);    // quality above 100 acts as 100
}

TEST(NeuQuantNet, SampleStepAvoidsPrimesDividingTheByteCount) {
  EXPECT_EQ(TNeuQuantNet::SampleStep(3 * 1000), 499);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499 * 3), 491);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499LL * 491 * 3), 487);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499LL * 491 * 487), 503);
}

TEST(NeuQuantNet, LearnsAPaletteThatCoversTheImage) {
  std::vector<TRGB> px = Gradient(64, 48);
  std::vector<TRGB> map(256);
  TNeuQuantNet net(ViewOf(px, 64), 256, 100, map.data());
  // Every pixel finds a neuron close to it, and the palette spans the image's range.
  int64_t err = 0;
  for (const TRGB& c : px) {
    const int i = net.Lookup(c);
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 256);
    err += std::abs(map[i].r - c.r) + std::abs(map[i].g - c.g) + std::abs(map[i].b - c.b);
  }
  EXPECT_LT(double(err) / px.size(), 20.0);  // a broken network is far off
}

TEST(NeuQuantNet, TinyImagesAndTinyNetworksStayInBounds) {
  // Fewer pixels than the sampling step: positions wrap around the image.
  std::vector<TRGB> px = Gradient(7, 3);
  for (int n : {1, 2, 7, 16, 300}) {
    std::vector<TRGB> map(n);
    TNeuQuantNet net(ViewOf(px, 7), n, -1, map.data());
    for (const TRGB& c : px) {
      const int i = net.Lookup(c);
      EXPECT_GE(i, 0);
      EXPECT_LT(i, n);
    }
  }
}

TEST(BoxSplitter, SplitsTwoClustersIntoTwoBoxes) {
  // Two flat colours in two different histogram cells.
  std::vector<TRGB> px(100, TRGB{0, 0, 0});
  for (int i = 50; i < 100; ++i) px[i] = TRGB{200, 100, 16};  // b, g, r
  std::vector<TRGB> map(8, TRGB{1, 2, 3});
  TBoxSplitter boxes(ViewOf(px, 10), 8, map.data());
  EXPECT_EQ(boxes.BoxCount(), 2);  // the boxes of single cells cannot be split further
  const int a = boxes.Lookup(TRGB{0, 0, 0}), b = boxes.Lookup(TRGB{200, 100, 16});
  EXPECT_NE(a, b);
  EXPECT_EQ(map[a], (TRGB{0, 0, 0}));
  // Rounded cell means times 8: b 200 >> 3 = 25 -> 200, g 100 >> 3 = 12 -> 96, r 16 >> 3 = 2.
  EXPECT_EQ(map[b], (TRGB{200, 96, 16}));
  EXPECT_EQ(map[2], (TRGB{1, 2, 3}));  // entries past the boxes are untouched
}

TEST(BoxSplitter, MakesTheColoursAskedForAndMapsEveryPixelToTheBoxOfItsCell) {
  std::vector<TRGB> px = Gradient(128, 96);
  double previous = 1e9;
  for (int n : {2, 16, 64, 127, 256, 1000}) {
    std::vector<TRGB> map(std::max(n, 256));
    TBoxSplitter boxes(ViewOf(px, 128), n, map.data());
    EXPECT_EQ(boxes.BoxCount(), std::min(n, TBoxSplitter::kMaxBoxes)) << n;
    std::set<int> used;
    double err = 0;
    for (const TRGB& c : px) {
      const int i = boxes.Lookup(c);
      ASSERT_LT(i, boxes.BoxCount());
      used.insert(i);
      err += std::abs(map[i].r - c.r) + std::abs(map[i].g - c.g) + std::abs(map[i].b - c.b);
    }
    err /= px.size();
    EXPECT_EQ(int(used.size()), boxes.BoxCount()) << n;
    EXPECT_LE(err, previous) << n;  // more boxes never fit worse
    previous = err;
  }
}
