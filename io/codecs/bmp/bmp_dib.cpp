// DIB pixel rows into a TVkBitmap: uncompressed rows of 1 to 32 bits, bit fields, RLE4 and RLE8.
#include "io/codecs/bmp/bmp_dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "platform/vkstreams.h"

namespace tessaly::bmp {

namespace {

// A run-length stream of n bytes may describe at most this many pixels per byte: an encoded
// run covers 255 pixels in two bytes, an end-of-line code the rest of a row.
constexpr double kRleMaxPixelsPerByte = 1024.0;

// One channel of a bit-field pixel: mask, the position of its lowest bit, and the shifts that
// bring its width to 8 bits (shifted, not replicated: 5 bits v give v << 3).
struct Channel {
  // A zero mask marks a channel the pixels don't have; Get then returns 0 for every pixel.
  uint32_t mask = 0;
  int shift = 0;
  int down = 0;
  int up = 0;
  uint8_t Get(uint32_t px) const {
    // With the 6-bit mask 0x07E0 the shift is 5, down 0 and up 2, so a full channel gives 63 << 2
    // = 252, not 255. A 10-bit channel has down 2 and 1023 becomes 255.
    const uint32_t v = ((px & mask) >> shift) >> down << up;
    // The width counts set bits, so a mask with gaps can leave a larger value: 0x0F0F has 8 bits
    // set, is not shifted down and can yield 3855, which is cut to 255 here.
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  }
};

Channel MakeChannel(uint32_t mask) {
  Channel c;
  // countr_zero gives 32 for a zero mask, and shifting a 32-bit value by 32 is undefined, so the
  // shifts stay 0.
  if (mask == 0) return c;
  const int w = MaskWidth(mask);
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  // At most one of down and up is nonzero; a channel exactly 8 bits wide needs neither.
  c.down = std::max(0, w - 8);
  c.up = std::max(0, 8 - w);
  return c;
}

// Sums up the alpha values over successive rows. Both flags start true and can only be cleared, so
// one scan must serve a single image.
struct AlphaScan {
  bool allZero = true;
  bool allOpaque = true;
  void Row(const uint8_t* a, int w) {
    // A value such as 128 clears both flags; the state is then settled as mixed and the remaining
    // values need no look.
    for (int x = 0; x < w && (allZero || allOpaque); ++x) {
      allZero = allZero && a[x] == 0;
      allOpaque = allOpaque && a[x] == 255;
    }
  }
  // Before any value is seen both flags are true, and the order of the tests makes that daAllZero.
  DibAlpha State() const { return allZero ? daAllZero : allOpaque ? daAllOpaque : daMixed; }
};

// Converts one file row (src) into one bitmap row (dst); alpha gets the 32-bit alpha values.
class RowConverter {
 public:
  // Layout and target are kept by reference, so both must outlive the converter. The masks are
  // turned into shifts once here instead of for each pixel.
  RowConverter(const DibLayout& l, const DibTarget& t)
      : fL(l),
        fT(t),
        fLut(l.palette.data(), int(l.palette.size())),
        fIndices(static_cast<size_t>(l.width)) {
    const uint32_t* m = l.masks;
    for (int i = 0; i < 4; ++i) fCh[i] = MakeChannel(m[i]);
    // A colour mask with all 32 bits set is the sign for 16-bit grey pixels, the same test
    // DibNativeFormat uses to choose vk16g.
    fGray = MaskWidth(m[0]) == 32 || MaskWidth(m[1]) == 32 || MaskWidth(m[2]) == 32;
    // With these masks the file bytes already lie in the order B, G, R, A, so Bits32 can copy them
    // without shifting. A missing alpha mask still qualifies.
    fPlain32 = m[0] == kMasks32[0] && m[1] == kMasks32[1] && m[2] == kMasks32[2] &&
               (m[3] == kMasks32[3] || m[3] == 0);
  }

