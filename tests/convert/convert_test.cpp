// The PixelFormat setter and CopyAndConvertFormat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"

using namespace tessaly;

namespace {

constexpr TVkPixelFormat kFormats[] = {vk1g,  vk8p,   vk8g,    vk16g,    vk24RGB,
                                       vk32f, vkCMYK, vk48RGB, vkCIELab, vk32RGB};

// Keeps the CMYK switch off (exact formula values) and restores the global settings.
class Convert : public ::testing::Test {
 protected:
  void SetUp() override { VkGlobalSettings().SetUseCMYKProfile(false); }
  void TearDown() override { VkGlobalSettings() = saved_; }
  TVkGlobalSettings saved_ = VkGlobalSettings();
};

std::unique_ptr<TVkBitmap> Rgb(std::initializer_list<TRGB> pixels) {
  auto bmp = std::make_unique<TVkBitmap>(int(pixels.size()), 1, vk24RGB);
  int x = 0;
  for (const TRGB& p : pixels) bmp->SetPixels_vk24RGB(x++, 0, p);
  return bmp;
}

int MaxDiff(const TRGB& a, const TRGB& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

TEST_F(Convert, GrayWeightsOfColours) {
  auto bmp = Rgb({{255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {10, 20, 30}});
  auto copy16 = std::make_unique<TVkBitmap>(*bmp);
  auto copyF = std::make_unique<TVkBitmap>(*bmp);
  bmp->SetPixelFormat(vk8g);
  ASSERT_EQ(bmp->PixelFormat(), vk8g);
  const int gray8[] = {255, 53, 181, 20, (30 * 21 + 20 * 71 + 10 * 8) / 100};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bmp->Pixels_vk8(x, 0), gray8[x]) << x;
  // 16-bit and float use the Rec. 709 weights.
  copy16->SetPixelFormat(vk16g);
  EXPECT_EQ(copy16->Pixels_vk16g(0, 0), 65535);
  EXPECT_EQ(copy16->Pixels_vk16g(1, 0), 212 * 65535 / 1000);
  copyF->SetPixelFormat(vk32f);
  EXPECT_FLOAT_EQ(copyF->Pixels_vk32f(2, 0), 0.7152f);
  // The global coefficients apply to gray8.
  VkGlobalSettings().SetRedToGrayCoef(100);
  VkGlobalSettings().SetGreenToGrayCoef(0);
  VkGlobalSettings().SetBlueToGrayCoef(0);
  auto red = Rgb({{0, 0, 200}});
  red->SetPixelFormat(vk8g);
  EXPECT_EQ(red->Pixels_vk8(0, 0), 200);
}

TEST_F(Convert, ScalingBetweenGrayDepths) {
  struct Case {
    TVkPixelFormat from, to;
    double in;   // the source pixel, filled with Fill
    double out;  // the target pixel
  } cases[] = {
      {vk8g, vk16g, 128, 32896},   {vk16g, vk8g, 65535, 255},  {vk16g, vk8g, 255, 0},
      {vk32f, vk8g, 0.5, 127},     {vk32f, vk16g, 0.5, 32767}, {vk8g, vk32f, 51, 0.2},
      {vk16g, vk32f, 65535, 1},    {vk32f, vk8g, 1.5, 255},    {vk32f, vk8g, -0.5, 0},
      {vk16g, vk8p, 0x8180, 0x81}, {vk32f, vk8p, 0.5, 127},    {vk8g, vk8p, 77, 77},
  };
  for (const auto& c : cases) {
    TVkBitmap bmp(3, 2, c.from, c.in);
    bmp.SetPixelFormat(c.to);
    ASSERT_EQ(bmp.PixelFormat(), c.to);
    double got = 0;
    switch (c.to) {
      case vk8g:
      case vk8p:
        got = bmp.Pixels_vk8(2, 1);
        break;
      case vk16g:
        got = bmp.Pixels_vk16g(2, 1);
        break;
      default:
        got = bmp.Pixels_vk32f(2, 1);
    }
    EXPECT_NEAR(got, c.out, 1e-6) << PixelFormatName(c.from) << " " << c.in << " -> "
                                  << PixelFormatName(c.to);
    if (c.to == vk8p) {
      EXPECT_EQ(bmp.Palette(200), (TRGB{200, 200, 200}));  // the gray ramp
    }
  }
}

TEST_F(Convert, CMYKWithoutProfileStoresTheFormula) {
  auto bmp = Rgb({{255, 255, 255}, {0, 0, 0}, {0, 0, 255}});
  bmp->SetPixelFormat(vkCMYK);
  EXPECT_EQ(bmp->Pixels_vkCMYK(0, 0), (TCMYK{255, 255, 255, 255}));
  EXPECT_EQ(bmp->Pixels_vkCMYK(1, 0), (TCMYK{255, 255, 255, 0}));
  EXPECT_EQ(bmp->Pixels_vkCMYK(2, 0), (TCMYK{255, 0, 0, 255}));
  bmp->SetPixelFormat(vk24RGB);
  EXPECT_EQ(bmp->Pixels_vk24RGB(2, 0), (TRGB{0, 0, 255}));
}

TEST_F(Convert, CMYKWithTheProfileGoesThroughTheColourEngine) {
  VkGlobalSettings().SetUseCMYKProfile(true);
  auto bmp = Rgb({{0, 0, 0}, {40, 90, 200}, {255, 255, 255}});
  bmp->SetPixelFormat(vkCMYK);
  const TRGB in[3] = {{0, 0, 0}, {40, 90, 200}, {255, 255, 255}};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp->Pixels_vkCMYK(x, 0), RGB2CMYK(in[x]));
  EXPECT_NE(bmp->Pixels_vkCMYK(0, 0), (TCMYK{255, 255, 255, 0}));  // a rich black
  bmp->SetPixelFormat(vk24RGB);
  EXPECT_LE(MaxDiff(bmp->Pixels_vk24RGB(1, 0), TRGB{40, 90, 200}), 12);
}

TEST_F(Convert, OneBitToPaletteAndToColour) {
  TVkBitmap bmp(10, 2, vk1g, 0.0);
  bmp.SetPixels_vk1g(1, 0, true);
  bmp.SetPixels_vk1g(9, 1, true);
  TVkBitmap rgb(bmp);
  bmp.SetPixelFormat(vk8p);
  EXPECT_EQ(bmp.Palette(0), (TRGB{0, 0, 0}));
  EXPECT_EQ(bmp.Palette(1), (TRGB{255, 255, 255}));
  EXPECT_EQ(bmp.Pixels_vk8(0, 0), 0);
  EXPECT_EQ(bmp.Pixels_vk8(1, 0), 1);
  EXPECT_EQ(bmp.Pixels_vk8(9, 1), 1);
  rgb.SetPixelFormat(vk24RGB);  // expanded a byte at a time, the last byte partly
  for (int x = 0; x < 10; ++x) EXPECT_EQ(rgb.Pixels_vk24RGB(x, 1).g, x == 9 ? 255 : 0) << x;
}

TEST_F(Convert, OneBitToLabEqualsTheTwoStepPath) {
  TVkBitmap bmp(13, 3, vk1g, 0.0);
  for (int x = 0; x < 13; x += 3) bmp.SetPixels_vk1g(x, x % 3, true);
  TVkBitmap twoStep(bmp);
  bmp.SetPixelFormat(vkCIELab);
  twoStep.SetPixelFormat(vk24RGB);
  twoStep.SetPixelFormat(vkCIELab);
  ASSERT_EQ(bmp.PixelFormat(), vkCIELab);
  EXPECT_TRUE(bmp.Equals(twoStep));
  EXPECT_EQ(bmp.Pixels_vkCIELab(0, 0).l, RGB2CIELab(TRGB{255, 255, 255}).l);
}

TEST_F(Convert, OrderedDitherOfUniformGrays) {
  struct Case {
    int value;
    int white;  // of every 64 pixels
  } cases[] = {{128, 32}, {0, 0}, {255, 63}, {4, 1}};
  for (const auto& c : cases) {
    TVkBitmap bmp(16, 8, vk8g, double(c.value));
    bmp.SetDefaultDitherMethod(vkOrdered);
    bmp.SetPixelFormat(vk1g);
    int white = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool w = bmp.Pixels_vk1g(x, y);
        white += w;
        EXPECT_EQ(bmp.Pixels_vk1g(x + 8, y), w);  // the matrix repeats every 8 pixels
      }
    EXPECT_EQ(white, c.white) << c.value;
  }
  // For 128 the white positions are those of matrix values 0..31 (M[x mod 8][y mod 8]).
  TVkBitmap half(8, 8, vk8g, 128.0);
  half.SetDefaultDitherMethod(vkOrdered);
  half.SetPixelFormat(vk1g);
  struct Pos {
    int x, y;
    bool white;
  } positions[] = {{0, 0, true}, {1, 0, false}, {0, 1, false},
                   {7, 7, true}, {4, 4, true},  {3, 4, false}};
  for (const auto& p : positions)
    EXPECT_EQ(half.Pixels_vk1g(p.x, p.y), p.white) << p.x << "," << p.y;
}

