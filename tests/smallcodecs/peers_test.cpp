// The peers as oracles: every form our writers make reads back identically with netpbm
// (pcxtoppm, pamtopng, wbmptopbm), Pillow for Targa and ImageMagick for DCX pages; netpbm also
// decodes the corpus files that have no reference of their own.
#include <gtest/gtest.h>

#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

// One row describes both the source image and the save request, and is filled by position, so the
// order of the members matters. Pillow rows leave the tool empty, because they are recognised by
// their command.
struct TPeerCase {
  const char* name;
  TIOFileType type;
  const char* ext;
  int bits, samples;
  bool compressed;
  int colours;          // distinct colours of the test image (0: many)
  bool gray;            // the image is gray (for gray files)
  bool oneBit;          // the image is 1-bit
  bool alpha;           // the image has an alpha channel
  const char* tool;     // the peer that must be installed
  const char* command;  // %in and %out (an RGBA PNG) are replaced
};

// Converting to RGBA gives palette, gray and one-bit files the same four channels, so one
// comparison serves them all. The script is in double quotes for the shell and therefore uses
// single quotes inside.
const char* kPillowToPng =
    "/usr/bin/python3 -c \"import sys; from PIL import Image; "
    "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])\" %in %out";

// Works on its own copy of the command and puts in the paths: "pamtopng %in > %out" with a.ppm and
// b.png becomes "pamtopng a.ppm > b.png". The search starts from the beginning after a
// replacement, so a path must not contain the key it stands for, or the loop would not end.
std::string Fill(std::string command, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair{"%in", in}, {"%out", out}})
    for (size_t at; (at = command.find(key)) != std::string::npos;)
      command.replace(at, std::string(key).size(), value);
  return command;
}

