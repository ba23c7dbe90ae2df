#include "io/codecs/tiff/tiff_probe.h"

#include <vector>

#include "io/vkpeek.h"

namespace tessaly {

namespace {

constexpr uint64_t kMaxProbeEntries = 65535;
constexpr int64_t kMinTiffSize = 20;  // header and a directory of at least one entry

int TypeSize(uint16_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
    case 16:  // LONG8
    case 17:  // SLONG8
    case 18:  // IFD8
      return 8;
    default:
      return 0;
  }
}

}  // namespace

bool TiffProbeReadIfd(TVkPeeker& p, uint64_t offset, bool little, bool big, TTiffProbeIfd* out) {
  const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, fieldSize = big ? 8 : 4;
  uint64_t n = 0;
  if (!p.Value(static_cast<int64_t>(offset), countSize, little, &n) || n > kMaxProbeEntries)
    return false;
  const int64_t first = static_cast<int64_t>(offset) + countSize;
  if (first + static_cast<int64_t>(n) * entrySize > p.Available()) return false;
  std::vector<uint8_t> raw(n * entrySize);
  if (!p.Read(first, raw.data(), static_cast<int64_t>(raw.size()))) return false;
  auto get = [&](const uint8_t* b, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(b[little ? i : bytes - 1 - i]) << (8 * i);
    return v;
  };
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* e = raw.data() + i * entrySize;
    TTiffProbeEntry entry{static_cast<uint16_t>(get(e + 2, 2)), get(e + 4, big ? 8 : 4), 0};
    const int ts = TypeSize(entry.Type);
    const uint8_t* field = e + (big ? 12 : 8);
    if (ts > 0 && entry.Count > 0 && entry.Count * ts <= static_cast<uint64_t>(fieldSize))
      entry.Value = get(field, ts);
    (*out)[static_cast<uint16_t>(get(e, 2))] = entry;
  }
  return true;
}

bool TiffProbeFirstIfd(TVkPeeker& p, TTiffProbeIfd* ifd) {
  if (p.Size() <= kMinTiffSize) return false;
  bool little;
  if (p.Match(0, "II"))
    little = true;
  else if (p.Match(0, "MM"))
    little = false;
  else
    return false;
  uint64_t version = 0, offset = 0;
  if (!p.Value(2, 2, little, &version)) return false;
  // Any version other than BigTIFF's is read as the classic header.
  const bool big = version == kTiffVersionBig;
  if (big) {
    uint64_t offsetSize = 0, reserved = 0;
    if (!p.Value(4, 2, little, &offsetSize) || !p.Value(6, 2, little, &reserved) ||
        offsetSize != kTiffBigOffsetSize || reserved != 0)
      return false;
    if (!p.Value(8, 8, little, &offset)) return false;
  } else if (!p.Value(4, 4, little, &offset)) {
    return false;
  }
  if (offset == 0 || offset >= static_cast<uint64_t>(p.Size())) return false;
  if (!TiffProbeReadIfd(p, offset, little, big, ifd)) return false;
  return ifd->count(kTiffTagImageWidth) && ifd->count(kTiffTagImageLength);
}

bool TiffProbeIsCameraRaw(const TTiffProbeIfd& ifd) {
  auto has = [&](uint16_t tag) { return ifd.count(tag) != 0; };
  if (has(kTiffTagDNGVersion)) {
    const TTiffProbeEntry& e = ifd.at(kTiffTagDNGVersion);
    if (e.Type == kTiffTypeByte && e.Count == 4) return true;
  }
  if (has(kTiffTagPhotometric)) {
    const TTiffProbeEntry& e = ifd.at(kTiffTagPhotometric);
    if (e.Type == kTiffTypeShort && e.Count == 1 &&
        (e.Value == kTiffPhotometricCFA || e.Value == kTiffPhotometricLinearRaw))
      return true;
  }
  return has(kTiffTagSubIFDs) && has(kTiffTagTiffEPStandardID) &&
         ifd.at(kTiffTagImageWidth).Value < kTiffRawPreviewMaxSide &&
         ifd.at(kTiffTagImageLength).Value < kTiffRawPreviewMaxSide;
}

}  // namespace tessaly
