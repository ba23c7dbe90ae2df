// Our fixtures paired with the decoding they must give: tests/data/<fmt>/name.<ext> beside
// name.png, for every registry row that reads (<fmt> and <ext> any of the row's extensions in
// lower case). A codec joins by adding the pairs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "io/varnokeio.h"
#include "support/pixels.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::RgbaDifference;
using testing::RgbaPicture;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char may hold.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits the row's list at semicolons and drops empty entries, so "JPG;;JPEG" gives jpg and jpeg.
std::vector<std::string> ExtensionsOf(const TVkFileFormatInfo& row) {
  std::vector<std::string> out;
  const std::string list = Lower(row.Extensions);
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Compares whole extensions, dot included, so a file without an extension matches no entry.
bool HasExtension(const TVkFileFormatInfo& row, const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  for (const std::string& e : ExtensionsOf(row))
    if (ext == "." + e) return true;
  return false;
}

// Each extension of a readable row names a folder, and a file there counts if it carries any
// extension of that row.
TEST(FixturePairs, EveryFileDecodesAsItsReference) {
  const fs::path data = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data";
  int pairs = 0;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (!row.ReaderAvailable() || row.Extensions.empty()) continue;
    for (const std::string& name : ExtensionsOf(row)) {
      const fs::path folder = data / name;
      if (!fs::is_directory(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path file = entry.path();
        if (!entry.is_regular_file() || !HasExtension(row, file)) continue;
        fs::path reference = file;
        reference.replace_extension(".png");
        // A .png file would be its own reference, so it is skipped, as is a file without a
        // partner.
        if (reference == file || !fs::exists(reference)) continue;
        SCOPED_TRACE(file.string());
        // Counted before loading, so a pair that fails to load cannot look like an absence of
        // pairs.
        ++pairs;
        TVarnokeIO io, png;
        // The format is given by the row, so this tests the codec and not detection.
        ASSERT_TRUE(io.LoadFromFile(file.string(), row.FileType)) << io.LastError();
        ASSERT_TRUE(png.LoadFromFile(reference.string(), ftPNG)) << png.LastError();
        EXPECT_EQ(RgbaDifference(RgbaPicture(*io.VkBitmap()), RgbaPicture(*png.VkBitmap())), "");
      }
    }
  }
  // Without this, a run that compared nothing would pass.
  if (pairs == 0) GTEST_SKIP() << "no fixture pairs under " << data;
}

}  // namespace
}  // namespace tessaly