TEST(SmallCodecsPeers, OurFilesReadBackIdenticallyInThePeers) {
  // Palette rows ask for 60 or 16 colours, which fit 8 and 4 bits without loss. The DCX commands
  // take the first page with [0], quoted because the shell would otherwise read the brackets as a
  // file name pattern.
  const TPeerCase cases[] = {
      {"pcx 24 rle", ftPCX, "pcx", 8, 3, true, 0, false, false, false, "pcxtoppm",
       "pcxtoppm %in | pamtopng > %out"},
      // pcxtoppm reads run-length files only.
      {"pcx 24 raw", ftPCX, "pcx", 8, 3, false, 0, false, false, false, "/usr/bin/convert",
       "/usr/bin/convert %in PNG32:%out"},
      {"pcx 8", ftPCX, "pcx", 8, 1, true, 60, false, false, false, "pcxtoppm",
       "pcxtoppm %in | pamtopng > %out"},
      {"pcx 4", ftPCX, "pcx", 4, 1, true, 16, false, false, false, "pcxtoppm",
       "pcxtoppm %in | pamtopng > %out"},
      {"pcx 1", ftPCX, "pcx", 1, 1, true, 0, false, true, false, "pcxtoppm",
       "pcxtoppm %in | pamtopng > %out"},
      {"pnm P6", ftPXM, "ppm", 8, 3, false, 0, false, false, false, "pamtopng",
       "pamtopng %in > %out"},
      {"pnm P6 16", ftPXM, "ppm", 16, 3, false, 0, false, false, false, "pamtopng",
       "pamdepth 255 %in | pamtopng > %out"},
      {"pnm P5", ftPXM, "pgm", 8, 1, false, 0, true, false, false, "pamtopng",
       "pamtopng %in > %out"},
      {"pnm P4", ftPXM, "pbm", 1, 1, false, 0, false, true, false, "pamtopng",
       "pamtopng %in > %out"},
      {"wbmp", ftWBMP, "wbmp", 1, 1, false, 0, false, true, false, "wbmptopbm",
       "wbmptopbm %in | pamtopng > %out"},
      {"tga 24 rle", ftTGA, "tga", 8, 3, true, 0, false, false, false, "", kPillowToPng},
      {"tga 24 raw", ftTGA, "tga", 8, 3, false, 0, false, false, false, "", kPillowToPng},
      {"tga 32 alpha", ftTGA, "tga", 8, 4, false, 0, false, false, true, "", kPillowToPng},
      {"tga 256 colours", ftTGA, "tga", 8, 1, true, 60, false, false, false, "", kPillowToPng},
      {"tga 16 colours", ftTGA, "tga", 4, 1, false, 16, false, false, false, "", kPillowToPng},
      {"tga gray rle", ftTGA, "tga", 8, 1, true, 0, true, false, false, "", kPillowToPng},
      {"tga 1", ftTGA, "tga", 1, 1, false, 0, false, true, false, "", kPillowToPng},
      {"dcx 24", ftDCX, "dcx", 8, 3, true, 0, false, false, false, "/usr/bin/convert",
       "/usr/bin/convert '%in[0]' PNG32:%out"},
      {"dcx 8", ftDCX, "dcx", 8, 1, true, 60, false, false, false, "/usr/bin/convert",
       "/usr/bin/convert '%in[0]' PNG32:%out"},
  };
  bool ranAny = false;
  for (const TPeerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool pillow = std::string(c.command) == kPillowToPng;
    // Pillow is a Python module and not a program, so it is probed by importing it. A missing peer
    // skips its own row; the test as a whole is skipped only if no row ran.
    if ((pillow && !HavePillow()) || (!pillow && !HaveTool(c.tool))) {
      std::cout << "skipping " << c.name << ": " << (pillow ? "python3-pil" : c.tool)
                << " is not installed\n";
      continue;
    }
    // 1 x 1 is the smallest image. A width of 37 ends inside a byte in packed rows: at 1 bit it
    // takes 5 bytes with 3 bits left over, at 4 bits 19 bytes with half a byte left over.
    for (auto [w, h] : {std::pair{1, 1}, {37, 11}}) {
      TVkBitmap src = Pattern(w, h, c.colours);
      // Going through 8-bit gray and back removes the colour but leaves a 24-bit source, so a gray
      // file can hold it exactly.
      if (c.gray) src.SetPixelFormat(vk8g), src.SetPixelFormat(vk24RGB);
      if (c.oneBit) src.SetPixelFormat(vk1g);
      // Alpha starts at 1 and changes from pixel to pixel. At the far corner of 37 x 11 the sum is
      // 252 + 10 + 1 = 263, which wraps to 7 in a byte.
      if (c.alpha)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) src.SetAlpha(x, y, uint8_t(x * 7 + y + 1));
      std::string error;
      const Bytes file = Save(
          src, c.type,
          [&](TIOParams& p) {
            // The options of all codecs are set together, so one lambda serves each row whatever
            // its type.
            p.BitsPerSample = c.bits, p.SamplesPerPixel = c.samples;
            p.TGA_Compressed = c.compressed;
            p.PCX_Compression = c.compressed ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
            p.TGA_GrayLevel = c.gray;
          },
          &error);
      ASSERT_FALSE(file.empty()) << error;
      const std::string in = TempPath(std::string("ours.") + c.ext), out = TempPath("peer.png");
      WriteFile(in, file);
      // The output of an earlier row must go first: otherwise a peer that writes nothing would
      // leave an old image to be compared.
      std::remove(out.c_str());
      // For a pipeline the shell normally reports the status of the last command, so a zero here
      // does not show that the first one succeeded. Loading the PNG and comparing its pixels
      // covers that.
      ASSERT_EQ(RunCommand(Fill(c.command, in, out)), 0) << Fill(c.command, in, out);
      TLoaded peer = LoadFile(out, ftPNG);
      ASSERT_TRUE(peer.ok) << peer.error;
      EXPECT_EQ(SamePixels(peer.bitmap, src), "") << w << "x" << h;
      ranAny = true;
    }
  }
  if (!ranAny) GTEST_SKIP() << "no peer tool installed";
}

TEST(SmallCodecsPeers, NetpbmHeadersOfOurFiles) {
  if (!HaveTool("pamfile")) GTEST_SKIP() << "pamfile (netpbm) is not installed";
  TVkBitmap src = Pattern(5, 3);
  for (auto [bits, samples, want] : {std::tuple{8, 3, "PPM raw, 5 by 3  maxval 255"},
                                     {16, 3, "PPM raw, 5 by 3  maxval 65535"},
                                     {8, 1, "PGM raw, 5 by 3  maxval 255"},
                                     {1, 1, "PBM raw, 5 by 3"}}) {
    // Save works on a copy, so src is still the 24-bit picture when the next form is written. The
    // comment is there to make pamfile read past it in the header.
    const Bytes f = Save(src, ftPXM, [&](TIOParams& p) {
      p.BitsPerSample = bits, p.SamplesPerPixel = samples;
      p.PXM_Comments = {"a comment"};
    });
    const std::string in = TempPath("header.pnm"), out = TempPath("pamfile.txt");
    WriteFile(in, f);
    ASSERT_EQ(RunCommand("pamfile " + in + " > " + out), 0);
    const Bytes text = ReadFile(out);
    // The wanted text is searched for and not compared as a whole, because pamfile puts the file
    // name in front of it.
    EXPECT_NE(std::string(text.begin(), text.end()).find(want), std::string::npos)
        << std::string(text.begin(), text.end());
  }
}

