/*
 * Assembles BMP files in memory from a BmpSpec and runs the BMP reader and writer over byte
 * buffers. MakeBmp builds the info header, masks and palette first, because the file header placed
 * in front needs their total size. ReadBmp and WriteBmp wrap the codec calls in the shared stream
 * helpers, and Rgba flattens a bitmap into bytes that tests can compare.
 */
#include "bmp/bmp_fixture.h"

namespace tessaly::bmptest {

using testing::PutLE;

Bytes MakeBmp(const BmpSpec& s) {
  Bytes h;
  const bool core = s.headerSize == 12;
  PutLE(h, s.headerSize, 4);
  if (core) {
    PutLE(h, uint32_t(s.width), 2);
    PutLE(h, uint32_t(s.height), 2);
    PutLE(h, 1, 2);
    PutLE(h, s.bits, 2);
  } else {
    PutLE(h, uint32_t(s.width), 4);
    PutLE(h, uint32_t(s.height), 4);
    PutLE(h, 1, 2);
    PutLE(h, s.bits, 2);
    PutLE(h, s.compression, 4);
    PutLE(h, s.pixels.size(), 4);
    PutLE(h, uint32_t(s.ppm), 4);
    PutLE(h, uint32_t(s.ppm), 4);
    PutLE(h, s.colorsUsed, 4);
    PutLE(h, 0, 4);
  }
  // After the 40 bytes above, a 52-byte header has room for three masks and one of 56 bytes or
  // more for four, missing ones written as 0. Otherwise the masks follow the header.
  const bool own = s.headerSize >= 52 && s.headerSize != 64;
  if (own)
    for (size_t i = 0; i < 4 && h.size() + 4 <= s.headerSize; ++i)
      PutLE(h, i < s.masks.size() ? s.masks[i] : 0, 4);
  while (h.size() < s.headerSize) h.push_back(0);
  if (!own)
    for (uint32_t m : s.masks) PutLE(h, m, 4);
  for (const TRGB& c : s.palette) {
    h.insert(h.end(), {c.b, c.g, c.r});
    if (!core) h.push_back(0);
  }
  // An explicit offset is written as given. A larger one is padded with zeros below, a smaller one
  // moves no data.
  const int64_t offset = s.pixelOffset >= 0 ? s.pixelOffset : int64_t(14 + h.size());
  Bytes f = {'B', 'M'};
  PutLE(f, 14 + h.size() + s.pixels.size(), 4);
  PutLE(f, 0, 4);
  PutLE(f, uint64_t(offset), 4);
  f.insert(f.end(), h.begin(), h.end());
  while (int64_t(f.size()) < offset) f.push_back(0);
  f.insert(f.end(), s.pixels.begin(), s.pixels.end());
  return f;
}

bool ReadBmp(const Bytes& bytes, TVkBitmap& bmp, TIOParams& params, TIOMaskPtr& mask,
             std::string* error) {
  return testing::ReadBytesWith(bytes, error, [&](TStream& s, TProgressRec& p) {
    BMPReadStream(s, bmp, 0, false, mask, false, false, p, params);
  });
}

bool WriteBmp(TVkBitmap& bmp, TIOParams& params, Bytes& bytes) {
  return testing::WriteBytesWith(bytes, [&](TStream& s, TProgressRec& p) {
    BMPWriteStream(s, bmp, params, params.BMP_HandleTransparency, p);
  });
}

std::vector<uint8_t> Rgba(TVkBitmap& bmp, const TVkBitmap* mask) {
  std::vector<uint8_t> out;
  // A given mask wins over the alpha channel, and the fourth byte of vk32RGB counts only without
  // either.
  TVkBitmap* alpha = mask ? const_cast<TVkBitmap*>(mask) : bmp.AlphaChannelOpt();
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const TRGB c = bmp.Pixels(x, y);
      uint8_t a = 255;
      if (alpha)
        a = alpha->Scanline(y)[x];
      else if (bmp.PixelFormat() == vk32RGB)
        a = bmp.Scanline(y)[4 * x + 3];
      out.insert(out.end(), {c.r, c.g, c.b, a});
    }
  return out;
}

}  // namespace tessaly::bmptest
