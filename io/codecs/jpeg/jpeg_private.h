// On-disk facts of JPEG files and the marker helpers shared by the JPEG reader and writer.
#pragma once

#include <cstdint>
#include <vector>

#include "io/ioparams.h"
#include "platform/vkstreams.h"

namespace tessaly {

constexpr uint8_t kJpegStartMarker[3] = {0xFF, 0xD8, 0xFF};  // SOI and the next marker's 0xFF
constexpr int kJpegStartSearchPositions = 150;
constexpr uint8_t kJpegEndMarker[2] = {0xFF, 0xD9};  // EOI, the last bytes of a whole file
constexpr unsigned kJpegMaxMarkerData = 65533;       // 65535 minus the marker's own length field

// "ICC_PROFILE\0", then the chunk's sequence number (from 1) and the chunk count.
constexpr char kJpegIccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr unsigned kJpegIccHeaderSize = 14;
// "http://ns.adobe.com/xap/1.0/\0" begins an XMP APP1 marker.
constexpr char kJpegXmpIdentifier[] = "http://ns.adobe.com/xap/1.0/";
constexpr unsigned kJpegXmpHeaderSize = sizeof(kJpegXmpIdentifier);  // with its zero byte

// Looks at the first kJpegStartSearchPositions positions from the stream's position for the
// start marker; answers its position or -1. The stream is left where it was.
int64_t JpegFindStartMarker(TStream& Stream);

// The colour profile spread over the APP2 "ICC_PROFILE" markers: every chunk from 1 to the
// announced count exactly once, joined in sequence order; empty when absent or inconsistent.
std::vector<uint8_t> JpegJoinIccChunks(const std::vector<TIOMarker>& markers);
// The APP2 marker bodies that carry profile (one chunk each).
std::vector<std::vector<uint8_t>> JpegSplitIccProfile(const std::vector<uint8_t>& profile);

bool JpegMarkerIsExif(const TIOMarker& m);
bool JpegMarkerIsXmp(const TIOMarker& m);

// Prepares Params.JPEG_MarkerList for writing: an IPTC list the program changed (or one given
// without any markers) becomes the first APP13 marker, the EXIF fields become the first EXIF APP1
// marker (the block read from the file is kept byte for byte when they are unchanged) and the
// XMP text the XMP APP1 marker.
void JpegPrepareMarkersForSave(TIOParams& Params);

}  // namespace tessaly
