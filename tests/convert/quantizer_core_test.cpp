// The two palette-building strategies on plain pixel arrays.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bitmap/vkboxsplit.h"
#include "bitmap/vkneuquant.h"

using namespace tessaly;

namespace {

// The view borrows the pixels: its row function holds the vector by reference and asks for data()
// at each call, so the vector must outlive the view. Height is a whole division, so pixels that do
// not fill a last row are left out.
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

// A quality of 0 or more decides alone, falling from factor 30 at 0 to 1 at 100. A negative one
// hands the choice to the size, where 1999 and 2000 pin the edge between factors 1 and 2.
TEST(NeuQuantNet, SamplingFactorFromQualityOrImageSize) {
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(100, 1000000), 1);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(0, 1000000), 30);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(50, 10), 15);       // Trunc(14.5) + 1
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 1000000), 30);  // 89.66 -> 90, limited to 30
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 1999), 1);
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 2000), 2);     // Round(2.0)
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(-1, 100000), 11);  // Round(10.607)
  EXPECT_EQ(TNeuQuantNet::SamplingFactor(150, 100000), 1);  // quality above 100 acts as 100
}

// A step that shares a prime with the count returns to its start early: 499 over 1497 bytes would
// be back after three samples. The expected values show the order of preference, 499, 491, 487,
// with 503 left when the other three all divide the count.
TEST(NeuQuantNet, SampleStepAvoidsPrimesDividingTheByteCount) {
  EXPECT_EQ(TNeuQuantNet::SampleStep(3 * 1000), 499);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499 * 3), 491);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499LL * 491 * 3), 487);
  EXPECT_EQ(TNeuQuantNet::SampleStep(499LL * 491 * 487), 503);
}

TEST(NeuQuantNet, LearnsAPaletteThatCoversTheImage) {
  std::vector<TRGB> px = Gradient(64, 48);
  std::vector<TRGB> map(256);
  // Quality 100 gives sampling factor 1. The constructor has filled map by the time it returns,
  // and Lookup answers an index into that array.
  TNeuQuantNet net(ViewOf(px, 64), 256, 100, map.data());
  // Every pixel finds a neuron close to it, and the palette spans the image's range.
  int64_t err = 0;
  for (const TRGB& c : px) {
    const int i = net.Lookup(c);
    // The range checks must stop the test here, because the index is used on map just below.
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 256);
    err += std::abs(map[i].r - c.r) + std::abs(map[i].g - c.g) + std::abs(map[i].b - c.b);
  }
  // The error adds up three channels, so 20 a pixel is under 7 a channel. The cast keeps the
  // division from dropping the fraction.
  EXPECT_LT(double(err) / px.size(), 20.0);  // a broken network is far off
}

TEST(NeuQuantNet, TinyImagesAndTinyNetworksStayInBounds) {
  // Fewer pixels than the sampling step: positions wrap around the image.
  std::vector<TRGB> px = Gradient(7, 3);
  // The sizes run from a single neuron to 300, more than an 8-bit index can name. Each map holds
  // exactly n entries, so it has no spare room to hide a write past the last neuron.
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
  // In rows of 10 pixels the first five rows are black and the last five hold the second colour,
  // 50 pixels each.
  for (int i = 50; i < 100; ++i) px[i] = TRGB{200, 100, 16};  // b, g, r
  // The filler colour differs from both clusters, so an entry that was never written can be told
  // from a box that came out black.
  std::vector<TRGB> map(8, TRGB{1, 2, 3});
  TBoxSplitter boxes(ViewOf(px, 10), 8, map.data());
  EXPECT_EQ(boxes.BoxCount(), 2);  // the boxes of single cells cannot be split further
  // The order of the boxes is not part of the test, so the indexes come from Lookup and the
  // palette is checked through them.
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
  // The sizes must rise, because each round compares its error with that of the round before.
  for (int n : {2, 16, 64, 127, 256, 1000}) {
    std::vector<TRGB> map(std::max(n, 256));
    TBoxSplitter boxes(ViewOf(px, 128), n, map.data());
    // A request above kMaxBoxes is cut to that limit, not refused; below it the image has enough
    // different cells to give every box asked for.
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
    // Each box has to be the answer for at least one pixel, so a palette entry that nothing maps
    // to fails here.
    EXPECT_EQ(int(used.size()), boxes.BoxCount()) << n;
    // Equal errors pass, since a larger request can end at the same number of boxes once the limit
    // is reached.
    EXPECT_LE(err, previous) << n;  // more boxes never fit worse
    previous = err;
  }
}

