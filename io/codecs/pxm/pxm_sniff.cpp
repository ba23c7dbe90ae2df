// The detection test of Netpbm files.
#include <vector>

#include "io/codecs/pxm/pxmfilter.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

// Magic "P1".."P6", then a positive width and height; "#" lines are skipped, at most 501 lines
// (and 64 KiB) are scanned.
bool PXMHeader(TVkPeeker& p) {
  uint8_t m[2];
  if (!p.Read(0, m, 2) || m[0] != 'P' || m[1] < '1' || m[1] > '6') return false;
  constexpr int64_t kMaxScan = 65536;
  const int64_t n = p.Available() < kMaxScan ? p.Available() : kMaxScan;
  std::vector<uint8_t> b(static_cast<size_t>(n));
  if (!p.Read(0, b.data(), n)) return false;
  int64_t i = 2;
  int lines = 0;
  long long numbers[2] = {0, 0};
  int found = 0;
  while (i < n && found < 2 && lines <= 501) {
    const uint8_t c = b[i];
    if (c == '#') {
      while (i < n && b[i] != '\n' && b[i] != '\r') ++i;
    } else if (c == '\n') {
      ++lines;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      long long v = 0;
      while (i < n && b[i] >= '0' && b[i] <= '9' && v < 1000000000LL) v = v * 10 + (b[i++] - '0');
      numbers[found++] = v;
    } else {
      return false;
    }
  }
  return found == 2 && numbers[0] > 0 && numbers[1] > 0;
}

}  // namespace

bool TryPXMHeader(TStream& Stream) {
  TVkPeeker p(Stream);
  return PXMHeader(p);
}

}  // namespace tessaly
