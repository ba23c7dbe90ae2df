// Per-format conversion of pixel rows to interleaved float samples and back, for the filtering
// resampler. Each channel is a sample in its own units (bytes 0..255, words 0..65535, ...).
#pragma once

#include <cstdint>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

// Samples per pixel that the resampler filters for a format (0 when it cannot be filtered).
int FilterChannels(TVkPixelFormat format);

// Row of `width` pixels to width * FilterChannels(format) samples.
void DecodeRow(TVkPixelFormat format, const uint8_t* row, int width, float* out);

// Samples back to a row, rounded and limited to each channel's range (1-bit: 128 and up white).
void EncodeRow(TVkPixelFormat format, const float* in, int width, uint8_t* row);

}  // namespace tessaly
