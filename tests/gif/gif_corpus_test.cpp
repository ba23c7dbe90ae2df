// The public GIF files: the GIF test suite's composed frames (every frame of every file, and
// every file's frame count), the GIF rows of generated/MANIFEST.tsv against their PNG sources,
// and the first frames that at least three peer decoders agree on (oracle-refs/consensus.tsv).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gif/gif_fixture.h"
#include "io/varnokeio.h"

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

// The references are decoded by ImageMagick, the oracle for PNG palettes with tRNS.
#define SKIP_WITHOUT(dir)                   \
  if (!fs::is_directory(dir))               \
  GTEST_SKIP() << "corpus folder " << (dir) \
               << " is absent "             \
                  "(set TESSALY_CORPUS)"

// An empty error marks success; the pixels and the count are filled in only then, so callers check
// error first.
struct TDecoded {
  TRgba rgba;
  int count = 0;
  std::string error;
};

TDecoded Decode(const fs::path& file, int frame) {
  TVarnokeIO io;
  // The index has to be set before loading, because it selects the frame that LoadFromFile
  // decodes.
  io.Params().SetImageIndex(frame);
  TDecoded d;
  if (!io.LoadFromFile(file.string(), true)) {
    d.error = io.LastError();
    return d;
  }
  d.rgba = ToRgba(*io.VkBitmap());
  d.count = io.Params().ImageCount();
  return d;
}

TEST(GifCorpus, GifTestSuiteFramesAndCountsMatchTheSuitesComposedFrames) {
  const fs::path dir = CorpusDir() / "gif-test-suite" / "gifs";
  SKIP_WITHOUT(dir);
  int files = 0, frames = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".gif") continue;
    const std::string name = e.path().stem().string();
    std::vector<fs::path> refs;
    if (fs::exists(dir / "frames" / (name + ".png")))
      refs.push_back(dir / "frames" / (name + ".png"));
    // Numbered references are taken from 0 up to the first gap, and their position in refs is the
    // frame index used below.
    for (int n = 0; fs::exists(dir / "frames" / (name + "-" + std::to_string(n) + ".png")); ++n)
      refs.push_back(dir / "frames" / (name + "-" + std::to_string(n) + ".png"));
    ASSERT_FALSE(refs.empty()) << name;
    ++files;
    for (size_t n = 0; n < refs.size(); ++n) {
      SCOPED_TRACE(name + " frame " + std::to_string(n));
      const TDecoded d = Decode(e.path(), int(n));
      ASSERT_TRUE(d.error.empty()) << d.error;
      // The number of references doubles as the expected frame count, so a missed frame and an
      // invented one both fail.
      EXPECT_EQ(d.count, int(refs.size()));
      std::string why;
      EXPECT_TRUE(SameVisible(d.rgba, MagickPng(refs[n].string()), &why)) << why;
      ++frames;
    }
  }
  // Exact totals keep the test from passing on a folder that holds only part of the suite.
  EXPECT_EQ(files, 13);
  EXPECT_EQ(frames, 46);
}

TEST(GifCorpus, GeneratedGifRowsDecodeToTheirSources) {
  const fs::path dir = CorpusDir() / "generated";
  SKIP_WITHOUT(dir);
  std::ifstream manifest(dir / "MANIFEST.tsv");
  int rows = 0;
  for (std::string line; std::getline(manifest, line);) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string col; std::getline(s, col, '\t');) f.push_back(col);
    // Rows count only when column 0 says gif and column 3 names a source; a dash there means there
    // is no picture to compare with.
    if (f.size() < 5 || f[0] != "gif" || f[3] == "-") continue;
    SCOPED_TRACE(f[2]);
    // Column 4 is the frame index, with a dash standing for the first frame.
    const int frame = f[4] == "-" ? 0 : std::stoi(f[4]);
    const TDecoded d = Decode(dir / f[2], frame);
    ASSERT_TRUE(d.error.empty()) << d.error;
    std::string why;
    EXPECT_TRUE(SameVisible(d.rgba, MagickPng((dir / f[3]).string()), &why)) << why;
    ++rows;
  }
  // A manifest that cannot be opened gives no rows at all, which this minimum turns into a
  // failure.
  EXPECT_GE(rows, 5);
}

TEST(GifCorpus, FirstFramesMatchThePeerConsensus) {
  const fs::path refs = CorpusDir() / "oracle-refs";
  SKIP_WITHOUT(refs);
  std::ifstream table(refs / "consensus.tsv");
  int files = 0;
  for (std::string line; std::getline(table, line);) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string col; std::getline(s, col, '\t');) f.push_back(col);
    if (f.size() < 3 || f[1] != "gif" || f[2] != "CONSENSUS") continue;
    SCOPED_TRACE(f[0]);
    // Column 0 is a path below the corpus root. The reference repeats it below oracle-refs with
    // .png added, so a/b.gif is compared with a/b.gif.png.
    const TDecoded d = Decode(CorpusDir() / f[0], 0);
    ASSERT_TRUE(d.error.empty()) << d.error;
    std::string why;
    // Peers paint the screen's background colour where frame 0 does not reach; this reader
    // leaves it transparent (in that colour).
    EXPECT_TRUE(SameOrOpaqueBackground(d.rgba, MagickPng((refs / (f[0] + ".png")).string()), &why))
        << why;
    ++files;
  }
  // As with the manifest, the minimum stops an empty or unreadable table from counting as a pass.
  EXPECT_GE(files, 40);
}

TEST(GifCorpus, EveryFrameSavedWithItsOwnParametersKeepsItsPixels) {
  const fs::path dir = CorpusDir() / "gif-test-suite" / "gifs";
  SKIP_WITHOUT(dir);
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".gif") continue;
    const std::vector<uint8_t> file = ReadFile(e.path().string());
    // The loop has no count of its own: it ends at the first index ReadGif refuses, as it does for
    // one past the last frame.
    for (int k = 0;; ++k) {
      SCOPED_TRACE(e.path().filename().string() + " frame " + std::to_string(k));
      TVkBitmap bmp, back;
      TIOParams p, q;
      p.GIF_ImageIndex = k;
      if (!ReadGif(file, bmp, p)) break;
      std::vector<uint8_t> saved;
      // The parameters filled in by the read go straight to the writer, so the frame is saved with
      // the values it was loaded with. The new file is then read back with fresh parameters, which
      // select its first frame.
      ASSERT_TRUE(WriteGif(bmp, p, saved));
      std::string error, why;
      ASSERT_TRUE(ReadGif(saved, back, q, &error)) << error;
      EXPECT_TRUE(SameVisible(ToRgba(back), ToRgba(bmp), &why)) << why;
    }
  }
}

}  // namespace
}  // namespace tessaly::testing
