// Where the public test suites are: $TESSALY_CORPUS, else ../shared/corpus beside the
// repository. Tests that need them skip with a clear message when the folder is absent.
#pragma once

#include <filesystem>

namespace tessaly::testing {

std::filesystem::path CorpusDir();

}  // namespace tessaly::testing
