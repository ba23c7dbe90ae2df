#include "proc/vkundotempstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "bitmap/vkglobals.h"

namespace tessaly {

namespace {

// The global TempPath when set, else the system's temporary folder.
std::string TempFolder() {
  std::string folder = VkGlobalSettings().TempPath();
  if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::unique_ptr<TVkUndoTempStream> TVkUndoTempStream::Create(const std::string& Prefix) {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> pick(0, 2147483646u);
  const std::string folder = TempFolder();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", pick(rng));
    const std::string name = folder + Prefix + "-" + digits + ".tmp";
    // O_EXCL claims the name atomically; an existing file means drawing again.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // Out of the folder at once: the data lives with the descriptor, never past the process.
    ::unlink(name.c_str());
    return std::unique_ptr<TVkUndoTempStream>(new TVkUndoTempStream(fd, name));
  }
  throw EFCreateError("Cannot create a temporary file in \"" + folder + "\". " +
                      std::strerror(errno));
}

TVkUndoTempStream::TVkUndoTempStream(int fd, const std::string& fileName)
    : TFileStream(fd, fileName) {}

}  // namespace tessaly
