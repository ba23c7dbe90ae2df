// Formats of the registry that have no codec in this system (DICOM, JPEG 2000, metafiles,
// PostScript, PDF, camera raw, Photoshop, vector files, WebP and the system codec service's):
// their rows keep them listed and detected, and loading or saving them fails with
// "... is not supported by this build". The content tests other rows need live here.
#pragma once

#include <cstdint>

namespace tessaly {

class TStream;

constexpr char kDicomMagic[] = "DICM";
constexpr int64_t kDicomMagicOffset = 128;  // after the 128-byte preamble

// "DICM" after the preamble.
bool IsDicomFile(TStream& Stream);
// The camera-raw pre-check on the first 16 bytes (Canon, Fujifilm, Minolta, Olympus and
// Panasonic signatures), for a stream larger than 16 bytes.
bool IsCameraRawHeader(TStream& Stream);

}  // namespace tessaly
