// `info` reads only the header where the header tells all it prints. Over the public suites and
// our fixtures, every file of every readable format, its output (lines and errors) must be what
// reading every pixel gives (--decode), for the first image and for --frame 1. Only damage inside
// the image data itself is left to --decode: the files listed below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "io/vkformats.h"
#include "support/corpus.h"
#include "tests/cli/cli_run.h"

using namespace tessaly::testing;
namespace fs = std::filesystem;

namespace {

// Files whose headers are sound but whose image data is damaged: info reports the header, and
// only reading the data (--decode) finds the damage.
const char* const kDamagedInsideTheData[] = {
    "xcsn0g01.png",  // a wrong IDAT checksum
    // a JPEG strip whose own header claims more rows than the data holds
    "clusterfuzz-testcase-minimized-fuzzer_script_tiff-5026894169374720.tif",
    "lzw-code-beyond-table.gif",  // a code the LZW table does not hold yet
};

// Paths the shell takes as they are (Cli passes the arguments unquoted).
bool PlainPath(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/+=,-", c) != nullptr;
  });
}

// Every file under the folders whose extension a codec reads.
std::vector<std::string> ReadableFiles(const std::vector<fs::path>& folders) {
  std::vector<std::string> files;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      const tessaly::TVkFileFormatInfo* row =
          tessaly::FindFormatByExtension(e.path().extension().string());
      const tessaly::TVkCodecRow* codec =
          row != nullptr ? tessaly::FindCodecRow(row->FileType) : nullptr;
      if (codec != nullptr && codec->CanRead() && PlainPath(e.path().string()))
        files.push_back(e.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The output line of each file: a JSON line names its file first, an error line starts with it.
std::map<std::string, std::string> LinesByFile(const Result& r) {
  std::map<std::string, std::string> lines;
  std::istringstream in(r.out + r.err);
  const std::string jsonStart = "{\"file\":\"";
  for (std::string line; std::getline(in, line);) {
    const std::string file =
        line.rfind(jsonStart, 0) == 0
            ? line.substr(jsonStart.size(), line.find('"', jsonStart.size()) - jsonStart.size())
            : line.substr(0, line.find(": "));
    lines[file] += line + "\n";
  }
  return lines;
}

}  // namespace

TEST(CliInfo, HeaderOnlyOutputIsWhatReadingEveryPixelGives) {
  const fs::path corpus = CorpusDir();
  if (!fs::is_directory(corpus))
    std::printf("corpus not found in %s: fixtures only\n", corpus.c_str());
  const std::vector<std::string> files =
      ReadableFiles({fs::path(TESSALY_SOURCE_DIR) / "tests" / "data", corpus});
  ASSERT_GT(files.size(), 50u);
  ScratchDir dir;
  // In batches: the shell takes a command line of at most 128 KB.
  constexpr size_t kBatch = 300;
  for (size_t first = 0; first < files.size(); first += kBatch) {
    std::string list;
    for (size_t i = first; i < std::min(files.size(), first + kBatch); ++i) list += " " + files[i];
    for (const char* options : {"--json", "--json --frame 1"}) {
      const Result header = Cli(dir, std::string("info ") + options + list);
      const Result full = Cli(dir, std::string("info --decode ") + options + list);
      const std::map<std::string, std::string> a = LinesByFile(header), b = LinesByFile(full);
      EXPECT_GE(b.size(), std::min(kBatch, files.size() - first));
      for (const auto& [file, line] : b) {
        const auto h = a.find(file);
        ASSERT_NE(h, a.end()) << options << " " << file;
        const std::string name = fs::path(file).filename().string();
        if (h->second != line &&
            std::find(std::begin(kDamagedInsideTheData), std::end(kDamagedInsideTheData), name) !=
                std::end(kDamagedInsideTheData)) {
          EXPECT_NE(line.find("\"error\":"), std::string::npos) << file;
          EXPECT_NE(h->second.find("\"width\":"), std::string::npos) << file;
          continue;
        }
        EXPECT_EQ(h->second, line) << options;
      }
    }
  }
}
