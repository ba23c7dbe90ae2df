// Globally unique identifiers in the in-memory layout of the platform's GUID record.
#pragma once

#include <cstdint>

namespace tessaly {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  bool operator==(const TGUID&) const = default;
};
static_assert(sizeof(TGUID) == 16);

// A new random (version 4) identifier.
TGUID NewGuid();

}  // namespace tessaly