TEST_F(Convert, ThresholdUsesTheMeanColour) {
  // Mean of 0, 100, 200, 255 per row: (555 div 4) = 138; 100 is below, 200 is not.
  TVkBitmap bmp(4, 2, vk8g);
  const uint8_t v[4] = {0, 100, 200, 255};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixels_vk8(x, y, v[x]);
  EXPECT_EQ(bmp.DefaultDitherMethod(), vkThreshold);
  TVkBitmap colour(bmp), wide(bmp);
  bmp.SetPixelFormat(vk1g);
  const bool expected[4] = {false, false, true, true};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.Pixels_vk1g(x, 1), expected[x]) << x;
  // The same through vk24RGB (gray8 of the mean colour) and vk16g (the 8-bit scale of its
  // words: the mean and each pixel are both taken from the high bytes).
  colour.SetPixelFormat(vk24RGB);
  colour.SetPixelFormat(vk1g);
  wide.SetPixelFormat(vk16g);
  wide.SetPixelFormat(vk1g);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(colour.Pixels_vk1g(x, 0), expected[x]) << x;
    EXPECT_EQ(wide.Pixels_vk1g(x, 0), expected[x]) << x;
  }
}

TEST_F(Convert, ErrorDiffusionKeepsTheAverageLevel) {
  // vkDithering spreads each pixel's error Floyd-Steinberg fashion: a uniform gray becomes a
  // pattern with about the same share of white.
  for (int level : {0, 64, 128, 191, 255}) {
    TVkBitmap bmp(64, 64, vk8g, double(level));
    bmp.SetDefaultDitherMethod(vkDithering);
    bmp.SetPixelFormat(vk1g);
    int white = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) white += bmp.Pixels_vk1g(x, y);
    EXPECT_NEAR(white / 4096.0, level / 255.0, 0.02) << level;
  }
}

