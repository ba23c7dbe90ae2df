// A file of a lossless format, converted to its own format with its own parameters (what
// `tessaly-cli convert in.x out.x` does), decodes to the same RGBA. Every registry row that says
// Lossless takes part with the files listed for it below; a codec joins by listing its files.
#include <gtest/gtest.h>

#include <algorithm>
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
struct TLosslessFiles {
  TIOFileType fileType;
  const char* corpusFolder;
  bool (*wanted)(const std::string& name);
};
const TLosslessFiles kFiles[] = {
    {ftPNG, "pngsuite/png", [](const std::string& n) { return n[0] != 'x'; }},
    // Open: a gray picture written at 4 bits by the BMP and PCX writers takes the quantizer's
    // 16-level gray ramp, so levels off the ramp move (pal4gs.bmp has 12, np_2planes.pcx 4).
    {ftBMP, "bmpsuite/g", [](const std::string& n) { return n != "pal4gs.bmp"; }},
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
    {ftPCX, "generated/pcx", [](const std::string& n) { return n != "np_2planes.pcx"; }},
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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST(LosslessRoundTrip, EveryLosslessRowKeepsEveryPixelOfItsFiles) {
  tessaly::testing::ScratchDir dir;
  int checked = 0;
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
    }
  }
  if (checked == 0)
    GTEST_SKIP() << "no lossless files found (corpus in " << tessaly::testing::CorpusDir() << ")";
}
