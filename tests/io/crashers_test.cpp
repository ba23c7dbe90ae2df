// Every file that once crashed or exhausted a reader (tests/data/crashers/<format>/) must now
// fail cleanly through the I/O component, by extension and by content: Aborting set, a reason
// given, no crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CrasherFiles() {
  std::vector<fs::path> files;
  const fs::path root = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "crashers";
  if (!fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

TEST(Crashers, EveryCrasherFileFailsWithAReason) {
  const auto files = CrasherFiles();
  ASSERT_FALSE(files.empty()) << "no files under tests/data/crashers";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    TVarnokeIO byName;
    EXPECT_FALSE(byName.LoadFromFile(file.string()));
    EXPECT_TRUE(byName.Aborting());
    EXPECT_FALSE(byName.LastError().empty());

    TFileStream stream(file.string(), fmOpenRead);
    TVarnokeIO byContent;
    EXPECT_FALSE(byContent.LoadFromStream(stream));
    EXPECT_TRUE(byContent.Aborting());
    EXPECT_FALSE(byContent.LastError().empty());
  }
}

// Each crasher file fails with the cause tests/data/crasher_causes.txt gives it, and each file
// has its line there.
TEST(Crashers, EachFileFailsWithItsCause) {
  const fs::path root = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data";
  std::map<std::string, std::string> causes;
  std::ifstream list(root / "crasher_causes.txt");
  for (std::string line; std::getline(list, line);) {
    const size_t colon = line.rfind(": ");
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    causes[line.substr(0, colon)] = line.substr(colon + 2);
  }
  ASSERT_FALSE(causes.empty()) << "no tests/data/crasher_causes.txt";
  for (const fs::path& file : CrasherFiles()) {
    const std::string name = fs::relative(file, root / "crashers").generic_string();
    SCOPED_TRACE(name);
    const auto it = causes.find(name);
    ASSERT_NE(it, causes.end()) << "add \"" << name << ": <cause>\" to crasher_causes.txt";
    TVarnokeIO io;
    EXPECT_FALSE(io.LoadFromFile(file.string(), true));
    EXPECT_EQ(ErrorCauseName(io.LastErrorCause()), it->second) << io.LastError();
  }
}

}  // namespace
}  // namespace tessaly
