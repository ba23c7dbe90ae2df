/*
 * Builds icon, cursor and DIB bytes in memory and runs the icon or cursor codec over such bytes,
 * chosen by a flag. MakeDib's result can serve as the data of an image given to MakeIcon, whose
 * explicit fields let a test write a directory that contradicts its data.
 */
#include "ico/ico_fixture.h"

namespace tessaly::icotest {

using testing::PutLE;

Bytes MakeIcon(uint16_t type, const std::vector<IconImage>& images) {
  Bytes f;
  PutLE(f, 0, 2);
  PutLE(f, type, 2);
  PutLE(f, images.size(), 2);
  // Data starts behind the 6-byte header and 16 bytes per entry: two images of 100 and 50 bytes
  // get offsets 38 and 138.
  int64_t at = 6 + 16 * int64_t(images.size());
  std::vector<int64_t> offsets;
  for (const IconImage& im : images) {
    // An explicit offset is written as given, and that image's data is neither stored nor counted.
    const int64_t off = im.offset >= 0 ? im.offset : at;
    offsets.push_back(off);
    f.insert(f.end(), {im.width, im.height, im.colorCount, im.reserved});
    PutLE(f, im.planes, 2);
    PutLE(f, im.bitCount, 2);
    PutLE(f, uint64_t(im.bytes >= 0 ? im.bytes : int64_t(im.data.size())), 4);
    PutLE(f, uint64_t(off), 4);
    if (im.offset < 0) at += int64_t(im.data.size());
  }
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].offset >= 0) continue;
    f.resize(size_t(offsets[i]));
    f.insert(f.end(), images[i].data.begin(), images[i].data.end());
  }
  return f;
}

Bytes MakeDib(int w, int h, int bits, const std::vector<TRGB>& palette, const Bytes& colour,
              const Bytes& andMask) {
  Bytes d;
  PutLE(d, 40, 4);
  PutLE(d, uint32_t(w), 4);
  // The height in an icon's DIB covers the colour rows and the mask rows, so 32 is written as 64.
  PutLE(d, uint32_t(2 * h), 4);
  PutLE(d, 1, 2);
  PutLE(d, uint32_t(bits), 2);
  for (int i = 0; i < 6; ++i) PutLE(d, 0, 4);
  for (const TRGB& c : palette) d.insert(d.end(), {c.b, c.g, c.r, 0});
  d.insert(d.end(), colour.begin(), colour.end());
  d.insert(d.end(), andMask.begin(), andMask.end());
  return d;
}

bool ReadIcon(const Bytes& bytes, TVkBitmap& bmp, TIOParams& params, TIOMaskPtr& mask,
              std::string* error, bool cursor) {
  return testing::ReadBytesWith(bytes, error, [&](TStream& s, TProgressRec& p) {
    if (cursor)
      CURReadStream(s, bmp, params, false, mask, p, false);
    else
      ICOReadStream(s, bmp, params, 0, false, mask, p, false);
  });
}

bool WriteIcon(TVkBitmap& bmp, TIOParams& params, Bytes& bytes, bool cursor) {
  // Counts the leading sizes up to the first one without a positive cx; bit depths are taken for
  // the same n entries.
  size_t n = 0;
  while (n < params.ICO_Sizes.size() && params.ICO_Sizes[n].cx > 0) ++n;
  const std::span<const int> bits(params.ICO_BitCount.data(), n);
  const std::span<const TIOSize> sizes(params.ICO_Sizes.data(), n);
  return testing::WriteBytesWith(bytes, [&](TStream& s, TProgressRec& p) {
    if (cursor)
      CURWriteStream(s, bmp, params, bits, sizes, p);
    else
      ICOWriteStream(s, bmp, params, bits, sizes, p);
  });
}

std::vector<uint8_t> Rgba(TVkBitmap& bmp, const TVkBitmap* mask) {
  std::vector<uint8_t> out;
  // A given mask takes precedence over the bitmap's own alpha and must cover its whole area. It is
  // only read, despite the cast.
  TVkBitmap* alpha = mask ? const_cast<TVkBitmap*>(mask) : bmp.AlphaChannelOpt();
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const TRGB c = bmp.Pixels(x, y);
      out.insert(out.end(), {c.r, c.g, c.b, alpha ? alpha->Scanline(y)[x] : uint8_t(255)});
    }
  return out;
}

}  // namespace tessaly::icotest
