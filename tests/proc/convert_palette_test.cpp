/*
 * Checks how an image is reduced to a limited number of colours, by ConvertToPalette, which can
 * hand the palette back to the caller, and by ConvertTo, which takes only a count and a dither
 * method. Helpers paint images with known colours, the processor converts its own bitmap in place,
 * and the tests then read the pixel format, the colours in use and the undo entry. Count and
 * dither method together decide the format: one or two palette colours give vk1g, error diffusion
 * to a few colours gives vk8p, and the other reductions tested here stay vk24RGB.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "proc/varnokeproc.h"

using namespace tessaly;

namespace {

std::tuple<int, int, int> Key(const TRGB& c) {
  return {c.r, c.g, c.b};
}

// Collects the distinct colours of the bitmap, so the size is the number of colours in use and a
// lookup tells whether a colour occurs.
std::set<std::tuple<int, int, int>> ColoursOf(TVkBitmap& bmp) {
  std::set<std::tuple<int, int, int>> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.insert(Key(bmp.Pixels(x, y)));
  return out;
}

// A colourful image: red across, green down, blue from both.
void FillColourful(TVkBitmap& bmp, int w, int h) {
  // Both sides must be at least 2, since the ramps divide by w - 1 and h - 1.
  bmp.Allocate(w, h, vk24RGB, 0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixels(x, y,
                    TRGB{uint8_t((x * 7 + y * 3) & 255), uint8_t(y * 255 / (h - 1)),
                         uint8_t(x * 255 / (w - 1))});
}

// A gray ramp from black at the left to white at the right, the same in every row.
void FillGrayGradient(TVkBitmap& bmp, int w, int h) {
  bmp.Allocate(w, h, vk24RGB, 0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division reaches both ends exactly: with w = 32, column 0 gives 0 and column 31
      // gives 31 * 255 / 31 = 255. A width of 1 would divide by zero.
      const uint8_t v = static_cast<uint8_t>(x * 255 / (w - 1));
      bmp.SetPixels(x, y, TRGB{v, v, v});
    }
}

}  // namespace

TEST(ConvertToPalette, FewColoursKeepTheImageAndReturnThemInFirstSeenOrder) {
  TVarnokeProc proc;
  TVkBitmap& bmp = *proc.VkBitmap();
  bmp.Allocate(4, 2, vk24RGB, 0, 255);
  const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {9, 9, 200}, {50, 60, 70}};
  // Eight pixels cycle through five colours, so pixels 5 to 7 repeat the first three. Scanning row
  // by row therefore meets the colours in array order, and the repeats must not add palette
  // entries.
  for (int i = 0; i < 8; ++i) bmp.SetPixels(i % 4, i / 4, colours[i % 5]);
  const uint64_t before = bmp.GetHash();
  // The filler colour doesn't occur in the image, so an entry that still holds it was not written.
  std::vector<TRGB> pal(256, TRGB{1, 2, 3});
  proc.ConvertToPalette(256, pal.data(), vkOrdered);
  EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
  EXPECT_EQ(bmp.GetHash(), before);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pal[i], colours[i]) << i;
  EXPECT_EQ(pal[5], (TRGB{1, 2, 3}));  // the rest of the caller's palette is untouched
}

TEST(ConvertToPalette, ManyColoursAreReducedToTheReturnedPalette) {
  for (int n : {16, 200}) {  // box splitting and the neural network
    TVarnokeProc proc;
    FillColourful(*proc.VkBitmap(), 64, 48);
    // Proves that the source really needs reducing. With 64 x 48 pixels the ramps give every
    // column and every row its own value, so all 3072 colours differ.
    ASSERT_GT(ColoursOf(*proc.VkBitmap()).size(), 1000u);
    std::vector<TRGB> pal(n);
    std::vector<int> progress;
    proc.OnProgress = [&](void*, int p) { progress.push_back(p); };
    proc.ConvertToPalette(n, pal.data(), vkOrdered);
    EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk24RGB);
    // The pixels must use only colours from the returned palette, though not necessarily all of
    // them, hence the upper bound on the count and the membership check instead of an equality.
    std::set<std::tuple<int, int, int>> palette;
    for (const TRGB& c : pal) palette.insert(Key(c));
    const auto used = ColoursOf(*proc.VkBitmap());
    EXPECT_LE(used.size(), static_cast<size_t>(n)) << n;
    for (const auto& c : used) EXPECT_TRUE(palette.count(c)) << n;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 2);  // trunc(100 * 1 / 48.5)
    EXPECT_EQ(progress.back(), 100);
  }
}

TEST(ConvertToPalette, OneOrTwoColoursGiveBlackAndWhite) {
  for (TVkDitherMethod dm : {vkThreshold, vkOrdered}) {
    TVarnokeProc proc;
    FillGrayGradient(*proc.VkBitmap(), 32, 8);
    // Starts with gray entries so that the black and white found afterwards must have been written
    // by the call.
    TRGB pal[2] = {{7, 7, 7}, {7, 7, 7}};
    proc.ConvertToPalette(2, pal, dm);
    TVkBitmap& bmp = *proc.VkBitmap();
    EXPECT_EQ(bmp.PixelFormat(), vk1g) << dm;
    EXPECT_EQ(pal[0], (TRGB{0, 0, 0}));
    EXPECT_EQ(pal[1], (TRGB{255, 255, 255}));
    EXPECT_FALSE(bmp.Pixels_vk1g(0, 0)) << dm;  // black stays black
    EXPECT_TRUE(bmp.Pixels_vk1g(31, 7)) << dm;  // white stays white
  }
}

TEST(ConvertToPalette, OrderedBlackAndWhiteFollowsTheMatrixAndKeepsNearWhite) {
  TVarnokeProc proc;
  TVkBitmap& bmp = *proc.VkBitmap();
  // An 8 x 8 image lets each pixel meet its own cell of the matrix, with no repetition.
  bmp.Allocate(8, 8, vk24RGB, 0, 255);
  // Gray 128 everywhere (gray8 div 4 = 32) except one near-white pixel where the matrix is 63.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bmp.SetPixels(x, y, TRGB{128, 128, 128});
  // 251 div 4 is 62, which is not above the matrix value 63. The plain comparison would make this
  // pixel black, so it turns white only through a separate rule for near-white.
  bmp.SetPixels(7, 0, TRGB{251, 251, 251});
  // A count of 1 also gives black and white, and the palette pointer may be null when the caller
  // doesn't want the colours.
  proc.ConvertToPalette(1, nullptr, vkOrdered);
  ASSERT_EQ(bmp.PixelFormat(), vk1g);
  EXPECT_TRUE(bmp.Pixels_vk1g(0, 0));   // matrix 0 < 32
  EXPECT_FALSE(bmp.Pixels_vk1g(1, 0));  // matrix 48
  EXPECT_FALSE(bmp.Pixels_vk1g(0, 1));  // matrix 32: white only when the gray is above it
  EXPECT_TRUE(bmp.Pixels_vk1g(7, 0));   // near-white stays white despite matrix 63
}

TEST(ConvertToPalette, NothingForNoColoursOrTooManyAndNoFormatConversionWhenBarred) {
  // Zero, a negative count and 1025 are all refused before a pixel changes; the null palette
  // pointer does no harm on this path.
  for (int n : {0, -5, 1025}) {
    TVarnokeProc proc;
    FillColourful(*proc.VkBitmap(), 8, 8);
    const uint64_t before = proc.VkBitmap()->GetHash();
    proc.ConvertToPalette(n, nullptr, vkOrdered);
    EXPECT_EQ(proc.VkBitmap()->GetHash(), before) << n;
    EXPECT_EQ(proc.UndoCount(), 0) << n;
  }
  TVarnokeProc proc;
  proc.VkBitmap()->Allocate(8, 8, vk8g, 100, 255);
  // Reducing to 16 colours needs a vk24RGB bitmap. With automatic conversion off, the vk8g image
  // is left in its format instead of being converted.
  proc.SetAutoConvertFormat(false);
  proc.ConvertToPalette(16, nullptr, vkOrdered);
  EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk8g);
}

TEST(ConvertToPalette, AutomaticUndoRestoresTheOriginalFormat) {
  int owner = 0;
  // Passing an owner is what turns AutoUndo on; a processor built without one records no entry by
  // itself.
  TVarnokeProc proc(&owner);
  ASSERT_TRUE(proc.AutoUndo());
  proc.VkBitmap()->Allocate(8, 8, vk8g, 100, 255);
  proc.ConvertToPalette(16, nullptr, vkOrdered);
  EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk24RGB);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "Convert to Palette");
  // The entry was taken before the bitmap became vk24RGB, so undoing brings back vk8g and not
  // merely the old pixel values.
  proc.Undo(false);
  EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk8g);
}

TEST(ConvertTo, FloydSteinbergSpreadsTheErrorWithTruncatingWeights) {
  // Uniform gray 60 with the three-entry gray ramp 0, 128, 255: worked by hand, the diffused
  // errors turn the 2 x 2 block into a checker of 0 and 128 (without diffusion all would be 0).
  int owner = 0;
  TVarnokeProc proc(&owner);
  TVkBitmap& bmp = *proc.VkBitmap();
  bmp.Allocate(2, 2, vk24RGB, 0, 255);
  // With the usual weights in sixteenths, 60 maps to 0 and leaves error 60, which sends 26 right,
  // 18 down and 3 diagonally. The next pixel is 86, maps to 128 and leaves -42, which sends -7
  // down-left and -13 down. The lower left is then 60 + 18 - 7 = 71, giving 128 and error -57, of
  // which -24 goes right. The last is 60 + 3 - 13 - 24 = 26, giving 0.
  for (int i = 0; i < 4; ++i) bmp.SetPixels(i % 2, i / 2, TRGB{60, 60, 60});
  proc.ConvertTo(3, vkDithering);
  ASSERT_EQ(bmp.PixelFormat(), vk8p);
  EXPECT_EQ(bmp.PaletteUsed(), 3);
  EXPECT_EQ(bmp.Palette(1), (TRGB{128, 128, 128}));
  EXPECT_EQ(bmp.Pixels_vk8(0, 0), 0);
  EXPECT_EQ(bmp.Pixels_vk8(1, 0), 1);
  EXPECT_EQ(bmp.Pixels_vk8(0, 1), 1);
  EXPECT_EQ(bmp.Pixels_vk8(1, 1), 0);
  EXPECT_EQ(proc.UndoCaptions(0), "Convert to 3 colors");
}

TEST(ConvertTo, ErrorDiffusionKeepsTheLocalBrightnessOfAGradient) {
  // Averaged over blocks of 8 columns, a dithered gradient stays close to the original, while the
  // plain mapping to the same four levels shows bands.
  const int w = 128, h = 16;
  // Returns the largest difference in mean brightness over all blocks of 8 columns by the full
  // height, 128 pixels each. Comparing sums lets neighbouring dark and light pixels cancel out, as
  // they do for the eye. Green alone is enough because the source is gray.
  auto blockError = [&](TVkBitmap& bmp, TVkBitmap& ref) {
    double worst = 0;
    for (int bx = 0; bx < w; bx += 8) {
      double a = 0, b = 0;
      for (int y = 0; y < h; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          a += bmp.Pixels(x, y).g;
          b += ref.Pixels(x, y).g;
        }
      worst = std::max(worst, std::fabs(a - b) / (8.0 * h));
    }
    return worst;
  };
  TVkBitmap ref;
  FillGrayGradient(ref, w, h);

  TVarnokeProc dithered;
  FillGrayGradient(*dithered.VkBitmap(), w, h);
  dithered.ConvertTo(4, vkDithering);
  ASSERT_EQ(dithered.VkBitmap()->PixelFormat(), vk8p);

  TVarnokeProc plain;
  FillGrayGradient(*plain.VkBitmap(), w, h);
  // The same call with vkOrdered does no diffusion and leaves true-colour pixels, so the format is
  // checked along with the colour count.
  plain.ConvertTo(4, vkOrdered);
  ASSERT_EQ(plain.VkBitmap()->PixelFormat(), vk24RGB);
  EXPECT_LE(ColoursOf(*plain.VkBitmap()).size(), 4u);

  // The two limits lie well apart, so the test fails both if diffusion stops working and if the
  // plain mapping starts to dither.
  EXPECT_LT(blockError(*dithered.VkBitmap(), ref), 12.0);
  EXPECT_GT(blockError(*plain.VkBitmap(), ref), 20.0);
}

TEST(ConvertTo, MoreThan256ColoursWithDitheringMapsWithoutDiffusion) {
  TVarnokeProc proc;
  FillColourful(*proc.VkBitmap(), 64, 48);
  // An 8-bit index can address only 256 entries, so 300 colours can't become vk8p and the result
  // stays vk24RGB even though dithering was requested.
  proc.ConvertTo(300, vkDithering);
  EXPECT_EQ(proc.VkBitmap()->PixelFormat(), vk24RGB);
  EXPECT_LE(ColoursOf(*proc.VkBitmap()).size(), 300u);
}