  // Relies on Supported having accepted the layout and target: each case assumes its bit depth and
  // doesn't check it again. Alpha may be null and is written only for 32-bit pixels going into
  // vk24RGB.
  void Convert(const uint8_t* src, uint8_t* dst, uint8_t* alpha) const {
    const int w = fL.width, bits = fL.bitCount;
    switch (fT.format) {
      case vk1g: {
        const size_t n = static_cast<size_t>(VkUsedRowBytes(w, 1));
        std::memcpy(dst, src, n);
        if (fT.invert1Bit) InvertBytes(dst, n);
        break;
      }
      case vk8p:
        UnpackIndices(src, bits, w, dst);
        break;
      case vk16g:
        std::memcpy(dst, src, static_cast<size_t>(w) * 2);
        break;
      case vk32RGB:
        // No alpha row is passed because the values stay in the fourth byte of each pixel, where
        // DecodeDib picks them up afterwards.
        Bits32(src, dst, nullptr, 4);
        break;
      default:  // vk24RGB
        if (bits <= 8) {
          // Rows of 8 bits already hold one index per byte and are used in place; narrower ones
          // are first spread out into the scratch row.
          if (bits != 8) UnpackIndices(src, bits, w, fIndices.data());
          IndicesToBGR(bits == 8 ? src : fIndices.data(), w, fLut, reinterpret_cast<TRGB*>(dst));
        } else if (bits == 16) {
          Bits16(src, dst);
        } else if (bits == 24) {
          std::memcpy(dst, src, static_cast<size_t>(w) * 3);
        } else {
          Bits32(src, dst, alpha, 3);
        }
        break;
    }
  }

 private:
  void Bits16(const uint8_t* src, uint8_t* dst) const {
    for (int x = 0; x < fL.width; ++x, dst += 3) {
      const uint32_t px = src[2 * x] | uint32_t(src[2 * x + 1]) << 8;
      if (fGray) {
        // Keeps the high byte of the grey value: 0xABCD becomes 0xAB in all three channels.
        dst[0] = dst[1] = dst[2] = static_cast<uint8_t>(px >> 8);
      } else {
        // The masks are ordered red, green, blue but the bitmap stores blue first, hence the
        // reversed channel indices.
        dst[0] = fCh[2].Get(px);
        dst[1] = fCh[1].Get(px);
        dst[2] = fCh[0].Get(px);
      }
    }
  }
  // step 3: BGR into vk24RGB (alpha into the plane when given); 4: BGRA into vk32RGB.
  void Bits32(const uint8_t* src, uint8_t* dst, uint8_t* alpha, int step) const {
    const int w = fL.width;
    if (fPlain32) {
      const bool withAlpha = fL.masks[3] != 0;
      for (int x = 0; x < w; ++x, src += 4, dst += step) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        // Without an alpha mask the fourth file byte is ignored and 0 is stored, so a scan of such
        // an image reports daAllZero.
        const uint8_t a = withAlpha ? src[3] : 0;
        if (step == 4) dst[3] = a;
        if (alpha) alpha[x] = a;
      }
      return;
    }
    for (int x = 0; x < w; ++x, src += 4, dst += step) {
      const uint32_t px = GetLE(src, 4);
      dst[0] = fCh[2].Get(px);
      dst[1] = fCh[1].Get(px);
      dst[2] = fCh[0].Get(px);
      const uint8_t a = fCh[3].Get(px);
      if (step == 4) dst[3] = a;
      if (alpha) alpha[x] = a;
    }
  }

