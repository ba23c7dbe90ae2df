/*
 * Makes random identifiers from a per-thread generator, seeded once from the random device.
 */
#include "platform/vkguid.h"

#include <cstring>
#include <random>

namespace tessaly {

TGUID NewGuid() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  uint64_t halves[2] = {engine(), engine()};
  TGUID g;
  std::memcpy(&g, halves, sizeof(g));
  // Only the top four bits change: 0xABCD becomes 0x4BCD.
  g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);   // version 4
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

}  // namespace tessaly
