// BMP Suite: every g/ file decodes to one of the reference PNGs its page names; every b/ and q/
// file decodes or fails with a reason. This system's rule for 5- and 6-bit channels of 16-bit
// files is a shift (the low bits stay 0) where the references replicate bits, so 16-bit files
// are compared against the reference with its low bits cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "bmp/bmp_fixture.h"
#include "io/varnokeio.h"
#include "support/corpus.h"

namespace tessaly::bmptest {
namespace {

namespace fs = std::filesystem;

fs::path Suite() {
  return testing::CorpusDir() / "bmpsuite";
}

// "g/name.bmp" -> the reference PNGs listed after it on the suite's page.
std::map<std::string, std::vector<std::string>> References() {
  std::ifstream f(Suite() / "html" / "bmpsuite.html");
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string page = ss.str();
  std::map<std::string, std::vector<std::string>> refs;
  const std::regex token(R"(([gqb]/[a-z0-9-]+\.bmp)|src="([^"]+\.png)\")");
  std::string current;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), token);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      current = (*it)[1].str();
      refs[current];
    } else if (!current.empty()) {
      refs[current].push_back((*it)[2].str());
    }
  }
  return refs;
}

struct Decoded {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  int bits = 0;
};

Decoded Load(const fs::path& file) {
  Decoded d;
  TVarnokeIO io;
  d.ok = io.LoadFromFile(file.string(), true);
  d.error = io.LastError();
  if (!d.ok) return d;
  d.width = io.VkBitmap()->Width();
  d.height = io.VkBitmap()->Height();
  d.rgba = Rgba(*io.VkBitmap());
  d.bits = io.Params().BitsPerSample;
  return d;
}

std::vector<fs::path> Files(const char* dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(Suite() / dir)) return files;
  for (const auto& e : fs::directory_iterator(Suite() / dir))
    if (e.path().extension() == ".bmp") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(BmpSuite, GoodFilesMatchAReference) {
  const auto files = Files("g");
  if (files.empty()) GTEST_SKIP() << "BMP Suite not found in " << Suite();
  const auto refs = References();
  for (const fs::path& file : files) {
    const std::string name = "g/" + file.filename().string();
    SCOPED_TRACE(name);
    const Decoded got = Load(file);
    ASSERT_TRUE(got.ok) << got.error;
    const auto it = refs.find(name);
    ASSERT_TRUE(it != refs.end() && !it->second.empty()) << "no reference on the page";
    bool matched = false;
    for (const std::string& ref : it->second) {
      Decoded want = Load(Suite() / "html" / ref);
      if (!want.ok || want.width != got.width || want.height != got.height) continue;
      if (got.bits == 5) {  // 5-5-5 or 5-6-5: keep the bits a shift keeps
        const bool g6 = name.find("565") != std::string::npos;
        for (size_t i = 0; i < want.rgba.size(); i += 4) {
          want.rgba[i] &= 0xF8;
          want.rgba[i + 1] &= g6 ? 0xFC : 0xF8;
          want.rgba[i + 2] &= 0xF8;
        }
      }
      matched = matched || want.rgba == got.rgba;
    }
    EXPECT_TRUE(matched) << "matches none of its references";
  }
}

TEST(BmpSuite, BadAndQuestionableFilesDecodeOrFailWithAReason) {
  const auto bad = Files("b"), questionable = Files("q");
  if (bad.empty()) GTEST_SKIP() << "BMP Suite not found in " << Suite();
  int failed = 0;
  for (const auto* list : {&bad, &questionable})
    for (const fs::path& file : *list) {
      SCOPED_TRACE(file.string());
      const Decoded got = Load(file);
      if (!got.ok) {
        ++failed;
        EXPECT_FALSE(got.error.empty());
      } else {
        EXPECT_GT(got.width * got.height, 0);
      }
    }
  EXPECT_GT(failed, 0);  // reallybig.bmp, badbitcount.bmp and others cannot load
}

}  // namespace
}  // namespace tessaly::bmptest