TEST_F(Convert, OrderedDitherOfFloatAndWideSources) {
  // vk32f is scaled like vk8g (Trunc(v * 255) div 4), vk16g by word div 1024.
  TVkBitmap f(8, 8, vk32f, 128 / 255.0), w(8, 8, vk16g, 32896.0);
  for (TVkBitmap* bmp : {&f, &w}) {
    bmp->SetDefaultDitherMethod(vkOrdered);
    bmp->SetPixelFormat(vk1g);
    int white = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) white += bmp->Pixels_vk1g(x, y);
    EXPECT_EQ(white, 32);
  }
}

TEST_F(Convert, WindowRuleForGrayToColour) {
  TVkBitmap bmp(3, 1, vk8g);
  bmp.SetPixels_vk8(0, 0, 100);
  bmp.SetPixels_vk8(1, 0, 150);
  bmp.SetPixels_vk8(2, 0, 201);
  bmp.SetBlackValue(100);
  bmp.SetWhiteValue(200);
  bmp.SetPixelFormat(vk24RGB);
  EXPECT_EQ(bmp.Pixels_vk24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(bmp.Pixels_vk24RGB(1, 0), (TRGB{128, 128, 128}));
  EXPECT_EQ(bmp.Pixels_vk24RGB(2, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(bmp.BlackValue(), 0);
  EXPECT_EQ(bmp.WhiteValue(), 0);
  // vk16g windows its words.
  TVkBitmap wide(1, 1, vk16g, 30000.0);
  wide.SetBlackValue(20000);
  wide.SetWhiteValue(40000);
  wide.SetPixelFormat(vk24RGB);
  EXPECT_EQ(wide.Pixels_vk24RGB(0, 0).g, 128);
  // Without a window the plain rule applies.
  TVkBitmap plain(1, 1, vk16g, double(0x1234));
  plain.SetPixelFormat(vk24RGB);
  EXPECT_EQ(plain.Pixels_vk24RGB(0, 0), (TRGB{0x12, 0x12, 0x12}));
}

TEST_F(Convert, QuantizesColourToPalette) {
  // Few colours: exact palette and indexes; many colours: every pixel near its palette entry.
  auto few = Rgb({{1, 2, 3}, {200, 100, 0}, {1, 2, 3}, {0, 0, 255}});
  few->SetPixelFormat(vk8p);
  ASSERT_EQ(few->PixelFormat(), vk8p);
  EXPECT_EQ(few->PaletteLength(), 256);
  EXPECT_EQ(few->Pixels_vk8(0, 0), 0);
  EXPECT_EQ(few->Pixels_vk8(1, 0), 1);
  EXPECT_EQ(few->Pixels_vk8(2, 0), 0);
  EXPECT_EQ(few->Pixels(3, 0), (TRGB{0, 0, 255}));

  for (int colours : {256, 16}) {
    TVkBitmap many(96, 64, vk24RGB);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x)
        many.SetPixels_vk24RGB(x, y, TRGB{uint8_t(x * 2), uint8_t(y * 4), uint8_t(x + y)});
    TVkBitmap original(many);
    many.SetPaletteUsed(colours);
    many.SetPixelFormat(vk8p);
    ASSERT_EQ(many.PixelFormat(), vk8p);
    EXPECT_EQ(many.PaletteUsed(), colours);
    double err = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        ASSERT_LT(many.Pixels_vk8(x, y), colours);
        err += MaxDiff(many.Pixels(x, y), original.Pixels_vk24RGB(x, y));
      }
    EXPECT_LT(err / (96 * 64), colours == 256 ? 10 : 24) << colours;
  }
}

TEST_F(Convert, AlphaChannelAndSizeSurvive) {
  TVkBitmap bmp(5, 4, vk24RGB, double(clRed));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) bmp.SetAlpha(x, y, uint8_t(x * 50 + y));
  for (TVkPixelFormat f : {vk8g, vk1g, vkCMYK, vk24RGB}) {
    bmp.SetPixelFormat(f);
    ASSERT_EQ(bmp.PixelFormat(), f);
    ASSERT_TRUE(bmp.HasAlphaChannel());
    EXPECT_EQ(bmp.Width(), 5);
    EXPECT_EQ(bmp.Height(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(bmp.Alpha(x, y), x * 50 + y) << PixelFormatName(f);
  }
  // vk32RGB with alpha in the fourth bytes: leaving vk32RGB moves it into the channel.
  TVkBitmap rgba(2, 1, vk32RGB);
  rgba.SetPixels_vk32RGB(0, 0, 0x40FF0000);
  rgba.SetPixels_vk32RGB(1, 0, 0x80000000);
  rgba.SetAlphaLocation(iaRGBA);
  rgba.SetPixelFormat(vk24RGB);
  EXPECT_EQ(rgba.AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(rgba.Alpha(0, 0), 0x40);
  EXPECT_EQ(rgba.Alpha(1, 0), 0x80);
  EXPECT_EQ(rgba.Pixels_vk24RGB(0, 0), (TRGB{0, 0, 255}));
}

TEST_F(Convert, CopyAndConvertFormatNeedsEqualSizes) {
  TVkBitmap src(4, 4, vk8g, 200.0), same(4, 4, vk24RGB, 0.0), other(3, 4, vk24RGB, 0.0);
  same.CopyAndConvertFormat(src);
  EXPECT_EQ(same.Pixels_vk24RGB(3, 3), (TRGB{200, 200, 200}));
  other.CopyAndConvertFormat(src);
  EXPECT_EQ(other.Pixels_vk24RGB(2, 3), (TRGB{0, 0, 0}));
  EXPECT_EQ(src.PixelFormat(), vk8g);
}

TEST_F(Convert, EmptyAndNullImages) {
  TVkBitmap empty;
  empty.SetPixelFormat(vk24RGB);
  EXPECT_EQ(empty.PixelFormat(), vk24RGB);
  EXPECT_TRUE(empty.IsEmpty());
  TVkBitmap bmp(2, 2, vk8g, 9.0);
  bmp.SetPixelFormat(vk8g);  // unchanged: nothing happens
  EXPECT_EQ(bmp.Pixels_vk8(1, 1), 9);
}

// Every source format to every target format, on a gray pattern and (among the colour-capable
// formats) a colour pattern, in memory and in a temporary file.
class ConversionMatrix : public Convert, public ::testing::WithParamInterface<bool> {};

TEST_P(ConversionMatrix, EveryPairKeepsSizeAlphaAndPixels) {
  if (GetParam()) VkGlobalSettings().SetDefMinFileSize(0);  // every image in a temporary file
  const TRGB grays[] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {64, 64, 64}, {200, 200, 200}};
  const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {40, 90, 200}, {255, 255, 255}};
  const int w = 11, h = 3;  // odd width: partial bytes and padding in every format
  auto pattern = [&](const TRGB* set) {
    auto bmp = std::make_unique<TVkBitmap>(w, h, vk24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bmp->SetPixels_vk24RGB(x, y, set[(x + y) % 5]);
    return bmp;
  };
  auto isColourCapable = [](TVkPixelFormat f) {
    return f == vk8p || f == vk24RGB || f == vkCMYK || f == vk48RGB || f == vkCIELab ||
           f == vk32RGB;
  };
  for (bool colour : {false, true}) {
    for (TVkPixelFormat from : kFormats) {
      if (colour && !isColourCapable(from)) continue;
      auto source = pattern(colour ? colours : grays);
      source->SetPixelFormat(from);
      ASSERT_EQ(source->PixelFormat(), from);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) source->SetAlpha(x, y, uint8_t(x * 20 + y));
      for (TVkPixelFormat to : kFormats) {
        if (colour && !isColourCapable(to)) continue;
        TVkBitmap bmp(*source);
        bmp.SetPixelFormat(to);
        const std::string pair = std::string(PixelFormatName(from)) + " -> " + PixelFormatName(to);
        ASSERT_EQ(bmp.PixelFormat(), to) << pair;
        ASSERT_EQ(bmp.Width(), w) << pair;
        ASSERT_EQ(bmp.Height(), h) << pair;
        ASSERT_TRUE(bmp.HasAlphaChannel()) << pair;
        // Lab stores truncated values: saturated colours may come back up to 14 levels off;
        // float gray and CMYK formulas truncate by one level.
        auto involves = [&](TVkPixelFormat f) { return from == f || to == f; };
        const int tolerance = involves(vkCIELab)                    ? (colour ? 16 : 2)
                              : involves(vk32f) || involves(vkCMYK) ? 1
                                                                    : 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(bmp.Alpha(x, y), x * 20 + y) << pair;
            const TRGB want = source->Pixels(x, y);
            const TRGB got = bmp.Pixels(x, y);
            if (to == vk1g) {  // black stays black and white stays white
              if (want == TRGB{0, 0, 0} || want == TRGB{255, 255, 255}) {
                EXPECT_EQ(got, want) << pair << " at " << x << "," << y;
              }
            } else {
              EXPECT_LE(MaxDiff(got, want), tolerance) << pair << " at " << x << "," << y;
            }
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, ConversionMatrix, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

// Images held by a framework TBitmap change it in place for the pairs a DIB can take.
TEST_F(Convert, WrappedTBitmapChangesInPlace) {
  auto make = [] {
    auto bmp = Rgb({{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {200, 200, 200}});
    bmp->SetLocation(vkTBitmap);
    return bmp;
  };
  auto gray = make();
  ASSERT_EQ(gray->Location(), vkTBitmap);
  TBitmap* wrapped = gray->WrappedTBitmap();
  gray->SetPixelFormat(vk8g);
  EXPECT_EQ(gray->WrappedTBitmap(), wrapped);  // the same TBitmap, rebuilt as 8 bit gray
  EXPECT_EQ(wrapped->PixelFormat(), pf8bit);
  EXPECT_EQ(gray->PixelFormat(), vk8g);
  EXPECT_EQ(gray->Pixels_vk8(2, 0), 53);
  EXPECT_EQ(gray->Pixels_vk8(3, 0), 200);

  auto bw = make();
  bw->SetPixelFormat(vk1g);  // threshold: mean colour (113, 113, 177) -> gray8 118
  ASSERT_EQ(bw->PixelFormat(), vk1g);
  const bool white[4] = {false, true, false, true};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bw->Pixels_vk1g(x, 0), white[x]) << x;
  bw->SetPixelFormat(vk24RGB);  // each bit black or white again
  EXPECT_EQ(bw->Pixels_vk24RGB(1, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(bw->Pixels_vk24RGB(2, 0), (TRGB{0, 0, 0}));

  auto rgba = make();
  rgba->SetPixelFormat(vk32RGB);
  EXPECT_EQ(rgba->PixelFormat(), vk32RGB);
  EXPECT_EQ(rgba->Pixels(2, 0), (TRGB{0, 0, 255}));
  rgba->SetPixelFormat(vk24RGB);
  EXPECT_EQ(rgba->Pixels_vk24RGB(2, 0), (TRGB{0, 0, 255}));

  // A TBitmap cannot hold CMYK: it stays as it is and the format is read back from it.
  auto cmyk = make();
  cmyk->SetPixelFormat(vkCMYK);
  EXPECT_EQ(cmyk->PixelFormat(), vk24RGB);
  EXPECT_EQ(cmyk->Pixels_vk24RGB(2, 0), (TRGB{0, 0, 255}));
}
