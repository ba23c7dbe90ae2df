// The detection test of icon and cursor files: their header and directory, read through the
// codec's own structures.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/ico/ico_format.h"
#include "io/codecs/ico/icofilter.h"
#include "io/vkpeek.h"

namespace tessaly {

bool TryIconDirectory(TStream& Stream, int Type, int* Count) {
  TVkPeeker p(Stream);
  // The header, one entry and at least one byte of an image.
  if (p.Available() < ico::kHeaderSize + ico::kEntrySize + 1) return false;
  uint8_t b[ico::kEntrySize];
  if (!p.Read(0, b, ico::kHeaderSize)) return false;
  ico::Header h;
  h.Read(b);
  if (h.reserved != 0 || h.type != Type || h.count == 0) return false;
  for (int i = 0; i < h.count; ++i) {
    const int64_t at = ico::kHeaderSize + int64_t(i) * ico::kEntrySize;
    if (!p.Read(at, b, ico::kEntrySize)) return false;
    ico::Entry e;
    e.Read(b);
    if (e.reserved != 0 || e.bytes == 0 || e.offset < at + ico::kEntrySize) return false;
  }
  if (Count != nullptr) *Count = h.count;
  return true;
}

int IconHeaderCount(TStream& Stream) {
  TVkPeeker p(Stream);
  const uint64_t n = p.LE(4, 2);
  return n == ~uint64_t(0) ? -1 : static_cast<int>(n);
}

}  // namespace tessaly
