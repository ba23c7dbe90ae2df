/*
 * Builds small files in memory, mostly headers with just enough fields to pass or fail one content
 * test, and checks which format id the detection functions answer. The byte builders feed a table
 * of cases run through Detect, and several of them serve again as seeds for the truncation and
 * mutation test. Further tests cover the stream position, plug-in rows, the modes that weigh a
 * file's name against its content, and two header helpers called directly. Expectations often come
 * in pairs on either side of a limit, so a changed threshold shows up as one failing row.
 */
#include <gtest/gtest.h>

#include <random>

#include "io/codecs/ico/icofilter.h"
#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "platform/vkstreams.h"
#include "support/iofixtures.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Detection starts at offset 0 of a fresh stream over the bytes, so cases cannot affect each other
// through a stream position.
TIOFileType Detect(const Bytes& b) {
  TBufferStream s(b.data(), static_cast<int64_t>(b.size()));
  return DetectStreamFormat(s);
}

// The id is padded with zeros to 8 bytes and the little-endian length follows at offset 8, 12
// bytes in all. An id longer than 8 characters would be cut by the resize. The table passes length
// 4 and appends 4 bytes of junk, so the length agrees with what follows.
Bytes Header12(const char* id, uint32_t length) {
  Bytes b;
  PutText(b, id);
  b.resize(8, 0);
  PutLE(b, length, 4);
  return b;
}

// The size is that of the whole result, the two leading bytes included, so 128 and 129 sit exactly
// on the two sides of the limit under test.
Bytes Pcx0A(uint8_t version, size_t size) {
  Bytes b = {0x0A, version};
  b.resize(size, 0);
  return b;
}

Bytes Junk(size_t n) {
  return Filled(n, 'x');
}

// A complete one-pixel picture: image type 2 at offset 2, width 1 at 12, height 1 at 14 and 24
// bits at 16. The three bytes "abc" are that pixel, so the data is as long as the header implies.
Bytes Targa() {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
  PutText(b, "abc");
  return b;
}

// Each pair is a value and its width in bytes, written big-endian. Zeros fill up to 64 bytes, and
// a longer list would be cut there.
Bytes Words(std::initializer_list<std::pair<uint64_t, int>> be) {
  Bytes b;
  for (auto [v, n] : be) PutBE(b, v, n);
  b.resize(64, 0);
  return b;
}

// The resize to 12 fills the six reserved bytes after the version, which puts the channel count at
// offset 12 and height and width at 14 and 18. Only the channel count varies: the table expects 3
// to pass and 25 to fail.
Bytes Psd(int channels) {
  Bytes b;
  PutText(b, "8BPS");
  PutBE(b, 1, 2);
  b.resize(12, 0);
  PutBE(b, channels, 2);
  PutBE(b, 16, 4);
  PutBE(b, 16, 4);
  PutBE(b, 8, 2);  // depth at 22
  PutBE(b, 3, 2);  // mode at 24
  b.resize(40, 0);
  return b;
}

// The table holds one page offset and a zero that ends it, so it stops at byte 12. A page offset
// of 12 is therefore the first position behind the table, while 5000 lies outside the 200 bytes.
Bytes Dcx(uint32_t pageOffset) {
  Bytes b;
  PutLE(b, 0x3ADE68B1, 4);
  PutLE(b, pageOffset, 4);
  PutLE(b, 0, 4);
  b.resize(200, 0);
  return b;
}

// The placeable form puts a 22-byte header in front of the same 18-byte standard header, so both
// forms share the code below. The resizes are relative to the current size because the start
// differs.
Bytes Wmf(bool placeable) {
  Bytes b;
  if (placeable) {
    PutLE(b, 0x9AC6CDD7, 4);
    b.resize(22, 0);
  }
  PutLE(b, 1, 2);
  PutLE(b, 9, 2);
  PutLE(b, 0x300, 2);
  b.resize(b.size() + 12, 0);  // word at +16 stays 0
  b.resize(b.size() + 20, 1);
  return b;
}

// The record type 1 stands at offset 0 and the signature at offset 40, which the first resize
// reaches by zero filling.
Bytes Emf() {
  Bytes b;
  PutLE(b, 1, 4);
  b.resize(40, 0);
  PutLE(b, 0x464D4520, 4);
  b.resize(100, 0);
  return b;
}

// The text is 13 bytes long, so the layer count lands unaligned at offset 13.
Bytes Layers(int32_t count) {
  Bytes b;
  PutText(b, "VEDIZUDIZOVEV");
  PutLE(b, static_cast<uint32_t>(count), 4);
  b.resize(40, 0);
  return b;
}

