// System queries: the temporary folder and the size of the machine's physical memory.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly {

// The system's temporary folder, ending with "/".
std::string SystemTempFolder();

// Total physical memory in bytes, or 0 when it cannot be read.
int64_t PhysicalMemorySize();

}  // namespace tessaly
