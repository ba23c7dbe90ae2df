/*
 * Answers two questions about the machine, each with a fixed fallback when the system gives no
 * usable answer.
 */
#include "platform/vksystem.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tessaly {

std::string SystemTempFolder() {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = "/tmp";
  // dir cannot be empty here, so back() is valid; "/tmp" becomes "/tmp/".
  if (dir.back() != '/') dir += '/';
  return dir;
}

int64_t PhysicalMemorySize() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<int64_t>(pages) * static_cast<int64_t>(pageSize);
}

}  // namespace tessaly
