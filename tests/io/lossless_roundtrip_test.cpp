// A file of a lossless format, converted to its own format with its own parameters (what
// `tessaly-cli convert in.x out.x` does), decodes to the same RGBA. Every registry row that says
// Lossless takes part with the files listed for it below; a codec joins by listing its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/vkcodecrow.h"
#include "io/varnokeio.h"
#include "support/corpus.h"
#include "support/iofixtures.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Where each lossless row finds its files: a corpus folder, and a test of the file name (the
// suite's own marking of corrupt files is left out).
bool Any(const std::string&) {
  return true;
}
// A file whose own parameters say 16 bits per sample is also read with its native pixel
// format and round-tripped at 16 bits.
struct TLosslessFiles {
  TIOFileType fileType;
  const char* corpusFolder;
  bool (*wanted)(const std::string& name);
};
const TLosslessFiles kFiles[] = {
    {ftPNG, "pngsuite/png", [](const std::string& n) { return n[0] != 'x'; }},
    {ftBMP, "bmpsuite/g", Any},
    {ftBMP, "generated/bmp", Any},
    {ftGIF, "generated/gif", Any},
    {ftGIF, "gif-test-suite/gifs", Any},
    // JPEG-compressed pages are lossy, and CMYK and CIE L*a*b* pages pass through the colour
    // engine into RGB: neither keeps its samples when written again.
    {ftTIFF, "generated/tif",
     [](const std::string& n) {
       return n.find("jpeg") == std::string::npos && n.find("cmyk") == std::string::npos &&
              n.find("cielab") == std::string::npos;
     }},
    {ftTGA, "generated/tga", Any},
    {ftPCX, "generated/pcx", Any},
    {ftDCX, "generated/dcx", Any},
    {ftPXM, "generated/pnm", Any},
    {ftWBMP, "generated/wbmp", Any},
};

std::vector<fs::path> FilesOf(TIOFileType ft) {
  std::vector<fs::path> out;
  for (const TLosslessFiles& f : kFiles) {
    if (f.fileType != ft) continue;
    const fs::path dir = tessaly::testing::CorpusDir() / f.corpusFolder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && f.wanted(e.path().filename().string())) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The picture as 8-bit RGBA rows; alpha 255 without an alpha channel.
struct TRgba {
  int width = 0, height = 0;
  std::vector<TRGBA> pixels;
};

bool Decode(const std::string& file, TRgba& out) {
  TVarnokeIO io;
  if (!io.LoadFromFile(file, true)) return false;
  TVkBitmap bmp;
  bmp.AssignEx(*io.VkBitmap(), false);
  if (bmp.PixelFormat() != vk24RGB) bmp.SetPixelFormat(vk24RGB);
  out.width = bmp.Width(), out.height = bmp.Height();
  out.pixels.clear();
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  for (int y = 0; y < out.height; ++y) {
    const TRGB* row = reinterpret_cast<const TRGB*>(bmp.GetScanline(y));
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back(
          {row[x].b, row[x].g, row[x].r, alpha ? alpha->GetScanline(y)[x] : uint8_t(255)});
  }
  return true;
}

// The picture read with its native pixel format, its colour at 16 bits (a 16-bit format's own
// words, else each byte times 257) and its alpha (8 bits: the alpha channel's).
struct TRgba16 {
  int width = 0, height = 0;
  std::vector<std::array<uint16_t, 4>> pixels;  // red, green, blue, alpha
  bool wide = false;                            // read into a 16-bit pixel format
};

bool Decode16(const std::string& file, TRgba16& out) {
  TVarnokeIO io;
  io.Params().NativePixelFormat = true;
  if (!io.LoadFromFile(file, true)) return false;
  TVkBitmap& bmp = *io.VkBitmap();
  out.width = bmp.Width(), out.height = bmp.Height();
  out.pixels.clear();
  out.wide = bmp.PixelFormat() == vk48RGB || bmp.PixelFormat() == vk16g;
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint16_t a = alpha ? alpha->GetScanline(y)[x] : 255;
      if (bmp.PixelFormat() == vk48RGB) {
        const TRGB48 c = bmp.Pixels_vk48RGB(x, y);
        out.pixels.push_back({c.r, c.g, c.b, a});
      } else if (bmp.PixelFormat() == vk16g) {
        const uint16_t v = bmp.Pixels_vk16g(x, y);
        out.pixels.push_back({v, v, v, a});
      } else {
        const TRGB c = bmp.Pixels(x, y);
        out.pixels.push_back({uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257), a});
      }
    }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST(LosslessRoundTrip, EveryLosslessRowKeepsEveryPixelOfItsFiles) {
  tessaly::testing::ScratchDir dir;
  int checked = 0, wide = 0;
  for (const TVkCodecRow* row : BuiltInCodecRows()) {
    if (!row->Lossless || row->Read == nullptr || row->Write == nullptr) continue;
    const std::vector<fs::path> files = FilesOf(row->FileType);
    if (files.empty()) {
      std::printf("lossless round trip: no files listed for %s\n", row->FullName);
      continue;
    }
    const std::string ext =
        Lower(std::string(row->Extensions).substr(0, std::string(row->Extensions).find(';')));
    for (const fs::path& file : files) {
      TVarnokeIO io;
      if (!io.LoadFromFile(file.string(), true)) continue;  // the reader's own tests judge these
      const std::string out = dir.File(file.stem().string() + "." + ext);
      io.SaveToFile(out);
      ASSERT_FALSE(io.Aborting()) << file << ": " << io.LastError();
      TRgba before, after;
      ASSERT_TRUE(Decode(file.string(), before)) << file;
      ASSERT_TRUE(Decode(out, after)) << out;
      ASSERT_EQ(after.width, before.width) << file;
      ASSERT_EQ(after.height, before.height) << file;
      int differ = 0;
      for (size_t i = 0; i < before.pixels.size(); ++i) {
        const TRGBA &a = before.pixels[i], &b = after.pixels[i];
        // The colour of a fully transparent pixel is not part of the picture.
        if (a.a == 0 && b.a == 0) continue;
        differ += !(a == b);
      }
      EXPECT_EQ(differ, 0) << file.filename() << " to " << row->FullName;
      ++checked;
      if (io.Params().BitsPerSample != 16) continue;

      // A 16-bit file read with its native pixel format keeps its 16-bit colour as well; that
      // reading agrees with the 8-bit one within a step (which may round the samples).
      TVarnokeIO native;
      native.Params().NativePixelFormat = true;
      ASSERT_TRUE(native.LoadFromFile(file.string(), true)) << file;
      const std::string out16 = dir.File(file.stem().string() + "-16." + ext);
      native.SaveToFile(out16);
      ASSERT_FALSE(native.Aborting()) << file << ": " << native.LastError();
      TRgba16 before16, after16;
      ASSERT_TRUE(Decode16(file.string(), before16)) << file;
      ASSERT_TRUE(Decode16(out16, after16)) << out16;
      ASSERT_EQ(after16.pixels.size(), before16.pixels.size()) << file;
      EXPECT_TRUE(before16.wide && after16.wide) << file.filename() << " not read at 16 bits";
      int differ16 = 0, offEight = 0;
      for (size_t i = 0; i < before16.pixels.size(); ++i) {
        const auto &a = before16.pixels[i], &b = after16.pixels[i];
        const TRGBA& eight = before.pixels[i];
        offEight += std::abs((a[0] >> 8) - eight.r) > 1 || std::abs((a[1] >> 8) - eight.g) > 1 ||
                    std::abs((a[2] >> 8) - eight.b) > 1 || a[3] != eight.a;
        if (a[3] != 0 || b[3] != 0) differ16 += !(a == b);
      }
      EXPECT_EQ(offEight, 0) << file.filename() << " read natively";
      EXPECT_EQ(differ16, 0) << file.filename() << " to " << row->FullName << " at 16 bits";
      ++wide;
    }
  }
  std::printf("lossless round trip: %d files, %d of them also at 16 bits\n", checked, wide);
  if (checked == 0)
    GTEST_SKIP() << "no lossless files found (corpus in " << tessaly::testing::CorpusDir() << ")";
}

