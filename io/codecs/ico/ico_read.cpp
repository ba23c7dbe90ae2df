// Icon and cursor reader: the directory, then one entry, a PNG stream (through the PNG codec)
// or a DIB (rows through the BMP codec's DecodeDib) followed by its AND mask.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/codecs/bmp/bmp_dib.h"
#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/ico/ico_format.h"
#include "io/codecs/ico/icofilter.h"
#include "io/codecs/png/pngfilt.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace ico;

namespace {

// The arguments and results shared by the steps of one read. The references lead straight to the
// caller's objects, so values set before a failure remain visible there.
struct Reading {
  TStream& s;
  TVkBitmap& bmp;
  TIOParams& p;
  TProgressRec& progress;
  bool cursor;
  bool noAlphaMask;
  bool paramsOnly;
  std::string name;  // "ICO" or "CUR"

  // Always answers false, so that a step can record the error and leave in one statement.
  bool Fail(TIOErrorCause cause, const std::string& text) {
    progress.Fail(cause, name + ": " + text);
    return false;
  }
};

// Pixels per metre to pixels per inch: 3780 / 100 * 2.54 = 96.012, rounded to 96.
int DpiOf(int32_t pelsPerMeter) {
  return static_cast<int>(Round(static_cast<double>(pelsPerMeter) / 100.0 * 2.54));
}

// The AND mask of a w x h image at the stream position: bit 1 = transparent, rows bottom-up
// (top-down when the colour rows are). Missing bytes count as opaque; whole tells whether
// every byte was there.
struct AndMask {
  std::vector<uint8_t> bits;
  int64_t rowBytes = 0;
  int height = 0;
  bool topDown = false;
  bool whole = false;
  bool Transparent(int x, int y) const {
    // y counts from the top of the picture, so in a bottom-up mask of 32 rows y = 0 reads stored
    // row 31.
    const int fileRow = topDown ? y : height - 1 - y;
    return RowBit(bits.data() + fileRow * rowBytes, x);
  }
};

// The buffer is zeroed before reading, which is what makes missing bytes opaque, and a negative
// read result counts as nothing read. Mask rows are padded like other DIB rows: 33 pixels take 8
// bytes.
AndMask ReadAndMask(TStream& s, int w, int h, bool topDown) {
  AndMask m;
  m.rowBytes = bmp::RowBytes(w, 1);
  m.height = h;
  m.topDown = topDown;
  const int64_t need = m.rowBytes * h;
  m.bits.assign(static_cast<size_t>(need), 0);
  const int64_t got = std::max<int64_t>(s.Read(m.bits.data(), need), 0);
  m.whole = got == need;
  return m;
}

// One DIB image at the stream position (its information header first). dirBits is the
// directory's bit count (0 when unknown), colorCount its colour count.
bool ReadDib(Reading& r, int dirBits, int colorCount, TIOMaskPtr& mask) {
  TStream& s = r.s;
  TIOParams& p = r.p;
  const int64_t at = s.Position();
  uint8_t hb[bmp::kMaxReadHeaderSize] = {};
  if (s.Read(hb, 4) != 4) return r.Fail(iecTruncated, "the file ends before the bitmap header");
  const uint32_t headerSize = bmp::GetLE(hb, 4);
  // The size field comes from the file; it is held against the bytes left from the header's start
  // before anything is read by it.
  if (headerSize < bmp::kCoreHeaderSize || headerSize > s.Size() - at)
    return r.Fail(iecInvalid, "bitmap header size " + std::to_string(headerSize) +
                                  " does not fit the " + std::to_string(s.Size()) + "-byte file");
  // A header longer than the buffer is read only in part, but the stream is then moved past its
  // full stated size, where masks or palette begin.
  const int64_t toRead = std::min<int64_t>(headerSize, bmp::kMaxReadHeaderSize);
  s.SetPosition(at);
  if (s.Read(hb, toRead) != toRead) return r.Fail(iecTruncated, "the bitmap header is cut short");
  bmp::InfoHeader h;
  h.Read(hb, headerSize);
  s.SetPosition(at + headerSize);
  // A core header has no compression field, so its rows are taken as uncompressed.
  if (h.IsCore()) h.compression = bmp::kBiRGB;
  p.DpiX = DpiOf(h.xPelsPerMeter);
  p.DpiY = DpiOf(h.yPelsPerMeter);
  p.FixDpi();

  // The bitmap header takes precedence, then the directory's bit count, then its colour count: 0,
  // 0 and 16 colours give 4 bits.
  int bits = h.bitCount != 0 ? h.bitCount : dirBits;
  if (bits == 0 && colorCount != 0) bits = BitsOfColorCount(colorCount);
  if (bits == 0) return r.Fail(iecInvalid, "the image has neither a bit count nor a colour count");
  if (bits > bmp::kMaxBitsPerPixel)
    return r.Fail(iecUnsupported, std::to_string(bits) + " bits per pixel are not supported");
  if (bits == 32) {
    p.BitsPerSample = 8, p.SamplesPerPixel = 4;
  } else if (bits > 8) {
    p.BitsPerSample = 8, p.SamplesPerPixel = 3;
  } else {
    p.BitsPerSample = bits, p.SamplesPerPixel = 1;
  }
  // Channel masks matter for 16 and 32 bits only; for other depths they stay zero.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (h.compression == bmp::kBiBitFields && (bits == 16 || bits == 32)) {
    if (h.HasOwnMasks()) {
      std::copy_n(h.masks, 4, masks);
    } else {
      // Here the three masks follow the header as 12 bytes of their own. They have to be consumed,
      // or the colour rows would be read 12 bytes too early; the fourth mask stays 0.
      uint8_t m[12];
      if (s.Read(m, 12) != 12) return r.Fail(iecTruncated, "the file ends inside the bit masks");
      for (int i = 0; i < 3; ++i) masks[i] = bmp::GetLE(m + 4 * i, 4);
    }
  } else if (h.compression != bmp::kBiRGB) {
    return r.Fail(iecUnsupported, "compression " + std::to_string(h.compression) +
                                      " inside an icon is not supported");
  } else if (bits == 16) {
    std::copy_n(bmp::kMasks16, 4, masks);
  } else if (bits == 32) {
    std::copy_n(bmp::kMasks32, 4, masks);
  }

