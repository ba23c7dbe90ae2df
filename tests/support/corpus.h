// Where the public test suites are: $TESSALY_CORPUS, else ../shared/corpus beside the
// repository. Tests that need them skip with a clear message when the folder is absent.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::testing {

std::filesystem::path CorpusDir();
// The lines of a tab-separated file (a corpus manifest), each split into its columns.
std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& Path);

}  // namespace tessaly::testing
