// BMP files of other suites: the generated/ files decode to their sources (MANIFEST.tsv), and
// the image-rs, Pillow and golang.org/x/image files decode as the peer consensus of oracle-refs/
// (golang's files also as their same-name PNG). 16-bit files: this system shifts 5- and 6-bit
// channels (low bits 0) where the peers replicate bits, so each channel may sit up to 7 below.
// 32-bit files: this system takes the fourth byte as alpha unless every fourth byte is 0 or
// 255; where the peers ignore it (BI_RGB files) or show an all-0 alpha as transparent, the
// colours are compared without the alpha.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bmp/bmp_fixture.h"
#include "io/varnokeio.h"
#include "support/corpus.h"

namespace tessaly::bmptest {
namespace {

namespace fs = std::filesystem;

struct Image {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, bits = 0;
  std::vector<uint8_t> rgba;
  bool AllAlpha(uint8_t v) const {
    for (size_t i = 3; i < rgba.size(); i += 4)
      if (rgba[i] != v) return false;
    return true;
  }
};

Image Load(const fs::path& file) {
  Image d;
  TVarnokeIO io;
  d.ok = io.LoadFromFile(file.string(), true);
  d.error = io.LastError();
  if (!d.ok) return d;
  d.width = io.VkBitmap()->Width();
  d.height = io.VkBitmap()->Height();
  d.bits = io.Params().BitsPerSample;
  d.rgba = Rgba(*io.VkBitmap());
  return d;
}

// Equal (the colour of fully transparent pixels aside), or for shifted 16-bit channels at most
// 7 below the replicated reference; colours only where the alpha rules differ (see above).
bool Same(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height) return false;
  const bool colourOnly = (want.AllAlpha(0) && got.AllAlpha(255)) || want.AllAlpha(255);
  for (size_t i = 0; i < got.rgba.size(); i += 4) {
    const bool hidden = !colourOnly && want.rgba[i + 3] == 0 && got.rgba[i + 3] == 0;
    for (size_t c = 0; c < 4 && !hidden; ++c) {
      if (c == 3 && colourOnly) continue;
      const int d = int(want.rgba[i + c]) - int(got.rgba[i + c]);
      if (d != 0 && (got.bits != 5 || c == 3 || d < 0 || d > 7)) return false;
    }
  }
  return true;
}

TEST(BmpCorpus, GeneratedFilesDecodeToTheirSources) {
  const fs::path dir = testing::CorpusDir() / "generated";
  if (!fs::exists(dir / "MANIFEST.tsv")) GTEST_SKIP() << "no generated/ corpus in " << dir;
  int n = 0;
  for (const auto& row : testing::ReadTsv(dir / "MANIFEST.tsv")) {
    if (row.size() < 4 || row[0] != "bmp") continue;
    SCOPED_TRACE(row[2]);
    const Image got = Load(dir / row[2]);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(Same(got, Load(dir / row[3])));
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST(BmpCorpus, PeerSuitesDecodeAsTheConsensus) {
  const fs::path refs = testing::CorpusDir() / "oracle-refs";
  if (!fs::exists(refs / "consensus.tsv")) GTEST_SKIP() << "no oracle-refs/ in " << refs;
  int n = 0;
  for (const auto& row : testing::ReadTsv(refs / "consensus.tsv")) {
    if (row.size() < 3 || row[1] != "bmp" || row[2] != "CONSENSUS") continue;
    const std::string& file = row[0];
    if (file.rfind("image-rs/", 0) != 0 && file.rfind("pillow/", 0) != 0 &&
        file.rfind("golang-x-image/", 0) != 0)
      continue;
    SCOPED_TRACE(file);
    const Image got = Load(testing::CorpusDir() / file);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(Same(got, Load(refs / (file + ".png"))));
    ++n;
  }
  const fs::path golang = testing::CorpusDir() / "golang-x-image" / "testdata";
  for (const char* name :
       {"bmp_1bpp", "bmp_4bpp", "bmp_8bpp", "colormap", "colormap-0", "colormap-251", "video-001",
        "yellow_rose-small", "yellow_rose-small-v5"}) {
    if (!fs::exists(golang / (std::string(name) + ".png"))) continue;
    SCOPED_TRACE(name);
    const Image got = Load(golang / (std::string(name) + ".bmp"));
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(Same(got, Load(golang / (std::string(name) + ".png"))));
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tessaly::bmptest
