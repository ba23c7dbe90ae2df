/*
 * Pins the format registry and the rules that turn file names into formats. Lookups by id and by
 * extension answer a row or null, while FormatFromExtension and ChooseSaveFormat answer a format
 * id directly, the latter with fallbacks for names that say nothing. The tables are the contract:
 * a change to the built-in rows or their extensions has to be matched here.
 */
#include <gtest/gtest.h>

#include "io/vkformats.h"

using namespace tessaly;

// The ids are compared as a sequence, so adding, removing or reordering a row fails the test.
TEST(Registry, RowsInRegistrationOrderWithTheirAbilities) {
  std::vector<TIOFileType> ids;
  for (const auto& row : FileFormatRegistry()) ids.push_back(row.FileType);
  const std::vector<TIOFileType> expected = {1,  2,  3,  4,  5,  21, 6,  7,  8,  28, 9,  10, 11, 12,
                                             16, 13, 14, 17, 18, 19, 20, 24, 25, 27, 26, 31, 34};
  EXPECT_EQ(ids, expected);
  const TVkFileFormatInfo* cur = FindFormatById(ftCUR);
  ASSERT_NE(cur, nullptr);
  EXPECT_EQ(cur->FullName, "Windows Cursor");
  EXPECT_TRUE(cur->CanRead());
  EXPECT_TRUE(cur->CanWrite());  // cursors are written too
  EXPECT_FALSE(FindFormatById(ftPS)->CanRead());
  EXPECT_TRUE(FindFormatById(ftPNG)->InternalFormat);
  EXPECT_EQ(FindFormatById(ftUnknown), nullptr);
  EXPECT_EQ(FindFormatById(ftOTHER), nullptr);  // no system codec service here
  EXPECT_EQ(FindFormatById(ftAVI), nullptr);
}

// A missing row is null and is mapped to ftUnknown for the comparison. "pn" checks that a prefix
// of an extension does not match.
TEST(Registry, FindByExtensionIgnoresCaseAndOneLeadingDot) {
  struct Case {
    const char* ext;
    TIOFileType expected;
  } cases[] = {{"jpg", ftJPEG},  {".JPG", ftJPEG},   {"Jfif", ftJPEG}, {"cr2", ftRAW},
               {"lyr", ftLYR},   {"v2", ftDICOM},    {"g3n", ftTIFF},  {"", ftUnknown},
               {".", ftUnknown}, {"xyz", ftUnknown}, {"pn", ftUnknown}};
  for (const Case& c : cases) {
    const TVkFileFormatInfo* row = FindFormatByExtension(c.ext);
    EXPECT_EQ(row ? row->FileType : ftUnknown, c.expected) << c.ext;
  }
}

// ".ng" is the tail of an entry and ".jp" the start of one, and neither may match. "*.*" takes any
// real extension but not an empty one or a lone dot. In "/a.b/c" the dot belongs to the folder, so
// there is no extension.
TEST(Extensions, MatchingRuleTakesWholeEntries) {
  EXPECT_TRUE(ExtensionMatches(".bmp", "*.BMP;*.DIB;*.RLE"));
  EXPECT_TRUE(ExtensionMatches(".RLE", "*.BMP;*.DIB;*.RLE"));
  EXPECT_FALSE(ExtensionMatches(".ng", "*.PNG"));
  EXPECT_FALSE(ExtensionMatches(".jp", "*.JPEG;*.JPG"));
  EXPECT_TRUE(ExtensionMatches(".anything", "*.*"));
  EXPECT_FALSE(ExtensionMatches("", "*.*;"));
  EXPECT_FALSE(ExtensionMatches("", "*.*"));
  EXPECT_FALSE(ExtensionMatches(".", "*.*"));
  EXPECT_FALSE(ExtensionMatches("", "*.BMP"));
  EXPECT_FALSE(ExtensionMatches(".", "*.BMP"));
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.tar.GZ"), ".GZ");
}

// A name can give a format that cannot be read, as .eps does, while .pdf and .avi give none. The
// last row has its dot in the folder name only.
TEST(Extensions, FormatFromExtensionIsTheWriterChoice) {
  struct Case {
    const char* name;
    TIOFileType expected;
  } cases[] = {
      {"a.jpe", ftJPEG},    {"a.JFIF", ftJPEG},   {"a.jp2", ftJP2},   {"a.j2c", ftJ2K},
      {"a.pcx", ftPCX},     {"a.dcx", ftDCX},     {"a.gif", ftGIF},   {"a.fax", ftTIFF},
      {"a.png", ftPNG},     {"a.dib", ftBMP},     {"a.vst", ftTGA},   {"a.pgm", ftPXM},
      {"a.ico", ftICO},     {"a.wbmp", ftWBMP},   {"a.eps", ftPS},    {"a.pdf", ftUnknown},
      {"a.psb", ftPSD},     {"a.jxr", ftHDP},     {"a.dds", ftDDS},   {"a.avif", ftHEIF},
      {"a.zip", ftARCHIVE}, {"a.webp", ftWEBP},   {"a.dcm", ftDICOM}, {"a.all", ftALL},
      {"a.varnoke", ftLYR}, {"a.cur", ftCUR},     {"a.emf", ftEMF},   {"a.wmf", ftWMF},
      {"a.vkv", ftVKV},     {"a.svg", ftSVG},     {"a.NEF", ftRAW},   {"a.srw", ftRAW},
      {"a.avi", ftUnknown}, {"a.xyz", ftUnknown}, {"a", ftUnknown},   {"dir.png/a", ftUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFromExtension(c.name), c.expected) << c.name;
}

// An explicit format wins over the name, then comes the extension, then the last format read, then
// JPEG. Both ftUnknown and -1 count as no explicit choice.
TEST(Extensions, SaveFormatFallsBackToTheLastReadThenJpeg) {
  EXPECT_EQ(ChooseSaveFormat("out.xyz", ftUnknown, ftPNG), ftPNG);
  EXPECT_EQ(ChooseSaveFormat("out.xyz", ftUnknown, ftUnknown), ftJPEG);
  EXPECT_EQ(ChooseSaveFormat("out.cur", ftUnknown, ftPNG), ftCUR);
  EXPECT_EQ(ChooseSaveFormat("out.png", ftBMP, ftUnknown), ftBMP);
  EXPECT_EQ(ChooseSaveFormat("out.png", -1, ftUnknown), ftPNG);
}