  // The stored colour rows and AND mask decide the size (their height is doubled).
  if (h.height == INT32_MIN || h.width <= 0 || std::abs(h.height) / 2 <= 0)
    return r.Fail(iecInvalid, "the bitmap header gives " + std::to_string(h.width) + " x " +
                                  std::to_string(h.height) + " pixels for colour and mask");
  // A 32 x 32 icon stores height 64: 32 colour rows and 32 mask rows.
  const int w = h.width, hh = std::abs(h.height) / 2;
  const bool topDown = h.height < 0;

  std::vector<TRGB> palette;
  if (bits <= 8) {
    // A colour count of 0 or above 256 falls back to the full palette of the depth, 16 entries for
    // 4 bits. The count also decides where the colour rows start.
    uint32_t count = h.colorsUsed >= 1 && h.colorsUsed <= 256 ? h.colorsUsed : 1u << bits;
    const TVkPaletteEntryLayout layout = h.IsCore() ? pelBGR : pelBGRX;
    std::vector<uint8_t> raw(size_t(count) * PaletteEntryBytes(layout));
    if (s.Read(raw.data(), int64_t(raw.size())) != int64_t(raw.size()))
      return r.Fail(iecTruncated, "the file ends inside the palette");
    palette.resize(count);
    DecodePaletteEntries(raw.data(), int(count), layout, palette.data());
  }
  // Filled in before the paths divide, so that a parameters-only read reports the same palette and
  // size as a full one.
  p.ColorMap = palette;
  p.ColorMapCount = static_cast<int>(palette.size());
  p.Width = p.OriginalWidth = w;
  p.Height = p.OriginalHeight = hh;

