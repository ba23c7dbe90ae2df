// Targa reader: types 1, 2, 3 and their run-length forms 9, 10, 11; the version 2 footer and
// extension area into TIOParams; 32-bit pixels and maps (and gray with alpha) as a mask.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbitmaprows.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkrunlength.h"
#include "io/codecs/tga/tga_facts.h"
#include "io/codecs/tga/vktgafil.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace tga;

namespace {

// A zero-terminated text field of at most n bytes.
std::string FieldText(const uint8_t* p, int n) {
  // If there is no zero byte, find returns p + n and the whole field is taken, so the read never
  // passes the field's end.
  return std::string(reinterpret_cast<const char*>(p), std::find(p, p + n, uint8_t(0)) - p);
}

// The footer and extension area of a version 2 file; the stream position is left as it was.
void ReadExtension(TStream& s, int64_t start, int64_t size, TIOParams& p) {
  // Below 44 bytes a header and a footer can't both fit, and the seek to the footer could land
  // before the image's start.
  if (size - start < kHeaderSize + kFooterSize) return;
  uint8_t footer[kFooterSize];
  s.SetPosition(size - kFooterSize);
  if (s.Read(footer, kFooterSize) != kFooterSize) return;
  // Compares the 17 visible characters; the zero byte after them is not required. The first four
  // footer bytes hold the offset used below.
  if (std::memcmp(footer + 8, kSignature, kSignatureSize - 1) != 0) return;
  // The offset counts from the image's start, not from the stream's. The sum is made in 64 bits,
  // so a huge offset can't wrap round and pass the range test.
  const int64_t at = start + LE32(footer);
  // An offset of 0 means no extension area; one that does not fit before the footer is ignored.
  if (LE32(footer) == 0 || at + kExtensionSize > size - kFooterSize) return;
  uint8_t e[kExtensionSize];
  s.SetPosition(at);
  if (s.Read(e, kExtensionSize) != kExtensionSize) return;
  p.TGA_Author = FieldText(e + kExtAuthor, kExtTextSize);
  // The stamp holds month, day, year in that order. If one field is out of range, such as month 0
  // in an empty stamp, the date preset by the caller stays.
  const int month = LE16(e + kExtStamp), day = LE16(e + kExtStamp + 2),
            year = LE16(e + kExtStamp + 4), hour = LE16(e + kExtStamp + 6),
            minute = LE16(e + kExtStamp + 8), second = LE16(e + kExtStamp + 10);
  if (year >= 1 && year <= 2499 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
      hour < 24 && minute < 60 && second < 60)
    p.TGA_Date = TIODateTime{year, month, day, hour, minute, second};
  p.TGA_ImageName = FieldText(e + kExtJob, kExtTextSize);
  // The file stores 0, red, green, blue, while TRGB is filled blue first, hence the falling
  // offsets.
  p.TGA_Background = TRGB{e[kExtKeyColor + 3], e[kExtKeyColor + 2], e[kExtKeyColor + 1]};
  const int an = LE16(e + kExtAspect), ad = LE16(e + kExtAspect + 2);
  // A zero in either half means no ratio is given, and the preset 1 stays. The gamma below follows
  // the same rule: 22 over 10 gives 2.2.
  if (an != 0 && ad != 0) p.TGA_AspectRatio = double(an) / ad;
  const int gn = LE16(e + kExtGamma), gd = LE16(e + kExtGamma + 2);
  if (gn != 0 && gd != 0) p.TGA_Gamma = double(gn) / gd;
}

// How a row of file pixels becomes blue, green, red (and alpha).
enum TPixelKind { pkPacked, pkMapped, pkGray, pkGrayAlpha, pk555, pkBGR, pkBGRA };

// Converts one row of file pixels at a time, for both the full read and the header-only pass, so
// that the two agree on alpha. TGAReadStream must set the kind, the depth and, for mapped images,
// the lookup before the first row is converted.
struct TRowDecoder {
  TPixelKind kind;
  int depth;
  TVkPaletteLookup lookup;
  // Indexed by pixel value, not by position in the file's map.
  uint8_t mapAlpha[256];
  std::vector<uint8_t> scratch;