// Every palette writer keeps a gray picture's own levels when they fit its palette (the
// quantizer's even ramp would move each level off it), and otherwise gives each pixel the
// nearest ramp level.
TEST(LosslessRoundTrip, PaletteWritersKeepGrayLevelsThatFit) {
  struct TCase {
    const char* ext;
    void (*set)(TIOParams&);
  };
  const TCase cases[] = {
      {"bmp", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
      {"pcx", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
      {"tga", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
      {"gif", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
      {"ico", [](TIOParams& p) { p.ICO_BitCount[0] = 4; }},
      {"png", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
      {"tif", [](TIOParams& p) { p.BitsPerSample = 4, p.SamplesPerPixel = 1; }},
  };
  // 12 levels off the 16-entry ramp (fits a 4-bit palette, and an icon's 15 colours beside
  // its transparent entry), then 40 levels (which do not).
  for (const int levels : {12, 40}) {
    TVkBitmap gray(levels, 2, vk24RGB);
    for (int x = 0; x < levels; ++x) {
      const uint8_t v = uint8_t(3 + x * 250 / levels);
      gray.SetPixels(x, 0, TRGB{v, v, v});
      gray.SetPixels(x, 1, TRGB{v, v, v});
    }
    tessaly::testing::ScratchDir dir;
    for (const TCase& c : cases) {
      const std::string file = dir.File(std::to_string(levels) + "." + c.ext);
      TVkBitmap copy(gray);
      TVarnokeIO out(&copy);
      c.set(out.Params());
      out.SaveToFile(file);
      ASSERT_FALSE(out.Aborting()) << file << ": " << out.LastError();
      TRgba back;
      ASSERT_TRUE(Decode(file, back)) << file;
      ASSERT_EQ(back.width, levels) << file;
      int worst = 0;
      for (int x = 0; x < levels; ++x) {
        const TRGBA& p = back.pixels[size_t(x)];
        ASSERT_TRUE(p.r == p.g && p.g == p.b) << file << " x " << x;
        worst = std::max(worst, std::abs(p.r - gray.Pixels(x, 0).r));
      }
      // Exact when the levels fit; else within half a step of a 15- or 16-level ramp.
      EXPECT_LE(worst, levels == 12 ? 0 : 9) << file;
    }
  }
}
