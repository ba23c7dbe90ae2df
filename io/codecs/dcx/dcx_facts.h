// On-disk facts of multi-page PCX files (DCX), little-endian: the magic, a table of page offsets
// from the start of the file ended by a 0 entry, then the pages, each a whole PCX file.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {
class TStream;
}

namespace tessaly::dcx {

constexpr uint32_t kMagic = 0x3ADE68B1;
constexpr int kMaxPages = 1024;  // table entries read at most
constexpr int kEntrySize = 4;

struct TTable {
  std::vector<uint32_t> Offsets;  // page offsets before the 0 entry

  // Reads the magic and the table at the stream position, which is put back; False without the
  // magic. Size: bytes of the DCX from that position.
  bool Read(TStream& Stream);
  // The detection test: every offset below the DCX's size.
  bool AllBelow(int64_t Size) const {
    for (uint32_t o : Offsets)
      if (o >= Size) return false;
    return true;
  }
  // The first byte after the magic and the table with its 0 entry: no page can start before it.
  int64_t FirstPageByte() const { return kEntrySize * (int64_t(Offsets.size()) + 2); }
  // Bytes from page i's offset to the nearest larger offset of another page, or to Size.
  int64_t PageLength(size_t i, int64_t Size) const {
    int64_t end = Size;
    for (uint32_t o : Offsets)
      if (o > Offsets[i] && o < end) end = o;
    return end - Offsets[i];
  }
};

}  // namespace tessaly::dcx
