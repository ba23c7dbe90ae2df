// Icons and cursors of other suites: the generated/ files (MANIFEST.tsv ico and cur rows)
// decode to their sources, the image-rs and Pillow files as the peer consensus of oracle-refs/.
// Peers disagree on which entry is the "first", so any entry may match. References are read
// with ImageMagick when present: this system's PNG reader keeps no tRNS alpha of 1-bit palette
// PNGs (its rule for bit depths above 1), and some references are such files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ico/ico_fixture.h"
#include "io/varnokeio.h"
#include "support/corpus.h"

namespace tessaly::icotest {
namespace {

namespace fs = std::filesystem;

struct Image {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, count = 0;
  std::vector<uint8_t> rgba;  // the colour of fully transparent pixels zeroed
};

Image Load(const fs::path& file, int index = 0) {
  Image d;
  TVarnokeIO io;
  io.Params().SetImageIndex(index);
  d.ok = io.LoadFromFile(file.string(), true);
  d.error = io.LastError();
  if (!d.ok) return d;
  d.width = io.VkBitmap()->Width();
  d.height = io.VkBitmap()->Height();
  d.count = io.Params().ImageCount();
  d.rgba = Rgba(*io.VkBitmap());
  for (size_t i = 0; i < d.rgba.size(); i += 4)
    if (d.rgba[i + 3] == 0) d.rgba[i] = d.rgba[i + 1] = d.rgba[i + 2] = 0;
  return d;
}

// A reference PNG as RGBA, through ImageMagick when it is installed.
Image Reference(const fs::path& png) {
  Image d = Load(png);
  if (!d.ok || !testing::HaveTool("/usr/bin/convert")) return d;
  const std::string raw = testing::TempPath("ref.rgba");
  if (testing::RunCommand("/usr/bin/convert " + png.string() + " -depth 8 rgba:" + raw) != 0)
    return d;
  d.rgba = testing::ReadFile(raw);
  for (size_t i = 0; i < d.rgba.size(); i += 4)
    if (d.rgba[i + 3] == 0) d.rgba[i] = d.rgba[i + 1] = d.rgba[i + 2] = 0;
  return d;
}

// Whether some entry of the file decodes to the reference.
bool SomeEntryIs(const fs::path& file, const Image& want, std::string* error) {
  const Image first = Load(file);
  *error = first.error;
  if (!first.ok) return false;
  for (int i = 0; i < std::max(1, first.count); ++i) {
    const Image got = i == 0 ? first : Load(file, i);
    if (got.ok && got.width == want.width && got.height == want.height && got.rgba == want.rgba)
      return true;
  }
  return false;
}

TEST(IcoCorpus, GeneratedFilesDecodeToTheirSources) {
  const fs::path dir = testing::CorpusDir() / "generated";
  if (!fs::exists(dir / "MANIFEST.tsv")) GTEST_SKIP() << "no generated/ corpus in " << dir;
  int n = 0;
  for (const auto& row : testing::ReadTsv(dir / "MANIFEST.tsv")) {
    if (row.size() < 4 || (row[0] != "ico" && row[0] != "cur")) continue;
    SCOPED_TRACE(row[2]);
    // A multi-size file lists several sources, one per entry ("a|b|c"): each must be found.
    std::stringstream sources(row[3]);
    for (std::string src; std::getline(sources, src, '|');) {
      std::string error;
      EXPECT_TRUE(SomeEntryIs(dir / row[2], Reference(dir / src), &error)) << src << " " << error;
    }
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST(IcoCorpus, PeerSuitesDecodeAsTheConsensus) {
  const fs::path refs = testing::CorpusDir() / "oracle-refs";
  if (!fs::exists(refs / "consensus.tsv")) GTEST_SKIP() << "no oracle-refs/ in " << refs;
  int n = 0;
  for (const auto& row : testing::ReadTsv(refs / "consensus.tsv")) {
    if (row.size() < 3 || (row[1] != "ico" && row[1] != "cur") || row[2] != "CONSENSUS") continue;
    if (row[0].rfind("image-rs/", 0) != 0 && row[0].rfind("pillow/", 0) != 0) continue;
    SCOPED_TRACE(row[0]);
    std::string error;
    EXPECT_TRUE(
        SomeEntryIs(testing::CorpusDir() / row[0], Reference(refs / (row[0] + ".png")), &error))
        << error;
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tessaly::icotest
