#include "support/corpus.h"

#include <cstdlib>

namespace tessaly::testing {

std::filesystem::path CorpusDir() {
  const char* env = std::getenv("TESSALY_CORPUS");
  if (env != nullptr && *env != '\0') return env;
  return TESSALY_CORPUS_DIR;
}

}  // namespace tessaly::testing
