#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bitmap/vkcmykengine.h"
#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"

using namespace tessaly;

namespace {

// Restores UseCMYKProfile when a test is done with it.
class CMYKSetting : public ::testing::Test {
 protected:
  void TearDown() override { VkGlobalSettings().SetUseCMYKProfile(saved_); }
  bool saved_ = VkGlobalSettings().UseCMYKProfile();
};

int MaxDiff(const TRGB& a, const TRGB& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

TEST(ColorPrimitives, TColorGivesRedGreenBlueBytesAfterResolvingSystemColours) {
  EXPECT_EQ(TColor2TRGB(0x00336699), (TRGB{0x33, 0x66, 0x99}));
  EXPECT_EQ(TColor2TRGB(clWindow), (TRGB{255, 255, 255}));
  EXPECT_EQ(TRGB2TColor(TRGB{0x33, 0x66, 0x99}), 0x00336699);
  EXPECT_EQ(TColor2TRGBA(0x7F0000FF), (TRGBA{0, 0, 255, 0x7F}));
}

TEST(ColorPrimitives, EightSixteenBitScaling) {
  EXPECT_EQ(Scale8To16(128), 32896);
  EXPECT_EQ(Scale8To16(255), 65535);
  EXPECT_EQ(Scale16To8(65535), 255);
  EXPECT_EQ(Scale16To8(255), 0);
  EXPECT_EQ(TRGB2TRGB48(TRGB{1, 2, 3}), (TRGB48{771, 514, 257}));
  EXPECT_EQ(TRGB482TRGB(TRGB48{0xFF00, 0x1234, 0x00FF}), (TRGB{0, 0x12, 0xFF}));
}

TEST_F(CMYKSetting, FormulaPathWhenTheProfileIsOff) {
  VkGlobalSettings().SetUseCMYKProfile(false);
  EXPECT_FALSE(CMYKProfileInUse());
  struct Case {
    TRGB rgb;
    TCMYK cmyk;
  } cases[] = {
      {{255, 255, 255}, {255, 255, 255, 255}},
      {{0, 0, 0}, {255, 255, 255, 0}},
      {{0, 0, 255}, {255, 0, 0, 255}},       // red
      {{64, 128, 32}, {63, 255, 127, 128}},  // r 32, g 128, b 64 over K' 128
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RGB2CMYK(c.rgb), c.cmyk) << int(c.rgb.r) << "," << int(c.rgb.g);
    EXPECT_EQ(RGB2CMYK(c.rgb), RGB2CMYKFormula(c.rgb));
  }
  EXPECT_EQ(CMYK2RGB(TCMYK{255, 0, 0, 255}), (TRGB{0, 0, 255}));
  EXPECT_EQ(CMYK2RGB(TCMYK{255, 255, 255, 0}), (TRGB{0, 0, 0}));
  EXPECT_EQ(CMYK2RGB(TCMYK{63, 255, 127, 128}), (TRGB{63, 128, 31}));
}

TEST_F(CMYKSetting, ProfilePathGoesThroughTheColourEngine) {
  VkGlobalSettings().SetUseCMYKProfile(true);
  ASSERT_TRUE(CMYKProfileInUse()) << "the embedded CMYK profile did not load";
  // White takes no ink; black takes a lot of every ink (a rich black, unlike the formula).
  const TCMYK white = RGB2CMYK(TRGB{255, 255, 255});
  EXPECT_GE(std::min({white.c, white.m, white.y, white.k}), 250);
  const TCMYK black = RGB2CMYK(TRGB{0, 0, 0});
  EXPECT_LT(black.k, 40);
  EXPECT_LT(black.c, 128);
  EXPECT_NE(black, RGB2CMYKFormula(TRGB{0, 0, 0}));
  // In-gamut colours come back close to themselves; rows give the same as single pixels.
  const TRGB colours[] = {{128, 128, 128}, {40, 90, 200}, {200, 160, 60}, {90, 170, 90}};
  TCMYK row[4];
  TRGB back[4];
  RGB2CMYKRow(colours, row, 4);
  CMYK2RGBRow(row, back, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row[i], RGB2CMYK(colours[i]));
    EXPECT_EQ(back[i], CMYK2RGB(row[i]));
    EXPECT_LE(MaxDiff(back[i], colours[i]), 12) << i;
  }
}

TEST(ColorPrimitives, CIELabStoredBytesAndTheirDecoding) {
  // Reference values from an independent double-precision evaluation of the same formulas; the
  // stored bytes truncate L * 2.55, a and b, so decoding does not always give the colour back.
  struct Case {
    int r, g, b;     // colour in
    int l, a, lb;    // stored bytes
    int r2, g2, b2;  // decoded colour
  } cases[] = {
      {0, 204, 204, 190, -40, -11, 27, 204, 202},
      {255, 0, 0, 135, 80, 67, 254, 0, 0},
      {0, 255, 0, 223, -86, 83, 0, 254, 0},
      {0, 0, 255, 82, 79, -107, 14, 0, 253},
      {255, 255, 255, 254, 0, 0, 254, 254, 254},
      {128, 128, 128, 136, 0, 0, 127, 127, 127},
      {10, 20, 30, 15, 0, -8, 12, 20, 30},
      {250, 200, 30, 211, 3, 80, 248, 201, 30},
      {2, 2, 2, 1, 0, 0, 1, 1, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TRGB rgb{uint8_t(c.b), uint8_t(c.g), uint8_t(c.r)};
    const TCIELab lab = RGB2CIELab(rgb);
    EXPECT_EQ(lab, (TCIELab{uint8_t(c.l), int8_t(c.a), int8_t(c.lb)}))
        << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(CIELab2RGB(lab), (TRGB{uint8_t(c.b2), uint8_t(c.g2), uint8_t(c.r2)})) << c.r;
  }
  // Full lightness and lightness 0 decode to white and black; out-of-gamut values clamp.
  EXPECT_EQ(CIELab2RGB(TCIELab{255, 0, 0}), (TRGB{255, 255, 255}));
  EXPECT_EQ(CIELab2RGB(TCIELab{255, 127, 127}).r, 255);
  EXPECT_EQ(CIELab2RGB(TCIELab{0, -128, -128}).r, 0);
}

TEST(CMYKEngine, ProfilesThatAreNotCMYKAreRefused) {
  EXPECT_EQ(TCMYKEngine::FromProfile(nullptr, 0), nullptr);
  const std::vector<unsigned char> garbage(4096, 0x5A);
  EXPECT_EQ(TCMYKEngine::FromProfile(garbage.data(), garbage.size()), nullptr);
  // A valid RGB profile is not a CMYK profile either.
  const char* srgb = "/usr/share/scribus/profiles/sRGB_icc22.icm";
  std::ifstream in(srgb, std::ios::binary);
  if (!in) GTEST_SKIP() << srgb << " not installed";
  const std::vector<unsigned char> icc((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  EXPECT_EQ(TCMYKEngine::FromProfile(icc.data(), icc.size()), nullptr);
}
