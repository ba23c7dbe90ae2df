// On-disk facts of the raw bitmap record, the serialised form of one TVkBitmap with its alpha
// channel (carried by layers files, undo snapshots and the clipboard). Little-endian, no padding:
//
//   magic "TVKBITMAPRAW"                12
//   version (int32)                      4   kRawVersion when written
//   palette count N (int32)              4
//   palette                          3 x N   blue, green, red
//   width, height (int32 each)           8
//   pixel format (TVkPixelFormat)        1
//   full flag                            1
//   palette used (int32)                 4
//   black value, white value (double)   16
//   channel offsets r, g, b (int32)     12   16 in versions below kRawVersion (first 12 used)
//   channel offset switch                1
//   contrast (int32)                     4
//   bit alignment (int32)                4
//   rows 0..height-1         RowLen x height
//   has alpha                            1
//   alpha rows         alpha RowLen x height   only with has alpha
//   alpha full                           1   only with has alpha
#pragma once

#include <cstdint>

namespace tessaly::rawformat {

constexpr char kMagic[12] = {'T', 'V', 'K', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
constexpr int kMagicSize = 12;
constexpr int32_t kRawVersion = 13610;
// Channel offsets: three int32 now, four in records older than kRawVersion.
constexpr int kChannelOffsetsSize = 12;
constexpr int kOldChannelOffsetsSize = 16;
// Magic through bit alignment, plus the has-alpha byte, for an empty palette.
constexpr int kFixedSize = 72;
constexpr int kPaletteEntrySize = 3;
// Fields after the palette up to the rows (width .. bit alignment).
constexpr int kHeaderAfterPaletteSize = 4 + 4 + 1 + 1 + 4 + 8 + 8 + kChannelOffsetsSize + 1 + 4 + 4;
static_assert(kMagicSize + 4 + 4 + kHeaderAfterPaletteSize + 1 == kFixedSize);

}  // namespace tessaly::rawformat