  const DibLayout& fL;
  const DibTarget& fT;
  TVkPaletteLookup fLut;
  // Scratch row for Convert, mutable because Convert is const. One converter must therefore not
  // run on two threads at once.
  mutable std::vector<uint8_t> fIndices;
  Channel fCh[4];
  bool fGray = false;
  bool fPlain32 = false;
};

// Checks the depth twice: first against the compression, then against the target format. RLE4 into
// vk8p passes both, while RLE4 into vk32RGB fails the second since its depth is 4.
bool Supported(const DibLayout& l, const DibTarget& t) {
  const int b = l.bitCount;
  const bool indexed = b == 1 || b == 2 || b == 4 || b == 8;
  switch (l.compression) {
    case kBiRGB:
      if (!indexed && b != 16 && b != 24 && b != 32) return false;
      break;
    case kBiBitFields:
      if (b != 16 && b != 32) return false;
      break;
    case kBiRLE8:
      if (b != 8) return false;
      break;
    case kBiRLE4:
      if (b != 4) return false;
      break;
    default:
      return false;
  }
  switch (t.format) {
    case vk1g:
      return b == 1;
    case vk8p:
      return indexed;
    case vk16g:
      return b == 16;
    case vk32RGB:
      return b == 32;
    case vk24RGB:
      // Every depth that got past the compression check can be expanded to 24 bits.
      return true;
    default:
      return false;
  }
}

bool IsRle(const DibLayout& l) {
  return l.compression == kBiRLE4 || l.compression == kBiRLE8;
}

// The allocation guard's bound; uncompressed data may lack the last row's padding.
double MaxPixelsPerByte(const DibLayout& l) {
  return IsRle(l) ? kRleMaxPixelsPerByte : 2 * PixelsPerByteUncompressed(l.bitCount);
}

// 32-bit rows into vk24RGB with collectAlpha: their alpha values become a plane of their own.
bool HandsOverAlpha(const DibLayout& l, const DibTarget& t) {
  return t.collectAlpha && t.format == vk24RGB && l.bitCount == 32;
}

// Uncompressed rows, file row r into image row r (top-down) or height - 1 - r.
bool DecodeRows(TStream& s, const DibLayout& l, const DibTarget& t, TVkBitmap& bmp,
                TVkBitmap* alpha, AlphaScan& scan, TProgressRec& progress, const char* name) {
  const int w = l.width, h = l.height;
  // fileRow includes the padding, used does not: 5 pixels of 24 bits take 16 bytes in the file, of
  // which 15 carry pixels.
  const int64_t fileRow = RowBytes(w, l.bitCount);
  const int64_t used = VkUsedRowBytes(w, l.bitCount);
  // 24-bit rows have the bitmap's own layout and are read in place.
  const bool direct = t.format == vk24RGB && l.bitCount == 24 && bmp.RowLen() == fileRow;
  // Stays empty when the rows are read straight into the bitmap.
  std::vector<uint8_t> buf(direct ? 0 : static_cast<size_t>(fileRow));
  const RowConverter convert(l, t);
  int lastPercent = -1;
  for (int r = 0; r < h; ++r) {
    // An abort returns False without calling Fail, unlike the truncation below.
    if (progress.IsAborting()) return false;
    const int y = l.topDown ? r : h - 1 - r;
    uint8_t* dst = bmp.Scanline(y);
    uint8_t* src = direct ? dst : buf.data();
    const int64_t got = s.Read(src, fileRow);
    // Clears what a short read left unfilled, so the row doesn't show bytes of the row before it.
    if (got < fileRow) std::memset(src + std::max<int64_t>(got, 0), 0, size_t(fileRow - got));
    uint8_t* a = alpha != nullptr ? alpha->Scanline(y) : nullptr;
    if (!direct) convert.Convert(src, dst, a);
    if (a != nullptr) scan.Row(a, w);
    // Tested only after the conversion, so the pixels of a partial row still reach the bitmap.
    // Comparing with used instead of fileRow accepts a last row that lacks just its padding.
    if (got < used) {
      progress.Fail(iecTruncated, std::string(name) + ": the pixel data ends after " +
                                      std::to_string(r) + " of " + std::to_string(h) + " rows");
      return false;
    }
    const int percent = static_cast<int>(int64_t(r + 1) * 100 / h);
    // Reports only when the whole percentage changes: with 1000 rows that is every tenth row, not
    // each one.
    if (percent != lastPercent) progress.Report(lastPercent = percent);
  }
  return true;
}

// RLE4 and RLE8 into an index plane (the vk8p bitmap itself, or a scratch plane expanded
// through the palette afterwards).
bool DecodeRle(TStream& s, const DibLayout& l, const DibTarget& t, int64_t available,
               TVkBitmap& bmp, TProgressRec& progress) {
  const int w = l.width, h = l.height;
  const bool rle4 = l.compression == kBiRLE4;
  // The whole stream is taken into memory first, bounded by the caller's limit and by what is
  // left, then cut to the bytes really read.
  std::vector<uint8_t> data(static_cast<size_t>(std::min(available, s.Remaining())));
  data.resize(static_cast<size_t>(std::max<int64_t>(s.Read(data.data(), int64_t(data.size())), 0)));
  const bool native = t.format == vk8p;
  // Index 0 is the background: pixels that a delta jumps over, or that the data never reaches,
  // keep it.
  std::vector<uint8_t> plane(native ? 0 : static_cast<size_t>(w) * h, 0);
  if (native)
    for (int y = 0; y < h; ++y) std::memset(bmp.Scanline(y), 0, size_t(w));

  int row = 0;  // in file order
  int x = 0;
  int cachedRow = -1;
  uint8_t* line = nullptr;
  // Finds the current row's memory on first use and reuses it until row changes. It must be called
  // only while row < h, which the loop condition ensures even after a delta has moved row far
  // down.
  auto Line = [&]() {
    if (row != cachedRow) {
      const int y = l.topDown ? row : h - 1 - row;
      line = native ? bmp.Scanline(y) : plane.data() + size_t(y) * w;
      cachedRow = row;
    }
    return line;
  };
  // Past the right edge RLE8 keeps writing the row's last pixel (so the write position stays
  // there), RLE4 drops the pixels.
  auto atEdge = [&]() {
    // In a 10-pixel row a run of 12 from x = 0 fills the row and leaves x at 9, so a following
    // RLE8 run overwrites pixel 9. For RLE4 x stays at 10.
    if (!rle4 && x == w) x = w - 1;
  };
  size_t i = 0;
  const size_t n = data.size();
  int lastPercent = -1;
  while (i + 1 < n && row < h) {
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {  // an encoded run
      // x equals w after a full RLE4 row or a delta to the right edge. Runs are then dropped until
      // an end-of-line code sets x back to 0.
      if (x >= w) continue;
      uint8_t* p = Line();
      const int k = std::min<int>(count, w - x);
      if (rle4) {
        // The two nibbles alternate, high one first: count 3 with value 0x5A gives 5, 10, 5.
        for (int j = 0; j < k; ++j) p[x + j] = (j & 1) ? value & 0x0F : value >> 4;
      } else {
        std::memset(p + x, value, size_t(k));
      }
      x += k;
      atEdge();
      continue;
    }
    if (value == kRleEndOfLine) {
      ++row;
      x = 0;
      if (progress.IsAborting()) return false;
      const int percent = static_cast<int>(int64_t(row) * 100 / h);
      if (percent != lastPercent) progress.Report(lastPercent = percent);
    } else if (value == kRleEndOfBitmap) {
      break;
    } else if (value == kRleDelta) {
      if (i + 1 >= n) break;
      // Both offsets are unsigned, so a delta moves only right and down. x is held at w; row may
      // pass h, which ends the loop before anything is written.
      x = std::min(w, x + data[i]);
      row += data[i + 1];
      i += 2;
    } else {  // a literal run of `value` pixels, padded to a 16-bit boundary
      // Five RLE4 pixels take 3 bytes, and the padding below moves i on by 4.
      const size_t bytes = rle4 ? (size_t(value) + 1) / 2 : value;
      const size_t avail = std::min(bytes, n - i);  // the data may end inside the run
      const int pixels = rle4 ? std::min<int>(value, int(2 * avail)) : int(avail);
      if (x < w && pixels > 0) {
        uint8_t* p = Line();
        const int k = std::min(pixels, w - x);
        if (rle4) {
          for (int j = 0; j < k; ++j)
            p[x + j] = (j & 1) ? data[i + size_t(j) / 2] & 0x0F : data[i + size_t(j) / 2] >> 4;
        } else {
          std::memcpy(p + x, &data[i], size_t(k));
          // Gives the last column the final pixel of a literal run that is too long, as if each
          // surplus pixel had been written there. With w = 4, x = 2 and pixels a b c d e, column 2
          // gets a and column 3 gets e.
          if (k < pixels) p[w - 1] = data[i + size_t(pixels) - 1];
        }
        x += k;
        atEdge();
      }
      // Advances by the full stated length even if the data ended inside the run; i then lies at
      // or beyond n and the loop stops.
      i += bytes + (bytes & 1);
    }
  }
  if (!native) {
    // The palette is applied only after all runs are decoded, so untouched pixels take the colour
    // of entry 0.
    const TVkPaletteLookup lut(l.palette.data(), int(l.palette.size()));
    for (int y = 0; y < h; ++y)
      IndicesToBGR(plane.data() + size_t(y) * w, w, lut, reinterpret_cast<TRGB*>(bmp.Scanline(y)));
  }
  // Data that ends early still counts as success; only an abort gives False.
  return true;
}

}  // namespace

