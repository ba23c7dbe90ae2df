// TVkQuantizer over bitmaps: the choice of strategy, the palettes it writes, and its indexes;
// the nearest-entry search its refined palettes use.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "bitmap/neurquant.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkpalettesearch.h"
#include "bitmap/vkxBitmaps.h"

using namespace tessaly;

namespace {

// Restores the colour-reduction settings after each test.
class Quantizer : public ::testing::Test {
 protected:
  void TearDown() override {
    VkGlobalSettings().SetColorReductionAlgorithm(algorithm_);
    VkGlobalSettings().SetColorReductionQuality(quality_);
  }
  int algorithm_ = VkGlobalSettings().ColorReductionAlgorithm();
  int quality_ = VkGlobalSettings().ColorReductionQuality();
};

// A vk24RGB image with more distinct colours than any palette: a smooth colourful field.
std::unique_ptr<TVkBitmap> Colourful(int w, int h) {
  auto bmp = std::make_unique<TVkBitmap>(w, h, vk24RGB);
  for (int y = 0; y < h; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(bmp->GetScanline(y));
    for (int x = 0; x < w; ++x)
      row[x] = TRGB{uint8_t(x * 7 + y), uint8_t(y * 5 + x / 3), uint8_t((x ^ y) * 3)};
  }
  return bmp;
}

}  // namespace

TEST_F(Quantizer, FewColoursGiveTheExactListInFirstSeenOrder) {
  const TRGB c[5] = {{1, 2, 3}, {200, 0, 0}, {0, 200, 0}, {9, 9, 10}, {255, 255, 254}};
  TVkBitmap bmp(4, 3, vk24RGB);
  // Row by row from the top-left: c3 c3 c1 c0 / c1 c4 c2 c0 / c2 c2 c2 c2
  const int layout[3][4] = {{3, 3, 1, 0}, {1, 4, 2, 0}, {2, 2, 2, 2}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixels_vk24RGB(x, y, c[layout[y][x]]);
  std::vector<TRGB> map(256, TRGB{7, 7, 7});
  TVkQuantizer q(&bmp, map.data(), 256);
  EXPECT_TRUE(q.HasExactList());
  EXPECT_FALSE(q.HasQT());
  EXPECT_EQ(q.FoundColors(), 5);
  const TRGB order[5] = {c[3], c[1], c[0], c[4], c[2]};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(map[i], order[i]) << i;
    EXPECT_EQ(q.GetRGBIndex(order[i]), i);
  }
  for (int i = 5; i < 256; ++i) ASSERT_EQ(map[i], (TRGB{7, 7, 7})) << i;
  EXPECT_EQ(q.GetRGBIndex(TRGB{4, 5, 6}), -1);
  // Exactly N colours still fit; one more drops the list.
  TVkQuantizer five(&bmp, map.data(), 5);
  EXPECT_TRUE(five.HasExactList());
  TVkQuantizer four(&bmp, map.data(), 4);
  EXPECT_FALSE(four.HasExactList());
  EXPECT_EQ(four.FoundColors(), 4);
}

