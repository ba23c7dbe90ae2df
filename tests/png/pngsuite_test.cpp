// Every image of the PngSuite decodes to the suite's reference RGBA (json/*.json), and every
// corrupt image (x*) fails cleanly. This system's rules: no gamma correction (the references
// carry none either), 16-bit samples keep their high byte (compared against the 16-bit
// reference shifted right by 8, not against the rounded _to8 files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/codecs/png/pngfilt.h"
#include "png/png_fixture.h"
#include "support/corpus.h"

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

fs::path SuiteDir() {
  return tessaly::testing::CorpusDir() / "pngsuite";
}

// Flattens the file into the integers it contains and ignores the nesting, so [[0,255],[7,9]]
// gives 0, 255, 7, 9. A number is stored only when a non-digit follows it, so the closing bracket
// is what ends the last one. Signs and decimal points act as mere separators, and a file that
// can't be opened gives an empty vector.
std::vector<int> ReadJsonArray(const fs::path& path) {
  std::ifstream f(path);
  std::vector<int> values;
  int v = 0;
  bool inNumber = false;
  for (char c; f.get(c);) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      inNumber = true;
    } else if (inNumber) {
      values.push_back(v);
      v = 0;
      inNumber = false;
    }
  }
  return values;
}

// Splits the suite by the first letter of the name: corrupt selects the files starting with x,
// otherwise all the rest. A missing folder gives an empty list, which the callers turn into a
// skip.
std::vector<fs::path> SuiteFiles(bool corrupt) {
  std::vector<fs::path> files;
  if (!fs::is_directory(SuiteDir() / "png")) return files;
  for (const auto& e : fs::directory_iterator(SuiteDir() / "png")) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".png" && (name[0] == 'x') == corrupt) files.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting keeps the failure output comparable between
  // runs.
  std::sort(files.begin(), files.end());
  return files;
}

// 16-bit files: the depth digits at the end of the name.
bool IsSixteenBit(const std::string& stem) {
  return stem.size() >= 2 && stem.substr(stem.size() - 2) == "16";
}

TEST(PngSuite, GoodImagesMatchTheReference) {
  const auto files = SuiteFiles(false);
  if (files.empty()) GTEST_SKIP() << "PngSuite not found in " << SuiteDir();
  int compared = 0;
  for (const auto& file : files) {
    const std::string stem = file.stem().string();
    SCOPED_TRACE(stem);
    const fs::path ref = SuiteDir() / "json" / (stem + ".json");
    if (!fs::exists(ref)) {
      ADD_FAILURE() << "no reference for " << stem;
      continue;
    }
    std::vector<int> rgba = ReadJsonArray(ref);
    // Only the high byte is kept: 4863 (0x12FF) becomes 18, where rounding to eight bits would
    // give 19.
    if (IsSixteenBit(stem))
      for (int& v : rgba) v >>= 8;
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    ASSERT_TRUE(ReadPng(ReadFile(file.string()), bmp, p, &error)) << error;
    // This must be fatal, because the loop below indexes rgba by the bitmap's dimensions and would
    // read past its end if the sizes differed.
    ASSERT_EQ(size_t(bmp.Width()) * size_t(bmp.Height()) * 4, rgba.size());
    const bool alpha = bmp.AlphaChannelOpt() != nullptr;
    int mismatches = 0;
    // Both loops stop after three mismatches, so a wholly wrong image doesn't flood the log.
    for (int y = 0; y < bmp.Height() && mismatches < 3; ++y)
      for (int x = 0; x < bmp.Width() && mismatches < 3; ++x) {
        const int* r = &rgba[size_t(y * bmp.Width() + x) * 4];
        const TRGB c = bmp.Pixels(x, y);
        const int a = alpha ? bmp.Alpha(x, y) : 255;
        // Colour under full transparency is not significant.
        const bool same = a == r[3] && (a == 0 || (c.r == r[0] && c.g == r[1] && c.b == r[2]));
        if (!same) {
          ++mismatches;
          ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(c.r) << "," << int(c.g)
                        << "," << int(c.b) << "," << a << " want " << r[0] << "," << r[1] << ","
                        << r[2] << "," << r[3];
        }
      }
    ++compared;
  }
  // Guards against an incomplete copy of the suite, where the loop would pass after comparing only
  // a few images.
  EXPECT_GT(compared, 150);
}

TEST(PngSuite, CorruptImagesFailCleanly) {
  const auto files = SuiteFiles(true);
  if (files.empty()) GTEST_SKIP() << "PngSuite not found in " << SuiteDir();
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_FALSE(ReadPng(ReadFile(file.string()), bmp, p, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PngSuite, CorruptImagesFailInTheCli) {
  const std::string cli = TESSALY_CLI;
  if (cli.empty()) GTEST_SKIP() << "tessaly-cli is not built yet";
  const auto files = SuiteFiles(true);
  if (files.empty()) GTEST_SKIP() << "PngSuite not found in " << SuiteDir();
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string out = TempPath("suite-out.bmp");
    // The exit status has to be exactly 1, not merely nonzero. The expected error text is
    // discarded to keep the test log readable.
    EXPECT_EQ(RunCommand(cli + " convert " + file.string() + " " + out + " 2>/dev/null"), 1);
  }
}

}  // namespace
}  // namespace tessaly::testing
