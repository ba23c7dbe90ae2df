/*
 * Locates the corpus folder and splits tab-separated manifests into rows.
 */
#include "support/corpus.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tessaly::testing {

std::filesystem::path CorpusDir() {
  const char* env = std::getenv("TESSALY_CORPUS");
  if (env != nullptr && *env != '\0') return env;
  return TESSALY_CORPUS_DIR;
}

std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& Path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream f(Path);
  for (std::string line; std::getline(f, line);) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    // An empty line gives a row without columns and a trailing tab adds no empty column, so
    // callers must check the row's size.
    for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
    rows.push_back(cols);
  }
  return rows;
}

}  // namespace tessaly::testing
