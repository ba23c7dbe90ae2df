// The start of a layers file, known to detection here and written and read by the layers file
// code (layers/vklayersfile.h), which sits above the codecs.
#pragma once

#include <cstdint>

namespace tessaly {

constexpr char kLayersFileMagic[] = "VEDIZUDIZOVEV";  // 13 bytes, no terminator on disk
constexpr int kLayersFileMagicSize = 13;
constexpr int64_t kLayersFileVersionOffset = kLayersFileMagicSize;  // signed 32-bit, above 0

}  // namespace tessaly