bool ProbeDib(TStream& Stream, const DibLayout& Layout, const DibTarget& Target,
              int64_t AvailableBytes, DibAlpha* AlphaState) {
  *AlphaState = daNone;
  // The empty progress record takes any error the guard raises, so a probe leaves no failure with
  // the caller.
  if (!Supported(Layout, Target) ||
      !CheckImageAllocation(TProgressRec{}, "", Layout.width, Layout.height, AvailableBytes,
                            MaxPixelsPerByte(Layout)))
    return false;
  if (IsRle(Layout)) return true;  // RLE data that ends early leaves the rest of the rows at 0
  const int w = Layout.width, h = Layout.height;
  const int64_t fileRow = RowBytes(w, Layout.bitCount);
  // All rows but the last need their padding. The product is 64-bit because fileRow is.
  if (Stream.Remaining() < (h - 1) * fileRow + VkUsedRowBytes(w, Layout.bitCount)) return false;
  if (!HandsOverAlpha(Layout, Target)) return true;
  // The alpha values as the row converter takes them, until neither all 0 nor all 255.
  const int64_t at = Stream.Position();
  const RowConverter convert(Layout, Target);
  std::vector<uint8_t> src(static_cast<size_t>(fileRow)), bgr(static_cast<size_t>(w) * 3);
  std::vector<uint8_t> alpha(static_cast<size_t>(w));
  AlphaScan scan;
  // Reads on only while the state is open; an image with uniform alpha is read to its end.
  for (int r = 0; r < h && (scan.allZero || scan.allOpaque); ++r) {
    Stream.ReadBuffer(src.data(), fileRow);  // 32-bit rows have no padding
    convert.Convert(src.data(), bgr.data(), alpha.data());
    scan.Row(alpha.data(), w);
  }
  // DecodeDib expects the stream at the first row, so the probe must put it back.
  Stream.SetPosition(at);
  *AlphaState = scan.State();
  return true;
}