  // The source must hold a full row in file layout. A null alpha means the caller wants none.
  // Kinds without alpha leave that row untouched, so the caller passes one only for kinds that
  // fill it. Mirroring is left to the caller.
  void ToRow(const uint8_t* src, int width, uint8_t* dest, uint8_t* alpha) {
    auto* rgb = reinterpret_cast<TRGB*>(dest);
    switch (kind) {
      case pkPacked:
        if (depth == 1) {  // a 1-bit bitmap takes the bits as they are
          std::memcpy(dest, src, size_t(PackedRowBytes(width, 1)));
          return;
        }
        // Indices are spread to one per byte first, so the colour and alpha lookups can share
        // them.
        scratch.resize(size_t(width));
        UnpackIndices(src, depth, width, scratch.data());
        IndicesToBGR(scratch.data(), width, lookup, rgb);
        if (alpha)
          for (int x = 0; x < width; ++x) alpha[x] = mapAlpha[scratch[x]];
        return;
      case pkMapped:
        IndicesToBGR(src, width, lookup, rgb);
        if (alpha)
          for (int x = 0; x < width; ++x) alpha[x] = mapAlpha[src[x]];
        return;
      case pkGray:
        GrayToBGR(src, width, rgb);
        return;
      case pkGrayAlpha:
        for (int x = 0; x < width; ++x) {
          rgb[x] = TRGB{src[2 * x], src[2 * x], src[2 * x]};
          if (alpha) alpha[x] = src[2 * x + 1];
        }
        return;
      case pk555:
        for (int x = 0; x < width; ++x) rgb[x] = Expand555(LE16(src + 2 * x));
        return;
      case pkBGR:
        std::memcpy(dest, src, size_t(width) * 3);
        return;
      case pkBGRA:
        for (int x = 0; x < width; ++x) {
          rgb[x] = TRGB{src[4 * x], src[4 * x + 1], src[4 * x + 2]};
          if (alpha) alpha[x] = src[4 * x + 3];
        }
        return;
    }
  }
};

}  // namespace

void TGAReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NoAlphaMask,
                   TIOMaskPtr& Mask, bool ParamsOnly, TProgressRec& Progress) {
  Mask.reset();
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size();
  // The presets come before ReadExtension, which overwrites only what the file provides. Otherwise
  // values from an earlier read into the same Params would remain.
  Params.TGA_Author.clear();
  Params.TGA_ImageName.clear();
  Params.TGA_Date = TIODateTime::Now();
  Params.TGA_Background = TRGB{0, 0, 0};
  Params.TGA_AspectRatio = 1;
  Params.TGA_Gamma = 2.2;
  ReadExtension(Stream, start, size, Params);

  // ReadExtension can leave the stream at the footer or the extension area, so the header needs
  // this seek.
  Stream.SetPosition(start);
  uint8_t hb[kHeaderSize];
  if (Stream.Read(hb, kHeaderSize) != kHeaderSize) {
    Progress.Fail(iecTruncated, "TGA header needs 18 bytes but the data holds only " +
                                    std::to_string(std::max<int64_t>(0, size - start)));
    return;
  }
  THeader h;
  h.Read(hb);
  Params.TGA_XPos = h.XOrigin;
  Params.TGA_YPos = h.YOrigin;
  if (!h.KnownTypeAndDepth()) {
    Progress.Fail("TGA header has image type " + std::to_string(h.ImageType) + " and depth " +
                  std::to_string(h.PixelDepth) + ", not a Targa image");
    return;
  }
  const uint8_t type = h.BaseType();
  const int depth = h.PixelDepth;
  // The forms this reader decodes; the rest are valid Targa it does not read.
  const bool mapped = type == kTypeMapped && (depth == 8 || (depth == 4 && !h.Compressed()));
  const bool gray =
      type == kTypeGray && (depth == 8 || depth == 16 || (depth == 1 && !h.Compressed()));
  const bool truecolor = type == kTypeTrueColor && depth >= 16;
  if (!mapped && !gray && !truecolor) {
    Progress.Fail(iecUnsupported, "TGA image type " + std::to_string(h.ImageType) + " with depth " +
                                      std::to_string(depth) + " is not supported");
    return;
  }
  if (mapped && h.ColorMapType != 1) {
    Progress.Fail("TGA colour-mapped image has no colour map (map type " +
                  std::to_string(h.ColorMapType) + ")");
    return;
  }
  // Checked for images that don't use their map as well, because the entry size decides how many
  // bytes lie before the pixels.
  if (h.ColorMapType == 1 && h.MapEntryBits != 15 && h.MapEntryBits != 16 && h.MapEntryBits != 24 &&
      h.MapEntryBits != 32) {
    Progress.Fail("TGA colour map entry size is " + std::to_string(h.MapEntryBits) +
                  " bits (15, 16, 24 or 32 expected)");
    return;
  }

  // The limit is what follows the header, so Remaining can be used below to judge the sizes the
  // file claims.
  TVkByteReader in(Stream, size - (start + kHeaderSize));
  std::vector<uint8_t> id(h.IdLength);
  if (in.Read(id.data(), id.size()) != id.size()) {
    Progress.Fail(iecTruncated, "TGA image ID of " + std::to_string(h.IdLength) +
                                    " bytes runs past the end of the data");
    return;
  }
  Params.TGA_Descriptor = FieldText(id.data(), int(id.size()));

  TRowDecoder dec;
  // Pixel values outside the map keep 255, which makes them opaque black.
  std::fill(dec.mapAlpha, dec.mapAlpha + 256, uint8_t(255));
  bool mapAlpha = false;
  Params.ColorMap.clear();
  Params.ColorMapCount = 0;
  Params.TGA_GrayLevel = false;
  if (h.ColorMapType == 1) {
    // Entries of 15 bits take 2 bytes, so 256 of them need 512. The claim is checked before the
    // buffer is allocated. A map that the pixels don't use is read too, which brings the reader to
    // the first pixel.
    const int64_t mapBytes = int64_t(h.MapLength) * h.MapEntryBytes();
    if (!CheckClaimedBytes(Progress, "TGA", "colour map", mapBytes, in.Remaining())) return;
    std::vector<uint8_t> raw(static_cast<size_t>(mapBytes));
    in.Read(raw.data(), raw.size());
    const TVkPaletteEntryLayout layout = h.MapEntryBits == 32   ? pelBGRA
                                         : h.MapEntryBits == 24 ? pelBGR
                                                                : pelRGB555;
    std::vector<TRGB> map(h.MapLength);
    std::vector<uint8_t> alpha(h.MapLength);
    DecodePaletteEntries(raw.data(), h.MapLength, layout, map.data(), alpha.data());
    mapAlpha = layout == pelBGRA;
    if (mapped) {
      // Pixel value v names entry v - first; values outside the map give black.
      std::vector<TRGB> table(256, TRGB{0, 0, 0});
      // With a first index of 250 and 16 entries, only entries 0 to 5 are placed, at 250 to 255;
      // an 8-bit pixel can't name the others.
      for (int i = 0; i < h.MapLength && h.MapFirst + i < 256; ++i) {
        table[h.MapFirst + i] = map[i];
        dec.mapAlpha[h.MapFirst + i] = alpha[i];
      }
      dec.lookup.Assign(table);
    }
    Params.ColorMap = map;
    Params.ColorMapCount = h.MapLength;
  }
  // A map with alpha in a true-colour file says nothing about the pixels, so it must not cause a
  // mask.
  if (!mapped) mapAlpha = false;
  // The gray ramp replaces any map the file carried.
  if (gray && depth == 8) {
    dec.lookup.Assign(GrayRamp(256));
    Params.ColorMap = GrayRamp(256);
    Params.ColorMapCount = 256;
    Params.TGA_GrayLevel = true;
  }
  if (depth == 1) {
    Params.ColorMap = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    Params.ColorMapCount = 2;
  }

  Params.TGA_Compressed = h.Compressed();
  Params.Width = Params.OriginalWidth = h.Width;
  Params.Height = Params.OriginalHeight = h.Height;
  Params.DpiX = Params.DpiY = IODefaults().DefaultDPI;
  Params.SetImageCount(1);
  switch (depth) {
    case 1:
      Params.BitsPerSample = 1, Params.SamplesPerPixel = 1;
      break;
    case 4:
      Params.BitsPerSample = 4, Params.SamplesPerPixel = 1;
      break;
    case 8:
      Params.BitsPerSample = 8, Params.SamplesPerPixel = 1;
      break;
    case 16:
      if (gray)
        Params.BitsPerSample = 8, Params.SamplesPerPixel = 2;
      else
        Params.BitsPerSample = 5, Params.SamplesPerPixel = 3;
      break;
    case 24:
      Params.BitsPerSample = 8, Params.SamplesPerPixel = 3;
      break;
    default:
      Params.BitsPerSample = 8, Params.SamplesPerPixel = 4;
  }

  const int unit = (depth + 7) / 8;
  // At best a run packet gives 128 pixels for one count byte and one pixel value: for 24 bits that
  // is 128 / 4 = 32 pixels per byte.
  const double perByte = h.Compressed() ? 128.0 / (1 + unit) : PixelsPerByteUncompressed(depth);
  // Depth is tested first, because a 4-bit mapped image also satisfies mapped but needs its
  // indices unpacked.
  dec.kind = depth < 8            ? pkPacked
             : mapped             ? pkMapped
             : gray && depth == 8 ? pkGray
             : gray               ? pkGrayAlpha
             : depth == 16        ? pk555
             : depth == 24        ? pkBGR
                                  : pkBGRA;
  dec.depth = depth;
  const bool hasAlpha = depth == 32 || mapAlpha || dec.kind == pkGrayAlpha;
  const size_t rowBytes =
      depth < 8 ? size_t(PackedRowBytes(h.Width, depth)) : size_t(h.Width) * unit;
  if (ParamsOnly) {
    // The bitmap a full read gives, when it would succeed. Its alpha mask stays only where some
    // alpha value is not 0, and run-length rows may end early: those rows are read, through one
    // scratch row, until both are known.
    if (!CheckImageAllocation(TProgressRec{}, "TGA", h.Width, h.Height, in.Remaining(), perByte))
      return;
    // Raw rows have a fixed size, so their completeness follows from the byte count; compressed
    // ones must be decoded to find out.
    if (!h.Compressed() && in.Remaining() < int64_t(rowBytes) * h.Height) return;
    const bool withAlpha = hasAlpha && !NoAlphaMask;
    bool alphaSeen = false;
    if (withAlpha || h.Compressed()) {
      std::vector<uint8_t> row(rowBytes), rgb(size_t(h.Width) * 3), alpha(size_t(h.Width));
      TVkPacketRunDecoder rle(unit);
      // A raw image can stop at the first alpha value that is not 0. A compressed one goes on to
      // its last row, since any row may still end early, and then leaves the header format unset.
      for (int r = 0; r < h.Height && !(alphaSeen && !h.Compressed()); ++r) {
        if (h.Compressed() ? !rle.Decode(in, row.data(), h.Width)
                           : in.Read(row.data(), rowBytes) != rowBytes)
          return;
        if (!withAlpha || alphaSeen) continue;
        dec.ToRow(row.data(), h.Width, rgb.data(), alpha.data());
        alphaSeen = std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0; });
      }
    }
    Params.HeaderPixelFormat = depth == 1 ? vk1g : vk24RGB;
    Params.HeaderHasAlpha = alphaSeen;
    return;
  }

  if (!CheckImageAllocation(Progress, "TGA", h.Width, h.Height, in.Remaining(), perByte)) return;
  if (!Bitmap.Allocate(h.Width, h.Height, depth == 1 ? vk1g : vk24RGB)) {
    Progress.Fail(iecTooLarge, "TGA image of " + std::to_string(h.Width) + " x " +
                                   std::to_string(h.Height) + " pixels could not be allocated");
    return;
  }
  if (hasAlpha && !NoAlphaMask) {
    Mask = TVkBitmap::CreateAsAlphaChannel(h.Width, h.Height, vkMemory);
    // A missing mask and one of the wrong width are both refused, since whole rows of h.Width
    // alpha bytes are written into it.
    if (!Mask || Mask->Width() != h.Width) {
      Mask.reset();
      Progress.Fail(iecTooLarge, "TGA alpha mask could not be allocated");
      return;
    }
  }

  const bool topDown = (h.Descriptor & kTopToBottom) != 0;
  const bool mirror = (h.Descriptor & kRightToLeft) != 0;
  std::vector<uint8_t> row(rowBytes);
  // One decoder serves all rows, so whatever state it keeps carries over from one row to the next.
  TVkPacketRunDecoder rle(unit);
  bool truncated = false;
  for (int r = 0; r < h.Height; ++r) {
    if (Progress.IsAborting()) return;
    bool ok;
    if (h.Compressed())
      ok = rle.Decode(in, row.data(), h.Width);
    else {
      const size_t got = in.Read(row.data(), rowBytes);
      // Clears the part that was not read; it would otherwise repeat pixels of the previous row.
      if (got < rowBytes) std::memset(row.data() + got, 0, rowBytes - got);
      ok = got == rowBytes;
    }
    // Rows are stored bottom-up unless the descriptor says otherwise: in an image of 4 rows the
    // first one goes to y = 3.
    const int y = topDown ? r : h.Height - 1 - r;
    uint8_t* alpha = Mask ? Mask->Scanline(y) : nullptr;
    uint8_t* dest = Bitmap.Scanline(y);
    dec.ToRow(row.data(), h.Width, dest, alpha);
    // Mirrors the decoded row in place, and its alpha with it, so that colour and mask stay
    // aligned.
    if (mirror) {
      if (depth == 1)
        MirrorBits(dest, h.Width);
      else
        MirrorRow(dest, h.Width, 3);
      if (alpha) MirrorRow(alpha, h.Width, 1);
    }
    // Tested after the conversion, so the pixels read of a short row are kept. The failure is
    // reported after the loop, once the reader is synced.
    if (!ok) {
      truncated = true;  // the rows not in the file become black (and stay opaque)
      for (int rr = r + 1; rr < h.Height; ++rr) ClearRow(Bitmap, topDown ? rr : h.Height - 1 - rr);
      break;
    }
    Progress.Report(int(int64_t(r + 1) * 100 / h.Height));
  }
  in.Sync();
  if (truncated) {
    Progress.Fail(iecTruncated,
                  "TGA pixel data ends before the last of " + std::to_string(h.Height) + " rows");
    return;
  }
  // Alpha of 0 everywhere would hide the whole image, so such a mask is dropped. The header-only
  // pass applies the same rule to HeaderHasAlpha, and the two must stay in step.
  if (Mask) {
    bool allZero = true;
    for (int y = 0; y < h.Height && allZero; ++y) {
      const uint8_t* a = Mask->Scanline(y);
      for (int x = 0; x < h.Width; ++x)
        if (a[x] != 0) {
          allZero = false;
          break;
        }
    }
    if (allZero) Mask.reset();
  }
}

}  // namespace tessaly
