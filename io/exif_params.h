// Between EXIF blocks and the EXIF fields of TIOParams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/ioparams.h"
#include "io/vkexif.h"

namespace tessaly {

// Parses an EXIF block (with or without "Exif\0\0") into Params' EXIF fields and sets
// EXIF_HasEXIFData; False, leaving Params alone, when the block is not EXIF.
bool ReadExifIntoParams(const uint8_t* data, size_t size, TIOParams& Params);

// The fields of Params that an EXIF block carries.
TVkExifFields ExifFieldsOf(const TIOParams& Params);

}  // namespace tessaly