// Counts set bits, not the span from lowest to highest: 0x7C00 gives 5 and 0x0F0F gives 8.
int MaskWidth(uint32_t mask) {
  return std::popcount(mask);
}

// The order of the tests matters: 1 bit gives vk1g whether or not native formats are wanted, and
// native 16-bit pixels with ordinary masks fall through to vk24RGB.
TVkPixelFormat DibNativeFormat(const DibLayout& l, bool native) {
  const int b = l.bitCount;
  if (b == 1) return vk1g;
  if (!native) return vk24RGB;
  if (b == 2 || b == 4 || b == 8) return vk8p;
  if (b == 16 &&
      (MaskWidth(l.masks[0]) == 32 || MaskWidth(l.masks[1]) == 32 || MaskWidth(l.masks[2]) == 32))
    return vk16g;
  if (b == 32) return vk32RGB;
  return vk24RGB;
}

// Checks the combination and the size before allocating, decodes, then settles the alpha state.
// AlphaState stays daNone if it fails before decoding starts, which tells callers that no alpha
// was looked at.
bool DecodeDib(TStream& Stream, const DibLayout& Layout, const DibTarget& Target,
               int64_t AvailableBytes, TVkBitmap& Bitmap, TIOMaskPtr* Alpha, DibAlpha* AlphaState,
               TProgressRec& Progress, const char* FormatName) {
  const std::string name = FormatName;
  if (AlphaState != nullptr) *AlphaState = daNone;
  if (!Supported(Layout, Target)) {
    Progress.Fail(iecUnsupported, name + ": " + std::to_string(Layout.bitCount) +
                                      " bits per pixel with compression " +
                                      std::to_string(Layout.compression) + " are not supported");
    return false;
  }
  const bool rle = IsRle(Layout);
  if (!CheckImageAllocation(Progress, FormatName, Layout.width, Layout.height, AvailableBytes,
                            MaxPixelsPerByte(Layout)))
    return false;
  if (!Bitmap.Allocate(Layout.width, Layout.height, Target.format)) {
    Progress.Fail(iecTooLarge, name + ": cannot allocate " + std::to_string(Layout.width) + " x " +
                                   std::to_string(Layout.height) + " pixels");
    return false;
  }
  if (Target.format == vk8p) SetBitmapPalette(Bitmap, Layout.palette);
  std::unique_ptr<TVkBitmap> plane;
  const bool wantAlpha = Alpha != nullptr && HandsOverAlpha(Layout, Target);
  // For vk32RGB the plane is only a work area for scanning the fourth bytes; it is not handed to
  // the caller.
  const bool scanAlpha = wantAlpha || Target.format == vk32RGB;
  if (scanAlpha) {
    plane = std::make_unique<TVkBitmap>();
    if (!plane->Allocate(Layout.width, Layout.height, vk8g)) {
      Progress.Fail(iecTooLarge, name + ": cannot allocate the alpha values");
      return false;
    }
  }
  AlphaScan scan;
  const bool ok = rle ? DecodeRle(Stream, Layout, Target, AvailableBytes, Bitmap, Progress)
                      : DecodeRows(Stream, Layout, Target, Bitmap,
                                   wantAlpha ? plane.get() : nullptr, scan, Progress, FormatName);
  if (Target.format == vk32RGB && plane) {  // the fourth bytes tell the alpha state
    for (int y = 0; y < Layout.height; ++y) {
      const uint8_t* row = Bitmap.Scanline(y);
      uint8_t* a = plane->Scanline(y);
      for (int x = 0; x < Layout.width; ++x) a[x] = row[4 * x + 3];
      scan.Row(a, Layout.width);
    }
  }
  // Set after a failed decode too, so the state then describes the rows as far as they were
  // scanned.
  if (scanAlpha && AlphaState != nullptr) *AlphaState = scan.State();
  if (wantAlpha) *Alpha = std::move(plane);
  return ok;
}

}  // namespace tessaly::bmp