// Tags 256 and 257 are width and height, each one 16-bit value of 16. The table drops or adds tags
// around this pair to show what turns a TIFF away.
const std::vector<TiffTag> kTiffSize = {{256, 3, 1, 16}, {257, 3, 1, 16}};

struct DetectCase {
  const char* name;
  Bytes bytes;
  TIOFileType expected;
};

}  // namespace

// One table over every content test, in their order, with the rejections that matter.
TEST(DetectStreamFormat, EachTestAndItsLimits) {
  Bytes bm15 = {'B', 'M'};
  bm15.resize(15, 0);
  Bytes bm14 = {'B', 'M'};
  bm14.resize(14, 0);
  Bytes gif13 = {'G', 'I', 'F', '8', '9', 'a'};
  gif13.resize(13, 0);
  Bytes gif14 = gif13;
  gif14.push_back(0);
  Bytes pcxText = {'P', 'C', 'X', 0, 1};
  // The marker must follow a 128-byte preamble, so it stands at offset 128.
  Bytes dicom = Filled(128, 0);
  PutText(dicom, "DICM");
  dicom.resize(200, 0);
  Bytes hdp = TiffFile(
      {{48256, 4, 1, 1}, {48257, 4, 1, 1}, {48129, 4, 1, 1}, {48320, 4, 1, 1}, {48321, 4, 1, 1}});
  // Replaces the TIFF version word, so the file differs from a plain TIFF in its version as well
  // as its tags.
  hdp[2] = 0xBC;
  hdp[3] = 0x01;
  Bytes cr2 = TiffFile(kTiffSize);
  // Eight bytes go in between the header and the directory, which moves from 8 to 16. The entries
  // hold their single values inline, so the first directory offset is the only one to correct.
  cr2.insert(cr2.begin() + 8, {'C', 'R', 2, 0, 0, 0, 0, 0});
  cr2[4] = 16;  // first directory moved behind the "CR" marker
  // Written by hand because the layout differs from classic TIFF: a 16-byte header with 8-byte
  // offsets, a directory at 16 with an 8-byte entry count, then 20-byte entries and an 8-byte zero
  // for no next directory.
  Bytes bigTiff;
  PutText(bigTiff, "II");
  PutLE(bigTiff, 43, 2);
  PutLE(bigTiff, 8, 2);
  PutLE(bigTiff, 0, 2);
  PutLE(bigTiff, 16, 8);
  PutLE(bigTiff, 2, 8);
  for (uint16_t tag : {256, 257}) {
    PutLE(bigTiff, tag, 2);
    PutLE(bigTiff, 3, 2);
    PutLE(bigTiff, 1, 8);
    PutLE(bigTiff, 10, 8);
  }
  PutLE(bigTiff, 0, 8);
  Bytes svg;
  PutText(svg, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>");

  // Rows ending in ftUnknown are near misses of a row that passes. The JPEG rows fix the reach of
  // the marker search: a start at offset 149 is found, one at 150 is not.
  const std::vector<DetectCase> cases = {
      {"JFIF stream header", Cat(Header12("JFIF", 4), Junk(4)), ftJPEG},
      {"GIF needs more than 13 bytes", gif13, ftUnknown},
      {"GIF", gif14, ftGIF},
      {"PCX2 stream header", Cat(Header12("PCX2", 4), Junk(4)), ftPCX},
      {"PCX text", pcxText, ftPCX},
      {"0x0A version 5, 129 bytes", Pcx0A(5, 129), ftPCX},
      {"0x0A needs more than 128 bytes", Pcx0A(5, 128), ftUnknown},
      {"0x0A with version 6", Pcx0A(6, 200), ftUnknown},
      {"0x0A wins over a later match", Cat(Pcx0A(0, 20), Cat(JpegStart(), Junk(150))), ftPCX},
      {"TIFF stream header", Cat(Header12("TIFF", 4), Junk(4)), ftTIFF},
      {"HD Photo", hdp, ftHDP},
      {"TIFF little-endian", TiffFile(kTiffSize), ftTIFF},
      {"TIFF big-endian", TiffFile(kTiffSize, true), ftTIFF},
      {"BigTIFF", bigTiff, ftTIFF},
      {"TIFF without height", TiffFile({{256, 3, 1, 16}}), ftUnknown},
      {"DNG is not TIFF", TiffFile({{256, 3, 1, 16}, {257, 3, 1, 16}, {50706, 1, 4, 0x01010000}}),
       ftUnknown},
      {"CFA is not TIFF", TiffFile({{256, 3, 1, 16}, {257, 3, 1, 16}, {262, 3, 1, 32803}}),
       ftUnknown},
      {"TIFF with camera-raw marker", cr2, ftRAW},
      {"PNG", PngFile(), ftPNG},
      {"DICOM", dicom, ftDICOM},
      {"ICO", IconFile(1, 2), ftICO},
      {"CUR", IconFile(2, 1), ftCUR},
      {"Targa", Targa(), ftTGA},
      {"PXM", Cat(Bytes{'P', '6', '\n', '#', ' ', 'c', '\n', '3', ' ', '2', '\n'}, Junk(20)),
       ftPXM},
      {"PXM with zero width", Bytes{'P', '6', '\n', '0', ' ', '2', '\n', '2', '5', '5'}, ftUnknown},
      {"JPEG 2000", Words({{12, 4}, {0x6A502020, 4}, {0x0D0A870A, 4}}), ftJP2},
      {"JPEG 2000 code stream", Words({{0xFF4F, 2}, {0xFF51, 2}}), ftJ2K},
      {"AVI", Cat(Cat(Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0}, Bytes{'A', 'V', 'I', ' '}), Junk(4)),
       ftAVI},
      {"DCX", Dcx(12), ftDCX},
      {"DCX page beyond the end", Dcx(5000), ftUnknown},
      {"placeable WMF", Wmf(true), ftWMF},
      {"WMF", Wmf(false), ftWMF},
      {"EMF", Emf(), ftEMF},
      {"PSD", Psd(3), ftPSD},
      {"PSD with 25 channels", Psd(25), ftUnknown},
      {"layers file", Layers(2), ftLYR},
      {"layers file with no layers", Layers(0), ftUnknown},
      {"JPEG", JpegStart(), ftJPEG},
      {"JPEG after 100 bytes of junk", Cat(Junk(100), JpegStart()), ftJPEG},
      {"JPEG after 149 bytes of junk", Cat(Junk(149), JpegStart()), ftJPEG},
      {"JPEG after 150 bytes of junk", Cat(Junk(150), JpegStart()), ftUnknown},
      {"BM of 15 bytes", bm15, ftBMP},
      {"BM of 14 bytes", bm14, ftUnknown},
      {"BMP", BmpFile(), ftBMP},
      {"SVG", svg, ftSVG},
      {"empty", Bytes{}, ftUnknown},
      {"junk", Junk(1000), ftUnknown},
  };
  for (const DetectCase& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.name;
}

TEST(DetectStreamFormat, WorksFromThePositionAndRestoresIt) {
  TMemoryStream s;
  const Bytes junk = Junk(7), png = PngFile();
  s.WriteBuffer(junk.data(), 7);
  s.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
  s.SetPosition(7);
  EXPECT_EQ(DetectStreamFormat(s), ftPNG);
  EXPECT_EQ(s.Position(), 7);
  s.SetPosition(0);
  // From offset 0 the PNG signature is 7 bytes away and must not be found.
  EXPECT_EQ(DetectStreamFormat(s), ftUnknown);
  EXPECT_EQ(s.Position(), 0);
}

TEST(DetectStreamFormat, AsksPluginRowsAfterTheBuiltInTests) {
  TVkFileFormatInfo row;
  row.FileType = 5000;
  row.FullName = "Test Plug-in";
  row.Extensions = "TPX";
  row.TryFunction = [](TStream& s) {
    char c = 0;
    return s.Read(&c, 1) == 1 && c == '!';
  };
  RegisterFileFormat(row);
  EXPECT_EQ(Detect(Cat(Bytes{'!'}, Junk(10))), 5000);
  EXPECT_EQ(Detect(BmpFile()), ftBMP);  // built-in tests come first
  // The registry outlives this test, so a row left behind would go on claiming streams that begin
  // with '!'.
  UnregisterFileFormat(5000);
  EXPECT_EQ(Detect(Cat(Bytes{'!'}, Junk(10))), ftUnknown);
}

// The rows show the modes: 0 goes by content, except that TIFF content named .nef is raw; 1 needs
// content and extension to agree, though icon content passes as a cursor under .cur; 2 falls back
// to the extension when the content says nothing, but not for a missing file.
TEST(DetectFileFormat, ModesCombineContentAndExtension) {
  ScratchDir dir;
  const std::string bmpAsPng = dir.Write("picture.png", BmpFile());
  const std::string pngAsXyz = dir.Write("picture.xyz", PngFile());
  const std::string icoAsCur = dir.Write("pointer.cur", IconFile(1, 1));
  const std::string junkPng = dir.Write("junk.png", Junk(300));
  const std::string tiffAsNef = dir.Write("camera.nef", TiffFile(kTiffSize));
  struct Case {
    std::string file;
    int mode;
    TIOFileType expected;
  } cases[] = {
      {bmpAsPng, 0, ftBMP},     {bmpAsPng, 1, ftUnknown},
      {bmpAsPng, 2, ftBMP},     {pngAsXyz, 0, ftPNG},
      {pngAsXyz, 1, ftUnknown}, {pngAsXyz, 2, ftPNG},
      {icoAsCur, 0, ftICO},     {icoAsCur, 1, ftCUR},
      {junkPng, 0, ftUnknown},  {junkPng, 1, ftUnknown},
      {junkPng, 2, ftPNG},      {tiffAsNef, 0, ftRAW},
      {"", 2, ftUnknown},       {dir.File("missing.png"), 2, ftUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectFileFormat(c.file, c.mode), c.expected) << c.file << " mode " << c.mode;
}

// None of these files is created, so the answer comes from the name alone. clip.avi passes with
// true although the registry test expects no ftAVI row.
TEST(CanReadFile, FollowsTheRegistryRows) {
  EXPECT_TRUE(CanReadFile("a.PNG", false));
  EXPECT_TRUE(CanReadFile("a.cur", false));
  EXPECT_FALSE(CanReadFile("a.eps", false));  // PostScript is written only
  EXPECT_FALSE(CanReadFile("a.pdf", true));   // no PDF engine
  EXPECT_FALSE(CanReadFile("a.xyz", false));
  EXPECT_FALSE(CanReadFile("noextension", false));
  EXPECT_FALSE(CanReadFile("clip.mp4", false));
  EXPECT_TRUE(CanReadFile("clip.avi", true));
}

TEST(HeaderTests, IconDirectoryRejectsBadEntriesAndCountsGoodOnes) {
  int count = 0;
  Bytes ico = IconFile(1, 3);
  TBufferStream s(ico.data(), static_cast<int64_t>(ico.size()));
  EXPECT_TRUE(TryIconDirectory(s, 1, &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(TryIconDirectory(s, 2));
  EXPECT_EQ(s.Position(), 0);
  Bytes overlapping = ico;
  // Three entries make a directory of 6 + 3 * 16 = 54 bytes, and an entry keeps its image offset
  // at +12, so 10 points back into the directory.
  overlapping[6 + 12] = 10;  // first image offset inside the directory
  overlapping[6 + 13] = 0;
  TBufferStream o(overlapping.data(), static_cast<int64_t>(overlapping.size()));
  EXPECT_FALSE(TryIconDirectory(o, 1));
  Bytes truncated(ico.begin(), ico.begin() + 30);  // directory promises three entries
  TBufferStream t(truncated.data(), static_cast<int64_t>(truncated.size()));
  EXPECT_FALSE(TryIconDirectory(t, 1));
}

// The search starts at 10 and the marker is 30 bytes further on; the answer must be 40, not 30.
TEST(HeaderTests, JpegStartMarkerSearchAnswersAbsolutePosition) {
  Bytes b = Cat(Junk(40), JpegStart());
  TBufferStream s(b.data(), static_cast<int64_t>(b.size()));
  s.SetPosition(10);
  EXPECT_EQ(FindJPEGStartMarker(s), 40);
  EXPECT_EQ(s.Position(), 10);
}

// Truncated and mutated headers: detection answers something, never reads outside the stream,
// and always puts the position back.
TEST(DetectStreamFormat, SurvivesTruncatedAndMutatedHeaders) {
  Bytes bigTiff = TiffFile(kTiffSize);
  // Only the version changes, so a BigTIFF header is followed by classic fields that do not fit
  // it.
  bigTiff[2] = 43;
  const std::vector<Bytes> seeds = {BmpFile(),
                                    PngFile(),
                                    JpegStart(),
                                    IconFile(1, 3),
                                    IconFile(2, 1),
                                    TiffFile(kTiffSize),
                                    TiffFile(kTiffSize, true),
                                    bigTiff,
                                    Dcx(12),
                                    Psd(3),
                                    Wmf(true),
                                    Layers(1),
                                    Targa(),
                                    Pcx0A(5, 200)};
  // A fixed seed gives the same mutations on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (const Bytes& seed : seeds) {
    // Covers every prefix, from the empty stream to the whole seed.
    for (size_t n = 0; n <= seed.size(); ++n) {
      Bytes cut(seed.begin(), seed.begin() + static_cast<long>(n));
      TBufferStream s(cut.data(), static_cast<int64_t>(cut.size()));
      DetectStreamFormat(s);
      EXPECT_EQ(s.Position(), 0);
    }
    // Each round starts again from the intact seed and overwrites up to four bytes. The answer is
    // ignored since a mutation may still be valid.
    for (int round = 0; round < 300; ++round) {
      Bytes mutated = seed;
      for (int k = 0; k < 4; ++k)
        mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
      TBufferStream s(mutated.data(), static_cast<int64_t>(mutated.size()));
      DetectStreamFormat(s);
      EXPECT_EQ(s.Position(), 0);
    }
  }
}