  bmp::DibLayout layout;
  layout.width = w;
  layout.height = hh;
  layout.topDown = topDown;
  layout.bitCount = bits;
  layout.compression = h.compression;
  std::copy_n(masks, 4, layout.masks);
  layout.palette = palette;
  bmp::DibTarget target;
  const bool native = p.NativePixelFormat;
  // One bit stays vk1g whatever the caller prefers. Otherwise vk24RGB is used unless native
  // formats are wanted; then 4 and 8 bits become vk8p, 24 and 32 bits vk24RGB, and other depths
  // such as 16 are refused.
  if (bits == 1) {
    target.format = vk1g;
  } else if (!native) {
    target.format = vk24RGB;
  } else if (bits == 4 || bits == 8) {
    target.format = vk8p;
  } else if (bits == 24 || bits == 32) {
    target.format = vk24RGB;
  } else {
    if (r.paramsOnly) return true;  // the full read refuses it
    return r.Fail(iecUnsupported, "Unsupported pixel format");
  }
  target.collectAlpha = bits == 32;
  if (r.paramsOnly) {
    // The bitmap a full read gives, when it would succeed: its alpha comes from the AND mask
    // or (32 bits) the alpha values, which are read without decoding the colours.
    bmp::DibAlpha state = bmp::daNone;
    // When the probe fails, the call still succeeds but leaves HeaderPixelFormat and
    // HeaderHasAlpha unset by this path.
    if (!bmp::ProbeDib(s, layout, target, s.Remaining(), &state)) return true;
    const int64_t at = s.Position();
    // Steps over the colour rows to the mask, at most to the end of the stream: a 32 x 32 image of
    // 32 bits skips 128 * 32 = 4096 bytes. The position is put back afterwards.
    s.SetPosition(std::min(s.Size(), at + bmp::RowBytes(w, bits) * hh));
    const AndMask andMask = ReadAndMask(s, w, hh, topDown);
    s.SetPosition(at);
    // Up to 8 bits the AND mask always counts, even when cut short. At 16 and 24 bits it counts
    // only when complete, and at 32 bits only when complete and the stored alpha is all zero. The
    // full read below repeats this rule, and both must stay the same for the header facts to match
    // the decoded bitmap.
    const bool useAnd = bits <= 8 || (andMask.whole && (bits != 32 || state == bmp::daAllZero));
    bool opaque = true;
    if (bits == 32 && !useAnd) {
      opaque = state == bmp::daAllOpaque;
    } else if (useAnd) {
      for (int y = 0; y < hh && opaque; ++y)
        for (int x = 0; x < w && opaque; ++x) opaque = !andMask.Transparent(x, y);
    }
    p.HeaderPixelFormat = target.format;
    p.HeaderHasAlpha = !r.noAlphaMask && !opaque;
    return true;
  }
  TIOMaskPtr alpha;
  bmp::DibAlpha state = bmp::daNone;
  // The mask is read from where this call leaves the stream, so nothing may move the position
  // between the two.
  if (!bmp::DecodeDib(s, layout, target, s.Remaining(), r.bmp, &alpha, &state, r.progress,
                      r.name.c_str()))
    return false;
  const AndMask andMask = ReadAndMask(s, w, hh, topDown);

  auto plane = std::make_unique<TVkBitmap>();
  // Starts fully opaque, which is the outcome for 16 and 24 bits when the mask is incomplete.
  if (!plane->Allocate(w, hh, vk8g, 255)) return r.Fail(iecTooLarge, "cannot allocate the mask");
  const bool useAnd = bits <= 8 || (andMask.whole && (bits != 32 || state == bmp::daAllZero));
  if (bits == 32 && !useAnd) {
    // alpha was requested through collectAlpha, which is set for 32 bits only, the same condition
    // as here.
    plane = std::move(alpha);
  } else if (useAnd) {
    const TRGB bg = r.cursor ? p.CUR_Background : p.ICO_Background;
    const bool whiteBg = bg == TRGB{255, 255, 255};
    for (int y = 0; y < hh; ++y) {
      uint8_t* a = plane->Scanline(y);
      uint8_t* row = r.bmp.Scanline(y);
      for (int x = 0; x < w; ++x) {
        if (!andMask.Transparent(x, y)) continue;
        a[x] = 0;
        if (bits == 1) {  // the background for bit 0, the other of black and white for bit 1
          // With a white background each masked bit is inverted, 0 to 1 and 1 to 0; with another
          // background the stored bits already serve.
          if (whiteBg) SetRowBit(row, x, !RowBit(row, x));
        } else if (bits <= 8 && target.format == vk24RGB) {
          reinterpret_cast<TRGB*>(row)[x] = bg;
        }
      }
    }
  }
  if (!r.noAlphaMask) {
    // A plane that is 255 throughout is dropped, so an opaque image leaves mask as the caller
    // passed it.
    bool opaque = true;
    for (int y = 0; y < hh && opaque; ++y) {
      const uint8_t* a = plane->Scanline(y);
      opaque = std::all_of(a, a + w, [](uint8_t v) { return v == 255; });
    }
    if (!opaque) mask = std::move(plane);
  }
  return true;
}

