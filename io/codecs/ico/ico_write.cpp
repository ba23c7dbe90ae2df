// Icon and cursor writer: one image per requested size and bit depth, each a DIB with its AND
// mask or a PNG stream (through the PNG codec). Entries are encoded in memory first, so the
// directory is written once, complete.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/ico/ico_format.h"
#include "io/codecs/ico/icofilter.h"
#include "io/codecs/png/pngfilt.h"
#include "io/vktwocolor.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace ico;

namespace {

// One finished image held in memory until the byte counts of all are known. For a PNG entry, bits
// is what the codec reports and can differ from the depth asked for.
struct Encoded {
  std::vector<uint8_t> data;
  int width = 0, height = 0;
  int bits = 0;
};

// The written depth of a requested bit count (0: the parameters' bits per pixel).
int DepthOf(int bitCount, const TIOParams& p) {
  // Eight bits times three samples gives 24 when bitCount is 0. Depths without a case of their
  // own, such as 2 or 16, are written as 24.
  switch (bitCount == 0 ? p.BitsPerSample * p.SamplesPerPixel : bitCount) {
    case 1:
      return 1;
    case 4:
      return 4;
    case 8:
      return 8;
    case 32:
      return 32;
    default:
      return 24;
  }
}

int32_t PelsPerMeter(int dpi) {
  // At 96 dpi this is 96 / 2.54 * 100 = 3779.5, stored as 3780.
  return static_cast<int32_t>(Round(static_cast<double>(dpi) / 2.54 * 100.0));
}

void Put(std::vector<uint8_t>& out, const std::vector<TRGB>& palette) {
  const size_t at = out.size();
  out.resize(at + palette.size() * PaletteEntryBytes(pelBGRX));
  EncodePaletteEntries(palette.data(), int(palette.size()), pelBGRX, out.data() + at);
}

// A DIB entry: header with doubled height, palette, colour rows and AND mask, bottom-up.
void EncodeDib(TVkBitmap& img, int bits, TIOParams& p, std::vector<uint8_t>& out) {
  const int w = img.Width(), h = img.Height();
  TVkBitmap* alpha = img.AlphaChannelOpt();
  const int64_t colourRow = bmp::RowBytes(w, bits), maskRow = bmp::RowBytes(w, 1);
  bmp::InfoHeader ih;
  ih.width = w;
  // The height counts the colour rows and the mask rows together, while imageSize leaves out the
  // palette. A 32 x 32 entry at 32 bits has height 64 and (128 + 4) * 32 = 4224 bytes.
  ih.height = 2 * h;
  ih.bitCount = static_cast<uint16_t>(bits);
  ih.imageSize = static_cast<uint32_t>((colourRow + maskRow) * h);
  ih.xPelsPerMeter = PelsPerMeter(p.DpiX);
  ih.yPelsPerMeter = PelsPerMeter(p.DpiY);
  out.resize(bmp::kInfoHeaderSize);
  ih.Write(out.data());

  std::unique_ptr<TVkBitmap> work;
  TVkBitmap* src = &img;
  std::vector<uint8_t> row(static_cast<size_t>(colourRow));
  // Only alpha 255 is opaque: a pixel at 254 already gets palette index 0 at 4 or 8 bits and a set
  // mask bit at every depth.
  auto opaque = [&](int x, int y) { return alpha == nullptr || alpha->Scanline(y)[x] == 255; };
  if (bits == 1) {
    TRGB pal[2] = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    // A vk1g bitmap is copied bit for bit under the black and white palette. Other formats go
    // through MakeTwoColorCopy, which is handed pal, so the palette is written after it.
    if (img.PixelFormat() != vk1g) {
      work = MakeTwoColorCopy(img, pal);
      src = work.get();
    }
    Put(out, {pal[0], pal[1]});
    for (int y = h - 1; y >= 0; --y) {
      std::fill(row.begin(), row.end(), 0);
      std::copy_n(src->Scanline(y), VkUsedRowBytes(w, 1), row.begin());
      out.insert(out.end(), row.begin(), row.end());
    }
  } else {
    // The loops below read rows as TRGB. The conversion works on a copy owned by work, which must
    // outlive src; opaque keeps reading the alpha of img.
    if (img.PixelFormat() != vk24RGB) {
      work = std::make_unique<TVkBitmap>(img);
      work->SetPixelFormat(vk24RGB);
      src = work.get();
    }
    if (bits <= 8) {  // entry 0 is the transparent colour, the quantizer's colours follow
      // At 4 bits the table has 16 entries: black at 0 and at most 15 quantized colours from 1 on,
      // so unused places stay black.
      const int n = 1 << bits;
      const TWriterPalette choice(*src, n - 1, alpha, 255);
      std::vector<TRGB> palette(size_t(n), TRGB{0, 0, 0});
      std::copy(choice.Colors().begin(), choice.Colors().end(), palette.begin() + 1);
      Put(out, palette);
      // The caller gets the colours without the transparent entry. Each palette entry overwrites
      // the map, so after several the last one remains.
      p.ColorMap.assign(palette.begin() + 1, palette.end());
      p.ColorMapCount = n - 1;
      std::vector<uint8_t> idx(static_cast<size_t>(w));
      for (int y = h - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const TRGB* px = reinterpret_cast<const TRGB*>(src->Scanline(y));
        // Quantizer index 4 is stored as 5, because entry 0 is taken. Transparent pixels get 0,
        // black, which together with a set mask bit leaves the background unchanged.
        for (int x = 0; x < w; ++x)
          idx[size_t(x)] = uint8_t(opaque(x, y) ? choice.Index(px[x]) + 1 : 0);
        PackIndices(idx.data(), bits, w, row.data());
        out.insert(out.end(), row.begin(), row.end());
      }
    } else {
      for (int y = h - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const TRGB* px = reinterpret_cast<const TRGB*>(src->Scanline(y));
        const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
        for (int x = 0; x < w; ++x) {
          // The step is 3 or 4 bytes. A 32-bit entry from a bitmap without alpha gets 255
          // everywhere, since zeros would make it fully transparent.
          uint8_t* o = row.data() + size_t(x) * (bits / 8);
          o[0] = px[x].b, o[1] = px[x].g, o[2] = px[x].r;
          if (bits == 32) o[3] = a ? a[x] : 255;
        }
        out.insert(out.end(), row.begin(), row.end());
      }
    }
  }
  // The mask follows the colour rows at every depth, 32 bits included, and in the same bottom-up
  // order. A set bit means transparent.
  std::vector<uint8_t> mrow(static_cast<size_t>(maskRow));
  for (int y = h - 1; y >= 0; --y) {
    std::fill(mrow.begin(), mrow.end(), 0);
    for (int x = 0; x < w; ++x)
      if (!opaque(x, y)) SetRowBit(mrow.data(), x, true);
    out.insert(out.end(), mrow.begin(), mrow.end());
  }
}

// A PNG entry at the depth; bits receives what the PNG codec wrote.
bool EncodePng(TVkBitmap& img, int depth, const TIOParams& p, TProgressRec& progress, Encoded& e) {
  // The sample fields are changed on a copy, so the next entry still sees the caller's values.
  // Depth 32 becomes 4 samples of 8 bits, depth 4 one sample of 4.
  TIOParams pp = p;
  pp.SamplesPerPixel = depth == 32 ? 4 : depth == 24 ? 3 : 1;
  pp.BitsPerSample = depth >= 24 ? 8 : depth;
  TMemoryStream s;
  PNGWriteStream(s, img, pp, progress);
  if (progress.IsAborting()) return false;
  e.data.assign(s.Memory(), s.Memory() + s.Size());
  e.bits = pp.BitsPerSample * pp.SamplesPerPixel;
  return true;
}

// Works in three passes: encode every entry, build the directory from the resulting byte counts,
// then write. A refused size or a failed PNG therefore leaves the output stream untouched.
void WriteFile(TStream& s, TVkBitmap& bitmap, TIOParams& p, std::span<const int> bitCounts,
               std::span<const TIOSize> sizes, TProgressRec& progress, bool cursor) {
  const char* name = cursor ? "CUR" : "ICO";
  std::vector<TIOSize> want(sizes.begin(), sizes.end());
  std::vector<int> bits(bitCounts.begin(), bitCounts.end());
  // Sizes beyond kICOMaxEntries are dropped without an error. The bit counts are cut or filled to
  // the same length, and a filled-in 0 makes DepthOf use the parameters.
  want.resize(std::min<size_t>(want.size(), kICOMaxEntries));
  bits.resize(want.size(), 0);
  if (want.empty() && !bitmap.IsEmpty()) {  // no sizes asked for: the image at its own size
    // The longer side is brought down to 256 and the other follows: 1000 x 500 becomes 256 x 128.
    // For 2000 x 3 the short side would come to 0, so it is raised to 1.
    const int w = bitmap.Width(), h = bitmap.Height(), side = std::max(w, h);
    want.push_back(side <= kMaxSide ? TIOSize{w, h}
                                    : TIOSize{std::max(1, int(int64_t(w) * kMaxSide / side)),
                                              std::max(1, int(int64_t(h) * kMaxSide / side))});
    bits.push_back(p.ICO_BitCount[0]);
  }
  std::vector<Encoded> entries;
  for (size_t i = 0; i < want.size(); ++i) {
    if (progress.IsAborting()) return;
    progress.Report(static_cast<int>(i * 100 / want.size()));
    const TIOSize sz = want[i];
    if (sz.cx < 1 || sz.cy < 1 || sz.cx > kMaxSide || sz.cy > kMaxSide) {
      progress.Fail(iecUnsupported, std::string(name) + ": entry " + std::to_string(i) +
                                        " asks for " + std::to_string(sz.cx) + " x " +
                                        std::to_string(sz.cy) +
                                        " pixels; an entry holds 1 to 256 on each side");
      return;
    }
    // Every entry starts from the full bitmap, so its quality does not depend on the order of the
    // sizes. A two-level bitmap is resampled without a filter, as it has no room for blended
    // values.
    TVkBitmap copy(bitmap);
    if (copy.Width() != sz.cx || copy.Height() != sz.cy)
      copy.Resample(sz.cx, sz.cy, copy.PixelFormat() == vk1g ? rfNone : rfFastLinear);
    Encoded e;
    e.width = sz.cx;
    e.height = sz.cy;
    const int depth = DepthOf(bits[i], p);
    const bool png = p.ICO_Format == vkifPNG ||
                     (p.ICO_Format == vkifAuto && (sz.cx >= kMaxSide || sz.cy >= kMaxSide));
    if (png) {
      if (!EncodePng(copy, depth, p, progress, e)) return;
    } else {
      EncodeDib(copy, depth, p, e.data);
      e.bits = depth;
    }
    entries.push_back(std::move(e));
  }

  Header header;
  header.type = cursor ? kTypeCursor : kTypeIcon;
  header.count = static_cast<uint16_t>(entries.size());
  std::vector<uint8_t> head(kHeaderSize + entries.size() * kEntrySize);
  header.Write(head.data());
  // The first image starts right after the directory: with two entries at 6 + 2 * 16 = 38.
  int64_t offset = int64_t(head.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Encoded& en = entries[i];
    Entry d;
    // The side fields are single bytes, so 256 is stored as 0.
    d.width = static_cast<uint8_t>(en.width == kMaxSide ? 0 : en.width);
    d.height = static_cast<uint8_t>(en.height == kMaxSide ? 0 : en.height);
    if (en.bits >= 24) {
      d.planes = 1;
      d.bitCount = static_cast<uint16_t>(en.bits);
    } else {
      // At 4 bits this is 16; at 8 bits 256 does not fit the byte and 255 is stored.
      d.colorCount = static_cast<uint8_t>(std::min(1 << en.bits, 255));
    }
    // In a cursor these two fields hold the hot spot and replace the planes and depth set above.
    // With x = 16 in a 32-pixel bitmap, a 64-pixel entry gets 32. The clamp keeps the point inside
    // the entry, and the floor of 1 avoids dividing by zero for an empty bitmap.
    if (cursor) {  // the hot spot, scaled to the entry
      const int sw = std::max(1, bitmap.Width()), sh = std::max(1, bitmap.Height());
      d.planes = static_cast<uint16_t>(
          std::clamp<int64_t>(int64_t(p.CUR_XHotSpot) * en.width / sw, 0, en.width - 1));
      d.bitCount = static_cast<uint16_t>(
          std::clamp<int64_t>(int64_t(p.CUR_YHotSpot) * en.height / sh, 0, en.height - 1));
    }
    d.bytes = static_cast<uint32_t>(en.data.size());
    d.offset = static_cast<uint32_t>(offset);
    d.Write(head.data() + kHeaderSize + i * kEntrySize);
    offset += int64_t(en.data.size());
  }
  // By now offset is the size of the whole file. The 32-bit casts above may have wrapped, but this
  // test comes before the first write, so such a directory never reaches the stream.
  if (offset > UINT32_MAX) {
    progress.Fail(iecTooLarge, std::string(name) + ": the entries exceed 4 GiB");
    return;
  }
  auto put = [&](const std::vector<uint8_t>& b) {
    // A short write counts as a failure; whatever was written before it stays in the stream.
    if (s.Write(b.data(), int64_t(b.size())) == int64_t(b.size())) return true;
    progress.Fail(iecIOError, std::string(name) + ": writing failed");
    return false;
  };
  if (!put(head)) return;
  for (const Encoded& en : entries)
    if (!put(en.data)) return;
  progress.Report(100);
}

}  // namespace

void ICOWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    std::span<const int> BitCounts, std::span<const TIOSize> Sizes,
                    TProgressRec& Progress) {
  WriteFile(Stream, Bitmap, Params, BitCounts, Sizes, Progress, false);
}

void CURWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    std::span<const int> BitCounts, std::span<const TIOSize> Sizes,
                    TProgressRec& Progress) {
  WriteFile(Stream, Bitmap, Params, BitCounts, Sizes, Progress, true);
}

}  // namespace tessaly
