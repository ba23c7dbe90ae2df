// Run-length encoding of one row of palette indices in the BMP RLE8 and RLE4 forms; each row
// ends with the end-of-line code (0, 0).
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly::bmp {

// Runs of equal neighbours as (length, index), at most 255 long; the indices between them as
// absolute runs of at most 255 (a stretch of 1 or 2 as single runs of 1).
void EncodeRle8Row(const uint8_t* Indices, int Count, std::vector<uint8_t>& Out);
// The same scan with indices below 16 packed two per byte, high nibble first.
void EncodeRle4Row(const uint8_t* Indices, int Count, std::vector<uint8_t>& Out);

}  // namespace tessaly::bmp