// An entry's bytes as a stream of their own, so that the PNG reader sees nothing else.
bool ReadPngEntry(Reading& r, int64_t length) {
  std::vector<uint8_t> data(static_cast<size_t>(length));
  if (r.s.Read(data.data(), length) != length)
    return r.Fail(iecTruncated, "the PNG image is cut short");
  TBufferStream png(data.data(), length);
  PNGReadStream(png, r.bmp, r.p, r.paramsOnly, r.progress);
  // Failure of the PNG read is taken from the progress record.
  return !r.progress.IsAborting();
}

// Tells apart a bare resource, a plain bitmap and an icon or cursor file with a directory, then
// reads the one image asked for. Failures are recorded through Reading::Fail or by the codec
// called; there is no return value.
void ReadFile(Reading& r, TIOMaskPtr& mask) {
  TStream& s = r.s;
  TIOParams& p = r.p;
  // Directory offsets count from here and not from the stream's beginning, so an icon that starts
  // partway into a stream is read correctly.
  const int64_t start = s.Position();
  const int64_t size = s.Size() - start;
  // A resource has no directory, so ReadDib gets 0 for both the bit count and the colour count and
  // depends on the bitmap header alone.
  if (p.IsResource) {  // a bare resource: (cursor hot spot and) one DIB
    if (r.cursor) {
      uint8_t hot[kHotSpotSize];
      if (s.Read(hot, kHotSpotSize) != kHotSpotSize) {
        r.Fail(iecTruncated, "the resource ends before its hot spot");
        return;
      }
      p.CUR_XHotSpot = static_cast<int>(bmp::GetLE(hot, 2));
      p.CUR_YHotSpot = static_cast<int>(bmp::GetLE(hot + 2, 2));
    }
    p.SetImageIndex(0);
    p.SetImageCount(1);
    p.ICO_Format = vkifICO;
    // The size list is replaced only after success, as Width and Height come from ReadDib.
    if (ReadDib(r, 0, 0, mask)) {
      p.ICO_Sizes.fill(TIOSize{});
      p.ICO_Sizes[0] = TIOSize{p.Width, p.Height};
    }
    return;
  }
  uint8_t hb[kHeaderSize];
  if (s.Read(hb, kHeaderSize) != kHeaderSize) {
    r.Fail(iecTruncated, "the file ends inside its 6-byte header");
    return;
  }
  if (hb[0] == bmp::kMagic[0] && hb[1] == bmp::kMagic[1]) {  // a plain bitmap
    s.SetPosition(start);
    BMPReadStream(s, r.bmp, size, r.noAlphaMask, mask, false, r.paramsOnly, r.progress, p);
    return;
  }
  Header header;
  header.Read(hb);
  if (header.type != kTypeIcon && header.type != kTypeCursor) {
    r.Fail(iecInvalid, "type " + std::to_string(header.type) + " is neither icon nor cursor");
    return;
  }
  const int count = header.count;
  const int index = r.cursor ? p.CUR_ImageIndex : p.ICO_ImageIndex;
  if (index < 0 || index >= count) {
    r.Fail(iecInvalid, "image index " + std::to_string(index) + " is outside the file's " +
                           std::to_string(count) + " images");
    return;
  }
  p.SetImageCount(count);
  // At most kICOMaxEntries entries are normally listed, but the list is stretched to reach the
  // requested index when that lies further on.
  const int listed = std::max(std::min(count, kICOMaxEntries), index + 1);
  const int64_t directoryEnd = kHeaderSize + int64_t(listed) * kEntrySize;
  if (directoryEnd > size) {
    r.Fail(iecTruncated, "the directory of " + std::to_string(count) + " entries ends beyond the " +
                             std::to_string(size) + "-byte file");
    return;
  }
  std::vector<uint8_t> dir(static_cast<size_t>(directoryEnd - kHeaderSize));
  s.ReadBuffer(dir.data(), int64_t(dir.size()));
  std::vector<Entry> entries(static_cast<size_t>(listed));
  p.ICO_Sizes.fill(TIOSize{});
  int pngs = 0, dibs = 0;
  for (int i = 0; i < listed; ++i) {
    Entry& e = entries[size_t(i)];
    e.Read(dir.data() + size_t(i) * kEntrySize);
    // The fixed arrays in Params stop at kICOMaxEntries; a later entry is still decoded because it
    // may be the requested one.
    if (i >= kICOMaxEntries) continue;
    if (e.reserved != 0 && e.width != e.height) {
      r.Fail(iecInvalid, "entry " + std::to_string(i) + " has reserved byte " +
                             std::to_string(e.reserved) + " and is not square");
      return;
    }
    p.ICO_Sizes[size_t(i)] = TIOSize{e.Width(), e.Height()};
    // In a cursor this field is the hot spot's y, so the depth can come only from the colour
    // count: 16 colours give 4 bits. An icon with neither is listed as 24 bits, a cursor as 0.
    int bits = r.cursor ? 0 : e.bitCount;
    if (bits == 0 && e.colorCount != 0)
      bits = e.colorCount == 255 ? 8 : BitsOfColorCount(e.colorCount);
    if (bits == 0 && !r.cursor) bits = 24;
    p.ICO_BitCount[size_t(i)] = bits;
    uint8_t sig[8];
    // Widened to 64 bits so that an offset near the 32-bit limit cannot wrap. Entries whose
    // signature lies outside the file are left out of both counts.
    if (e.offset + int64_t(8) <= size) {
      s.SetPosition(start + e.offset);
      if (s.Read(sig, 8) == 8) ++(IsPng(sig) ? pngs : dibs);
    }
  }
  const Entry& e = entries[size_t(index)];
  // This bound holds for PNG entries too and guarantees that the signature can be read below.
  if (e.offset + int64_t(kDibHeaderSize) >= size) {
    r.Fail(iecInvalid, "image " + std::to_string(index) + " at offset " + std::to_string(e.offset) +
                           " lies beyond the " + std::to_string(size) + "-byte file");
    return;
  }
  if (r.cursor) {
    p.CUR_XHotSpot = e.planes;
    p.CUR_YHotSpot = e.bitCount;
  }
  s.SetPosition(start + e.offset);
  uint8_t sig[8];
  s.ReadBuffer(sig, 8);
  // The signature was only peeked at; both readers expect to start at the image's first byte.
  s.SetPosition(start + e.offset);
  const bool png = IsPng(sig);
  if (png) {
    const int64_t left = size - e.offset;
    // A stated length of 0 means everything up to the end of the file, and a length reaching
    // beyond it is cut to what is left.
    ReadPngEntry(r, e.bytes != 0 ? std::min<int64_t>(e.bytes, left) : left);
    // Set again because PNGReadStream works on the same Params, while the count reported here is
    // that of the directory.
    p.SetImageCount(count);
  } else {
    // For a cursor the directory's bit count is passed as 0, meaning unknown, because the field
    // holds a hot spot coordinate.
    ReadDib(r, r.cursor ? 0 : e.bitCount, e.colorCount, mask);
  }
  // vkifAuto stands for a file in which both kinds were counted; otherwise the format is that of
  // the image just read.
  p.ICO_Format = pngs > 0 && dibs > 0 ? vkifAuto : png ? vkifPNG : vkifICO;
}

}  // namespace

// Differs from CURReadStream only in the cursor flag and the message prefix; the flag selects the
// ICO_ or CUR_ parameters and the meaning of two directory fields.
void ICOReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, int /*Mode*/,
                   bool NoAlphaMask, TIOMaskPtr& Mask, TProgressRec& Progress, bool ParamsOnly) {
  Reading r{Stream, Bitmap, Params, Progress, false, NoAlphaMask, ParamsOnly, "ICO"};
  ReadFile(r, Mask);
}

void CURReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NoAlphaMask,
                   TIOMaskPtr& Mask, TProgressRec& Progress, bool ParamsOnly) {
  Reading r{Stream, Bitmap, Params, Progress, true, NoAlphaMask, ParamsOnly, "CUR"};
  ReadFile(r, Mask);
}

}  // namespace tessaly