TEST_F(Quantizer, GrayImagesGetARamp) {
  TVkBitmap bmp(256, 2, vk24RGB);
  for (int x = 0; x < 256; ++x) {
    bmp.SetPixels_vk24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
    bmp.SetPixels_vk24RGB(x, 1, TRGB{uint8_t(255 - x), uint8_t(255 - x), uint8_t(255 - x)});
  }
  std::vector<TRGB> map(256);
  TVkQuantizer q256(&bmp, map.data(), 256);
  EXPECT_TRUE(q256.GrayScale());
  EXPECT_FALSE(q256.HasExactList());  // the gray test comes first
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(map[i], (TRGB{uint8_t(i), uint8_t(i), uint8_t(i)}));
    ASSERT_EQ(q256.GetRGBIndex(map[i]), i);
  }
  TVkQuantizer q16(&bmp, map.data(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(map[i].r, 17 * i) << i;
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(q16.GetRGBIndex(TRGB{uint8_t(v), 0, uint8_t(v)}), v * 16 / 256);
  // AlwaysSubSample skips the gray test: 256 distinct grays fit the exact list.
  TVkQuantizer sub(&bmp, map.data(), 256, true);
  EXPECT_FALSE(sub.GrayScale());
  EXPECT_TRUE(sub.HasExactList());
  // Gray formats other than vk24RGB are gray too.
  TVkBitmap g8(3, 3, vk8g);
  TVkQuantizer q8(&g8, map.data(), 4);
  EXPECT_TRUE(q8.GrayScale());
  EXPECT_EQ(map[1], (TRGB{85, 85, 85}));
}

TEST_F(Quantizer, AutomaticChoiceSwitchesFromBoxesToTheNetworkAt128Colours) {
  auto bmp = Colourful(64, 64);
  std::vector<TRGB> map(256);
  TVkQuantizer q127(bmp.get(), map.data(), 127);
  EXPECT_TRUE(q127.HasQT());
  EXPECT_EQ(q127.Method(), 1);
  TVkQuantizer q128(bmp.get(), map.data(), 128);
  EXPECT_EQ(q128.Method(), 0);
  // The setting overrides the choice.
  VkGlobalSettings().SetColorReductionAlgorithm(1);
  TVkQuantizer boxes(bmp.get(), map.data(), 200);
  EXPECT_EQ(boxes.Method(), 1);
  VkGlobalSettings().SetColorReductionAlgorithm(0);
  TVkQuantizer net(bmp.get(), map.data(), 16);
  EXPECT_EQ(net.Method(), 0);
  // Either way every pixel's index is a palette entry close to the pixel.
  for (TVkQuantizer* q : {&q127, &q128}) {
    std::vector<TRGB> pal(256);
    TVkQuantizer again(bmp.get(), pal.data(), q->NCol());
    double err = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const TRGB c = bmp->Pixels_vk24RGB(x, y);
        const int i = again.GetRGBIndex(c);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, q->NCol());
        err += std::abs(pal[i].r - c.r) + std::abs(pal[i].g - c.g) + std::abs(pal[i].b - c.b);
      }
    EXPECT_LT(err / 4096, 40) << q->NCol();
  }
}

TEST_F(Quantizer, SamplingFactorFollowsQuality) {
  auto bmp = Colourful(1000, 1000);
  std::vector<TRGB> map(256);
  struct Case {
    int quality, factor;
  } cases[] = {{100, 1}, {0, 30}, {-1, 30}};
  for (const auto& c : cases) {
    VkGlobalSettings().SetColorReductionQuality(c.quality);
    TVkQuantizer q(bmp.get(), map.data(), 256);
    ASSERT_EQ(q.Method(), 0);
    EXPECT_EQ(q.SampleFactor(), c.factor) << c.quality;
  }
}

TEST_F(Quantizer, PaletteImagesAnswerFromTheirPalette) {
  TVkBitmap bmp(2, 2, vk8p);
  for (int i = 0; i < 256; ++i) bmp.SetPalette(i, TRGB{uint8_t(i), 0, 0});  // not gray
  std::vector<TRGB> map(8, TRGB{9, 9, 9});
  TVkQuantizer q(&bmp, map.data(), 4);
  EXPECT_FALSE(q.GrayScale());
  EXPECT_EQ(map[3], (TRGB{3, 0, 0}));
  EXPECT_EQ(map[4], (TRGB{9, 9, 9}));
  EXPECT_EQ(q.GetRGBIndex(TRGB{77, 0, 0}), 77);
  EXPECT_EQ(q.GetRGBIndex(TRGB{1, 1, 1}), bmp.PaletteLength());
  // Other formats that are not gray leave the map alone and answer 0.
  TVkBitmap cmyk(2, 2, vk48RGB);
  cmyk.SetPixels_vk48RGB(0, 0, TRGB48{65535, 0, 0});
  std::vector<TRGB> untouched(4, TRGB{9, 9, 9});
  TVkQuantizer other(&cmyk, untouched.data(), 4);
  EXPECT_EQ(untouched[0], (TRGB{9, 9, 9}));
  EXPECT_EQ(other.GetRGBIndex(TRGB{1, 2, 3}), 0);
}

