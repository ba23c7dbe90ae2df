// The TIFF header and first directory as far as detection needs them: the directory's tags with
// their type, count and first value, read with the codec's directory reader.
#pragma once

#include <cstdint>
#include <map>

namespace tessaly {

class TVkPeeker;

// Field types used by the tests below.
constexpr uint16_t kTiffTypeByte = 1;
constexpr uint16_t kTiffTypeShort = 3;

// Tags the detection tests look at.
constexpr uint16_t kTiffTagImageWidth = 256;
constexpr uint16_t kTiffTagImageLength = 257;
constexpr uint16_t kTiffTagPhotometric = 262;
constexpr uint16_t kTiffTagSubIFDs = 330;
constexpr uint16_t kTiffTagTiffEPStandardID = 37398;
constexpr uint16_t kTiffTagDNGVersion = 50706;
// Photometric values of camera sensor data.
constexpr uint16_t kTiffPhotometricCFA = 32803;
constexpr uint16_t kTiffPhotometricLinearRaw = 34892;
// Reduced-resolution camera previews are below this size.
constexpr uint64_t kTiffRawPreviewMaxSide = 200;

struct TTiffProbeEntry {
  uint16_t Type = 0;
  uint64_t Count = 0;
  uint64_t Value = 0;  // first element when stored in the entry itself, else 0
};
using TTiffProbeIfd = std::map<uint16_t, TTiffProbeEntry>;

// Reads the directory at Offset (from the peeker's start); false when it does not fit.
bool TiffProbeReadIfd(TVkPeeker& Peek, uint64_t Offset, bool Little, bool Big, TTiffProbeIfd* Ifd);
// A classic or BigTIFF header whose first directory reads and holds the image width and length.
bool TiffProbeFirstIfd(TVkPeeker& Peek, TTiffProbeIfd* Ifd);
// The first directory of a TIFF-based camera raw file: DNG version, sensor photometric, or a
// small TIFF/EP preview with sub-directories.
bool TiffProbeIsCameraRaw(const TTiffProbeIfd& Ifd);

}  // namespace tessaly