// Palettes from the independent reference in tests/data/convert/quantizer_reference.py (same
// image, NeuQuant with sampling factor 1, box splitting into 12 boxes), as {b, g, r}.
namespace {
// The order matters as well as the colours: entry i is compared with neuron i, and the same holds
// for the two tables below.
const TRGB kNet16[16] = {{134, 110, 114}, {128, 27, 58}, {223, 47, 63},  {96, 219, 163},
                         {80, 75, 108},   {75, 122, 37}, {36, 181, 105}, {32, 45, 72},
                         {164, 74, 158},  {99, 214, 33}, {186, 155, 58}, {211, 224, 93},
                         {227, 90, 182},  {91, 40, 185}, {37, 142, 222}, {184, 192, 212}};
const TRGB kNet64[64] = {
    {62, 109, 29},   {42, 135, 20},   {33, 75, 48},    {26, 27, 47},    {23, 36, 93},
    {44, 27, 163},   {49, 63, 103},   {76, 71, 115},   {86, 82, 93},    {105, 99, 69},
    {127, 107, 98},  {131, 73, 129},  {117, 112, 138}, {168, 87, 150},  {195, 101, 153},
    {190, 113, 112}, {223, 154, 69},  {196, 142, 33},  {183, 115, 47},  {190, 85, 33},
    {191, 54, 24},   {177, 46, 48},   {130, 27, 45},   {85, 22, 45},    {109, 22, 63},
    {168, 27, 77},   {209, 38, 82},   {223, 28, 49},   {244, 44, 72},   {238, 74, 110},
    {232, 137, 131}, {195, 153, 145}, {163, 152, 177}, {178, 154, 223}, {221, 169, 218},
    {229, 126, 211}, {229, 102, 190}, {224, 40, 211},  {182, 51, 202},  {158, 24, 184},
    {140, 69, 196},  {121, 82, 214},  {87, 58, 194},   {37, 127, 229},  {20, 143, 193},
    {38, 192, 199},  {91, 182, 221},  {61, 179, 157},  {27, 196, 136},  {25, 188, 84},
    {69, 229, 107},  {109, 233, 154}, {137, 233, 214}, {172, 216, 198}, {215, 238, 175},
    {217, 226, 134}, {214, 223, 108}, {190, 223, 73},  {210, 223, 37},  {155, 219, 41},
    {147, 186, 77},  {119, 185, 36},  {65, 219, 24},   {89, 158, 46}};
const TRGB kBoxes12[12] = {{56, 48, 80},    {64, 208, 80},  {216, 40, 72},  {48, 88, 208},
                           {120, 200, 208}, {144, 64, 88},  {208, 208, 88}, {216, 80, 192},
                           {64, 128, 72},   {144, 200, 64}, {144, 80, 200}, {208, 128, 88}};

// The three tables above belong to exactly these formulas at 40 x 30, so a change here needs new
// tables from the reference script. The last pixel, x = 39 and y = 29, is {1762 % 256, 1608 % 256,
// 1181 % 256} = {226, 72, 157}.
std::vector<TRGB> ReferenceImage() {
  std::vector<TRGB> px;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      px.push_back(TRGB{uint8_t((x * 37 + y * 11) % 256), uint8_t((x * x + 3 * y) % 256),
                        uint8_t((x * y + 50) % 256)});
  return px;
}
}  // namespace

TEST(QuantizerReference, NetworkAndBoxesMatchTheIndependentModel) {
  std::vector<TRGB> px = ReferenceImage();
  struct Case {
    int n;
    const TRGB* palette;
  } nets[] = {{16, kNet16}, {64, kNet64}};
  for (const auto& c : nets) {
    std::vector<TRGB> map(c.n);
    // Quality 100 selects sampling factor 1, the setting the reference palettes were made with.
    TNeuQuantNet net(ViewOf(px, 40), c.n, 100, map.data());
    // The first neuron that differs ends the test, whereas the box loop below goes on and reports
    // each entry that is off.
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(map[i], c.palette[i]) << c.n << " neuron " << i;
  }
  std::vector<TRGB> map(12);
  TBoxSplitter boxes(ViewOf(px, 40), 12, map.data());
  ASSERT_EQ(boxes.BoxCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(map[i], kBoxes12[i]) << "box " << i;
}

TEST(NeuQuantNet, LookupFindsANearestNeuron) {
  // The green-sorted search is exact: no neuron is closer (L1 distance) than the one it answers.
  std::vector<TRGB> px = Gradient(64, 48);
  for (int n : {16, 256}) {
    std::vector<TRGB> map(n);
    TNeuQuantNet net(ViewOf(px, 64), n, 100, map.data());
    auto dist = [](const TRGB& a, const TRGB& b) {
      return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    for (int v = 0; v < 256; v += 5) {
      // The probes follow a line of their own instead of the image's pixels, so many lie away from
      // the trained colours. For v = 100 the probe is {100, 155, 188}, as 700 % 256 = 188.
      const TRGB c{uint8_t(v), uint8_t(255 - v), uint8_t(v * 7 % 256)};
      int best = 1 << 30;
      for (const TRGB& m : map) best = std::min(best, dist(m, c));
      const int i = net.Lookup(c);
      ASSERT_GE(i, 0);
      // Distances are compared and not indexes, because two neurons can be equally near and either
      // is a right answer.
      EXPECT_EQ(dist(map[i], c), best) << n << " " << v;
    }
  }
}