namespace {

// Mean squared error per channel of an image mapped through a quantizer's palette, and whether
// every index named a palette entry nearest to its pixel (when nearest is asked for).
double MappedError(TVkBitmap& bmp, const TVkQuantizer& q, const std::vector<TRGB>& pal,
                   bool checkNearest) {
  double sum = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const TRGB c = reinterpret_cast<const TRGB*>(bmp.GetScanline(y))[x];
      const int i = q.GetRGBIndex(c);
      EXPECT_GE(i, 0);
      EXPECT_LT(i, q.NCol());
      auto d2 = [&](const TRGB& p) {
        return (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b);
      };
      if (checkNearest) {
        int best = d2(pal[0]);
        for (int k = 1; k < q.NCol(); ++k) best = std::min(best, d2(pal[k]));
        EXPECT_EQ(d2(pal[i]), best) << x << "," << y;
      }
      sum += d2(pal[i]);
    }
  return sum / (3.0 * bmp.Width() * bmp.Height());
}

}  // namespace

// Algorithm 2 refines the network's palette over every pixel: its error is below the
// network's, and its lookup answers the nearest entry of the refined palette.
TEST_F(Quantizer, RefinedNetworkPaletteBeatsTheNetworkAndLooksUpTheNearestEntry) {
  auto bmp = Colourful(96, 80);
  // The network samples a 96 x 80 picture fully, so the gain comes from the passes alone.
  for (auto [colours, maxRatio] : {std::pair{256, 0.5}, std::pair{16, 0.98}}) {
    VkGlobalSettings().SetColorReductionAlgorithm(0);
    std::vector<TRGB> netPal(256), refinedPal(256);
    TVkQuantizer net(bmp.get(), netPal.data(), colours);
    VkGlobalSettings().SetColorReductionAlgorithm(2);
    TVkQuantizer refined(bmp.get(), refinedPal.data(), colours);
    EXPECT_EQ(refined.Method(), 2);
    EXPECT_TRUE(refined.HasQT());
    EXPECT_GT(refined.SampleFactor(), 0);
    const double netError = MappedError(*bmp, net, netPal, false);
    const double refinedError = MappedError(*bmp, refined, refinedPal, true);
    EXPECT_LT(refinedError, netError * maxRatio) << colours;
  }
}

// The palette search answers the brute-force nearest entry (the lower index on ties) whether it
// starts from green or from any entry, for palettes whose neighbour lists hold every other entry
// and for larger ones where they do not; entries repeat, so ties occur.
TEST(PaletteSearch, AnswersTheNearestEntryFromAnyStart) {
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  auto check = [&](auto search, int n, int channels) {
    using Point = typename decltype(search)::Point;
    std::vector<Point> entries(static_cast<size_t>(n));
    for (Point& e : entries)
      for (int& c : e) c = next(4) == 0 ? 128 : next(256);  // many entries share channel values
    for (int i = 0; i + 1 < n; i += 7) entries[size_t(i + 1)] = entries[size_t(i)];
    search.Assign(entries);
    for (int t = 0; t < 300; ++t) {
      Point p;
      for (int& c : p) c = next(256);
      int best = 0, bestD = INT_MAX;
      for (int i = 0; i < n; ++i) {
        int d = 0;
        for (int k = 0; k < channels; ++k)
          d += (entries[size_t(i)][size_t(k)] - p[size_t(k)]) *
               (entries[size_t(i)][size_t(k)] - p[size_t(k)]);
        if (d < bestD) bestD = d, best = i;
      }
      ASSERT_EQ(search.Nearest(p), best) << n;
      for (int start = 0; start < n; start += 1 + n / 16)
        ASSERT_EQ(search.NearestAround(start, p), best) << n << " from " << start;
    }
  };
  for (int n : {1, 2, 33, 300}) {
    check(TPaletteSearch<3>{}, n, 3);
    check(TPaletteSearch<4>{}, n, 4);
  }
}