// Our 16-bit "P5" is a 16-bit PGM to netpbm and ImageMagick: both give back every word (through
// a 16-bit PNG, read natively).
TEST(SmallCodecsPeers, SixteenBitGrayReadsTheSameInThePeers) {
  const int w = 37, h = 11;
  TVkBitmap gray;
  gray.Allocate(w, h, vk16g);
  // The formula changes both bytes of the word from pixel to pixel (1, then 1778 = 0x06F2), so
  // swapped or dropped bytes would show. Larger sums wrap at 65536: the last pixel's 114003
  // becomes 48467.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.SetPixels_vk16g(x, y, uint16_t(x * 1777 + y * 5003 + 1));
  const std::string in = TempPath("deep.pgm");
  std::string error;
  // This has to go through a file: a stream save would reduce 16-bit gray to 24 bits first.
  ASSERT_TRUE(SaveFile(
      gray, in, [](TIOParams& p) { p.BitsPerSample = 16, p.SamplesPerPixel = 1; }, &error))
      << error;
  bool ranAny = false;
  if (HaveTool("pamfile")) {
    const std::string out = TempPath("pamfile.txt");
    ASSERT_EQ(RunCommand("pamfile " + in + " > " + out), 0);
    const Bytes text = ReadFile(out);
    EXPECT_NE(std::string(text.begin(), text.end()).find("PGM raw, 37 by 11  maxval 65535"),
              std::string::npos)
        << std::string(text.begin(), text.end());
    // The header check alone counts as a run, so the test is not reported as skipped when the two
    // converters are missing.
    ranAny = true;
  } else {
    std::cout << "skipping the pamfile header check: pamfile is not installed\n";
  }
  for (auto [tool, command] : {std::pair{"pamtopng", "pamtopng %in > %out"},
                               {"/usr/bin/convert", "/usr/bin/convert %in -depth 16 PNG:%out"}}) {
    SCOPED_TRACE(tool);
    if (!HaveTool(tool)) {
      std::cout << "skipping " << tool << ": it is not installed\n";
      continue;
    }
    const std::string out = TempPath("peer16.png");
    std::remove(out.c_str());
    ASSERT_EQ(RunCommand(Fill(command, in, out)), 0) << Fill(command, in, out);
    TLoaded peer = LoadFile(out, ftPNG, [](TIOParams& p) { p.NativePixelFormat = true; });
    ASSERT_TRUE(peer.ok) << peer.error;
    // Format and size are asserted before the loop, which reads 16-bit words by the coordinates of
    // the source.
    ASSERT_EQ(peer.bitmap.PixelFormat(), vk16g);
    ASSERT_EQ(peer.bitmap.Width(), w);
    ASSERT_EQ(peer.bitmap.Height(), h);
    // Differences are counted, so a bad file gives one failure and not up to 407.
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differ += peer.bitmap.Pixels_vk16g(x, y) != gray.Pixels_vk16g(x, y);
    EXPECT_EQ(differ, 0);
    ranAny = true;
  }
  if (!ranAny) GTEST_SKIP() << "neither netpbm nor ImageMagick is installed";
}

TEST(SmallCodecsPeers, OddMaximumValuesAgreeWithNetpbmWithinOne) {
  // The corpus files without a reference: netpbm rounds v x 255 / M, this system truncates.
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "no corpus (../shared/corpus or $TESSALY_CORPUS)";
  if (!HaveTool("pamdepth")) GTEST_SKIP() << "pamdepth (netpbm) is not installed";
  for (const char* f : {"generated/pnm/p5_maxval100.pgm", "generated/pnm/p6_maxval1023.ppm"}) {
    SCOPED_TRACE(f);
    const std::string out = TempPath("netpbm.png");
    ASSERT_EQ(RunCommand("pamdepth 255 " + root + "/" + f + " | pamtopng > " + out), 0);
    TLoaded ours = LoadFile(root + "/" + f), peer = LoadFile(out, ftPNG);
    ASSERT_TRUE(ours.ok) << ours.error;
    // At maximum 100 a sample of 50 is 127.5: truncated it is 127, rounded 128. That is the one
    // step the tolerance allows; the null argument means that the expected pixels are not mapped.
    EXPECT_EQ(SamePixels(ours.bitmap, peer.bitmap, nullptr, 1), "");
  }
}

}  // namespace
}  // namespace tessaly::smalltest
