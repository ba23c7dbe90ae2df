// EXIF blocks: a bounds-checked reader of the TIFF directory inside an EXIF block and a writer
// that changes the resolution and orientation tags while keeping every other byte of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

// The "Exif\0\0" identifier that begins an EXIF block in a JPEG APP1 marker.
constexpr uint8_t kExifIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};

// TIFF tags of the first directory that the engine reads and writes.
enum TVkExifTag : uint16_t {
  kExifTagOrientation = 274,
  kExifTagXResolution = 282,
  kExifTagYResolution = 283,
  kExifTagResolutionUnit = 296,
};

// The fields of an EXIF block the engine uses; 0 means the tag is absent.
struct TVkExifFields {
  double XResolution = 0;
  double YResolution = 0;
  int ResolutionUnit = 0;  // 1 none, 2 inch, 3 centimetre
  int Orientation = 0;     // 1 to 8, 1 = top-left
  bool operator==(const TVkExifFields&) const = default;
};

// True when data begins with the "Exif\0\0" identifier.
bool HasExifIdentifier(const uint8_t* data, size_t size);

// Parses an EXIF block, with or without the leading identifier, into fields. False when the
// bytes are not a TIFF structure (bad byte order mark, magic or first directory offset);
// entries that point outside the block are skipped.
bool ParseExifBlock(const uint8_t* data, size_t size, TVkExifFields& fields);

// Builds an EXIF block (with the identifier) holding fields. With an original block (with or
// without the identifier) that parses, the original is returned unchanged when its fields
// already equal these; otherwise a new first directory with the changed tags is appended and
// every other entry and value stays where it was. Without one, a minimal block is built.
std::vector<uint8_t> BuildExifBlock(const TVkExifFields& fields,
                                    const std::vector<uint8_t>& original);

}  // namespace tessaly
