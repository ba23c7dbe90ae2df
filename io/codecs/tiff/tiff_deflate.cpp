// Deflate (zlib) strips, compressions 8 and 32946.
#include <zlib.h>

#include <cstring>

#include "io/codecs/tiff/tiff_coders.h"

namespace tessaly {

TTiffDecodeResult InflateChunk(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  TTiffDecodeResult r;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    r.Status = tdsCorrupt;
    std::memset(Out, 0, Expected);
    return r;
  }
  // zlib's counters are 32-bit: feed and drain in pieces. The output never exceeds Expected,
  // so a small stream that inflates to gigabytes stops at the strip's size.
  size_t in = 0, out = 0;
  int ret = Z_OK;
  while (out < Expected) {
    if (z.avail_in == 0 && in < InSize) {
      const size_t n = InSize - in > (1u << 30) ? (1u << 30) : InSize - in;
      z.next_in = const_cast<Bytef*>(In + in);
      z.avail_in = static_cast<uInt>(n);
      in += n;
    }
    const size_t room = Expected - out > (1u << 30) ? (1u << 30) : Expected - out;
    z.next_out = Out + out;
    z.avail_out = static_cast<uInt>(room);
    ret = inflate(&z, Z_NO_FLUSH);
    out += room - z.avail_out;
    if (ret == Z_STREAM_END) break;
    if (ret != Z_OK) break;
    if (z.avail_in == 0 && in >= InSize && z.avail_out != 0) break;  // input used up
  }
  inflateEnd(&z);
  r.Produced = out;
  if (out < Expected) {
    std::memset(Out + out, 0, Expected - out);
    r.Status =
        (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_MEM_ERROR) ? tdsCorrupt : tdsShort;
  }
  return r;
}

bool DeflateChunk(const uint8_t* In, size_t Size, int Level, std::vector<uint8_t>& Out) {
  if (Level < 1 || Level > 9) Level = 6;
  uLongf bound = compressBound(static_cast<uLong>(Size));
  const size_t at = Out.size();
  Out.resize(at + bound);
  if (compress2(Out.data() + at, &bound, In, static_cast<uLong>(Size), Level) != Z_OK) {
    Out.resize(at);
    return false;
  }
  Out.resize(at + bound);
  return true;
}

}  // namespace tessaly
