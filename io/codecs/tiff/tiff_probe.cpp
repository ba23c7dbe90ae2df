/*
 * Loads a TIFF directory into a map from tag to entry and judges from that map whether the data
 * comes from a camera raw file; no pixels are decoded. A directory is reached either at an offset
 * and byte order the caller knows or by parsing the header, and both ways go through the codec's
 * directory reader and ToProbe. The raw test looks at the map alone. It expects the width and
 * length tags to be present, which a true result of TiffProbeFirstIfd assures.
 */
#include "io/codecs/tiff/tiff_probe.h"

#include <vector>

#include "io/codecs/tiff/vkxClasses.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

// The largest count the 16-bit field of a classic directory can hold; the limit matters for
// BigTIFF, whose count has 64 bits.
constexpr uint64_t kMaxProbeEntries = 65535;
constexpr int64_t kMinTiffSize = 20;  // header and a directory of at least one entry

// The loaded directory as the probe's map: the last entry of a tag wins, values only when they
// are stored in the entry itself.
void ToProbe(const TVkTIFFIFDReader& r, TTiffProbeIfd* out) {
  for (size_t i = 0; i < r.EntryCount(); ++i) {
    const TTiffEntry& e = r.GetItem(i);
    TTiffProbeEntry entry{e.Type, e.Count, 0};
    const int ts = TiffTypeSize(e.Type);
    // Two SHORTs fit the 4-byte value field of a classic file, three do not. An entry whose data
    // lies elsewhere keeps Value 0, as does one of unknown type.
    if (ts > 0 && e.Count > 0 && e.Count * ts <= static_cast<uint64_t>(r.OffsetSize()))
      entry.Value = r.Decode(e.Value, ts);
    (*out)[e.Tag] = entry;
  }
}

// The result becomes the reader's base, so directory offsets count from there.
int64_t StartOf(TVkPeeker& p) {
  return p.Size() - p.Available();
}

}  // namespace

bool TiffProbeReadIfd(TVkPeeker& p, uint64_t offset, bool little, bool big, TTiffProbeIfd* out) {
  TVkTIFFIFDReader r(p.Stream(), StartOf(p));
  TTiffHeader h;
  h.LittleEndian = little;
  h.BigTIFF = big;
  // No header is read on this path, so byte order and offset size have to be set before the
  // directory is loaded.
  r.SetHeader(h);
  if (!r.LoadIFDAt(offset, kMaxProbeEntries)) return false;
  ToProbe(r, out);
  return true;
}

bool TiffProbeFirstIfd(TVkPeeker& p, TTiffProbeIfd* ifd) {
  // A size of exactly 20 bytes is refused too.
  if (p.Size() <= kMinTiffSize) return false;
  TVkTIFFIFDReader r(p.Stream(), StartOf(p));
  if (!r.ReadHeader() || !r.LoadIFDAt(r.Header().FirstIFD, kMaxProbeEntries)) return false;
  ToProbe(r, ifd);
  return ifd->count(kTiffTagImageWidth) && ifd->count(kTiffTagImageLength);
}

bool TiffProbeIsCameraRaw(const TTiffProbeIfd& ifd) {
  auto has = [&](uint16_t tag) { return ifd.count(tag) != 0; };
  // A DNG tag of another type or count does not decide the matter; the tests below still run.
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
  // The sizes are fetched with at(), which throws when the tag is missing, so this needs a map
  // that holds width and length.
  return has(kTiffTagSubIFDs) && has(kTiffTagTiffEPStandardID) &&
         ifd.at(kTiffTagImageWidth).Value < kTiffRawPreviewMaxSide &&
         ifd.at(kTiffTagImageLength).Value < kTiffRawPreviewMaxSide;
}

}  // namespace tessaly
