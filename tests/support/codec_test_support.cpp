/*
 * Builds one-colour bitmaps, runs shell commands and moves whole files between disk and memory.
 * Temporary paths lie in a folder named after the process id, so test processes running side by
 * side do not share one. A file that cannot be opened reads as an empty vector, not as an error.
 */
#include "support/codec_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tessaly::testing {

TVkBitmap Flat24(int w, int h, TRGB c) {
  TVkBitmap bmp;
  bmp.Allocate(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixels(x, y, c);
  return bmp;
}

int RunCommand(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool HaveTool(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null 2>&1") == 0;
}

namespace {
// The test process's scratch folder, removed when the process ends.
struct TScratch {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessaly-test-" + std::to_string(::getpid()));
  ~TScratch() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
}  // namespace

std::string TempPath(const std::string& name) {
  // Built on the first call and destroyed at normal process exit, which removes the folder.
  static TScratch scratch;
  std::filesystem::create_directories(scratch.dir);
  return (scratch.dir / name).string();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tessaly::testing
