/*
 * Checks how SetIOParamField turns a name and a text value into a typed field of TIOParams. One
 * test pushes a table of accepted pairs into a single object and then reads the fields back; the
 * other passes refused input and looks at the returned flag, the error text and the field left
 * behind. Names and enum words match without regard to case, as jpeg_progressive and iotiff_lzw
 * show.
 */
#include <gtest/gtest.h>

#include "io/ioparamfields.h"

using namespace tessaly;

TEST(IOParamFields, SetsEachKindByName) {
  TIOParams p;
  std::string err;
  struct Case {
    const char* name;
    const char* value;
  } good[] = {{"JPEG_Quality", "90"},
              {"BMP_Compression", "ioBMP_RLE"},
              {"PNG_Filter", "3"},
              {"TIFF_Compression", "iotiff_lzw"},
              {"BitsPerSample", "4"},
              {"NativePixelFormat", "true"},
              {"GIF_TranspColor", "FF8000"},
              {"TGA_Gamma", "1.8"},
              {"PNG_TextKeys", "Title|Author"},
              {"ICO_Sizes", "16x16,32x32"},
              {"ICO_BitCount", "32,8"},
              {"ImageIndex", "2"},
              {"jpeg_progressive", "TRUE"}};
  for (const Case& c : good) EXPECT_TRUE(SetIOParamField(p, c.name, c.value, err)) << c.name << err;
  EXPECT_EQ(p.JPEG_Quality, 90);
  EXPECT_EQ(p.BMP_Compression, ioBMP_RLE);
  EXPECT_EQ(p.PNG_Filter, ioPNG_FILTER_UP);
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(p.BitsPerSample, 4);
  EXPECT_TRUE(p.NativePixelFormat);
  // The text is read as red, green, blue, while TRGB lists blue first: FF8000 becomes blue 00,
  // green 80, red FF.
  EXPECT_EQ(p.GIF_TranspColor, (TRGB{0x00, 0x80, 0xFF}));
  EXPECT_DOUBLE_EQ(p.TGA_Gamma, 1.8);
  EXPECT_EQ(p.PNG_TextKeys, (std::vector<std::string>{"Title", "Author"}));
  EXPECT_EQ(p.ICO_Sizes[1], (TIOSize{32, 32}));
  // Two sizes were given, so the slot after them holds the empty size.
  EXPECT_EQ(p.ICO_Sizes[2], TIOSize{});
  EXPECT_EQ(p.ICO_BitCount[0], 32);
  EXPECT_EQ(p.GIF_ImageIndex, 2);  // through the side effects of the setter
  EXPECT_TRUE(p.JPEG_Progressive);
}

TEST(IOParamFields, RejectsUnknownNamesAndBadValuesWithTheReason) {
  TIOParams p;
  std::string err;
  EXPECT_FALSE(SetIOParamField(p, "JPEG_Qualty", "90", err));
  EXPECT_EQ(err, "unknown parameter \"JPEG_Qualty\"");
  EXPECT_FALSE(SetIOParamField(p, "JPEG_Quality", "9x", err));
  EXPECT_EQ(err, "JPEG_Quality: not an integer: \"9x\"");
  EXPECT_FALSE(SetIOParamField(p, "PNG_Interlaced", "yes", err));
  // This enum refuses a bare number, and the error lists the names it takes.
  EXPECT_FALSE(SetIOParamField(p, "BMP_Compression", "2", err));
  EXPECT_NE(err.find("ioBMP_UNCOMPRESSED ioBMP_RLE"), std::string::npos);
  EXPECT_FALSE(SetIOParamField(p, "ICO_Sizes", "16x0", err));
  // The refused "9x" must not leave a partial 9 behind, so the default of 80 stands.
  EXPECT_EQ(p.JPEG_Quality, 80);
}
