// BMP reader: file and information headers, palette, then the rows through DecodeDib.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "io/codecs/bmp/bmp_dib.h"
#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/codecs/common/vkpalette.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace bmp;

namespace {

// Returns False so that a caller can report and leave in one statement.
bool Fail(TProgressRec& progress, TIOErrorCause cause, const std::string& text) {
  progress.Fail(cause, "BMP: " + text);
  return false;
}

// Sizes without a version of their own, such as the 52-byte header, are reported as ioBMP_BM.
TIOBMPVersion VersionOf(uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
      return ioBMP_BMOS2V1;
    case kV3HeaderSize:
      return ioBMP_V3;
    case kV4HeaderSize:
      return ioBMP_V4;
    case kV5HeaderSize:
      return ioBMP_V5;
    case kOS2V2HeaderSize:
      return ioBMP_BMOS2V2;
    case kInfoHeaderSize:
      return ioBMP_BM3;
    default:
      return ioBMP_BM;
  }
}

// Converts pixels per metre to pixels per inch: 3780 gives 37.8 * 2.54 = 96.01, rounded to 96.
int DpiOf(int32_t pelsPerMeter) {
  return static_cast<int>(Round(static_cast<double>(pelsPerMeter) / 100.0 * 2.54));
}

// True only for exactly two entries of pure black and pure white in the asked order; a near-black
// entry fails.
bool IsBlackWhite(const std::vector<TRGB>& p, bool whiteFirst) {
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  return p.size() == 2 && p[0] == (whiteFirst ? white : black) &&
         p[1] == (whiteFirst ? black : white);
}

// Works through the headers in file order and fills params on the way, so a failure can leave
// params partly set. With paramsOnly it ends with a probe instead of decoding.
bool Read(TStream& s, TVkBitmap& bitmap, int64_t declared, bool noAlphaMask, TIOMaskPtr& mask,
          bool noFileHeader, bool paramsOnly, TProgressRec& progress, TIOParams& params) {
  const int64_t start = s.Position();
  const int64_t size = s.Size();
  FileHeader fh;
  if (noFileHeader || params.IsResource) {
    // fh keeps its defaults here: the preset magic passes the signature test below, and a pixel
    // offset of 0 means the rows follow the headers and palette directly.
    fh.fileSize = static_cast<uint32_t>(std::min<int64_t>(size, UINT32_MAX));
  } else {
    uint8_t b[kFileHeaderSize];
    if (s.Read(b, kFileHeaderSize) != kFileHeaderSize)
      return Fail(progress, iecTruncated, "the file ends inside its 14-byte file header");
    fh.Read(b);
  }
  // A size given by the caller wins over the one in the file header. It is used only to bound
  // run-length data.
  if (declared < 1 && fh.fileSize != 0) declared = fh.fileSize;
  if (!fh.HasMagic()) return Fail(progress, iecInvalid, "the signature is not \"BM\"");

  // The information header, by its own size.
  const int64_t headerAt = s.Position();
  uint8_t hb[kMaxReadHeaderSize] = {};
  // The size field comes first and tells how much to read. The stream is then set back, because
  // the field offsets in InfoHeader count from the size field.
  if (s.Read(hb, 4) != 4) return Fail(progress, iecTruncated, "the file ends before the header");
  const uint32_t headerSize = GetLE(hb, 4);
  if (headerSize > size)
    return Fail(progress, iecInvalid,
                "header size " + std::to_string(headerSize) + " is larger than the " +
                    std::to_string(size) + "-byte file");
  if (headerSize < kCoreHeaderSize)
    return Fail(progress, iecInvalid,
                "header size " + std::to_string(headerSize) +
                    " is below the 12 bytes of the smallest header");
  // Longer headers, such as those of 108 and 124 bytes, are read only up to this limit; the
  // position is then set past their full stored size.
  const int64_t toRead = std::min<int64_t>(headerSize, kMaxReadHeaderSize);
  s.SetPosition(headerAt);
  if (s.Read(hb, toRead) != toRead)
    return Fail(progress, iecTruncated,
                "the file ends inside its " + std::to_string(headerSize) + "-byte header");
  InfoHeader h;
  h.Read(hb, headerSize);
  s.SetPosition(headerAt + headerSize);
  params.BMP_Version = VersionOf(headerSize);
  if (h.IsCore()) h.compression = kBiRGB;

  // Masks: the header's own, or three (four with alpha bit fields) after a smaller header.
  bool maskAfterHeader = false;
  if (h.compression == kBiBitFields || h.compression == kBiAlphaBitFields) {
    if (!h.HasOwnMasks()) {
      // Four masks of 4 bytes each with alpha bit fields, three without.
      const int n = h.compression == kBiAlphaBitFields ? 16 : 12;
      uint8_t m[16] = {};
      if (s.Read(m, n) != n)
        return Fail(progress, iecTruncated, "the file ends inside the bit masks");
      for (int i = 0; i < n / 4; ++i) h.masks[i] = GetLE(m + 4 * i, 4);
      maskAfterHeader = h.compression == kBiBitFields;
    }
    // Both bit-field codes become one, since the row decoder knows only kBiBitFields.
    h.compression = kBiBitFields;
  } else if (h.bitCount == 16) {
    // Pixels without bit fields get the standard masks, so the decoder can treat both kinds alike.
    std::copy_n(kMasks16, 4, h.masks);
  } else if (h.bitCount == 32) {
    std::copy_n(kMasks32, 4, h.masks);
  }
  // Three masks after a header without masks of its own: no alpha at 32 bits.
  const bool noAlpha = maskAfterHeader && h.bitCount == 32;

  if (h.width < 0)
    return Fail(progress, iecInvalid, "width " + std::to_string(h.width) + " is negative");
  // The magnitude of INT32_MIN doesn't fit an int32_t, so std::abs below would overflow.
  if (h.height == INT32_MIN)
    return Fail(progress, iecInvalid, "height " + std::to_string(h.height) + " is out of range");
  const bool topDown = h.height < 0;
  const int width = h.width, height = std::abs(h.height);
  params.Width = params.OriginalWidth = width;
  params.Height = params.OriginalHeight = height;
  params.DpiX = DpiOf(h.xPelsPerMeter);
  params.DpiY = DpiOf(h.yPelsPerMeter);
  params.FixDpi();

  // Palette.
  std::vector<TRGB> palette;
  if (h.bitCount <= 8) {
    uint32_t count = h.IsCore() ? 0 : h.colorsUsed;
    // A count above 256 is not believed and is replaced by the full size for the depth: 300 at 8
    // bits becomes 256, at 4 bits 16.
    if (count > 256) count = 0;
    if (count == 0) count = 1u << h.bitCount;
    const TVkPaletteEntryLayout layout = h.IsCore() ? pelBGR : pelBGRX;
    const int entry = PaletteEntryBytes(layout);
    std::vector<uint8_t> raw(size_t(count) * entry);
    const int64_t got = std::max<int64_t>(s.Read(raw.data(), int64_t(raw.size())), 0);
    // If 10 bytes of 4-byte entries were read, 2 entries remain. Indices beyond them decode to
    // black.
    palette.resize(size_t(got / entry));  // a palette cut short keeps its whole entries
    DecodePaletteEntries(raw.data(), int(palette.size()), layout, palette.data());
  }
  params.ColorMap = palette;
  params.ColorMapCount = static_cast<int>(palette.size());

  // Depths within the range that no BMP row uses, such as 7, get past this test and are refused
  // later by DecodeDib or ProbeDib.
  if (h.bitCount == 0 || h.bitCount > kMaxBitsPerPixel)
    return Fail(progress, iecUnsupported,
                std::to_string(h.bitCount) + " bits per pixel are not supported");
  params.SetImageCount(1);
  params.BMP_Compression =
      h.compression == kBiRLE8 || h.compression == kBiRLE4 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
  switch (h.bitCount) {
    case 16:
      params.BitsPerSample = 5, params.SamplesPerPixel = 3;
      break;
    case 24:
      params.BitsPerSample = 8, params.SamplesPerPixel = 3;
      break;
    case 32:
      params.BitsPerSample = 8, params.SamplesPerPixel = 4;
      break;
    default:
      params.BitsPerSample = h.bitCount, params.SamplesPerPixel = 1;
      break;
  }

  // The offset counts from the file header, not from the start of the stream. With 0 the rows
  // begin where the palette ended.
  if (fh.pixelOffset != 0) {
    const int64_t at = start + fh.pixelOffset;
    if (at > size)
      return Fail(progress, iecInvalid,
                  "pixel data offset " + std::to_string(fh.pixelOffset) + " lies beyond the " +
                      std::to_string(size) + "-byte file");
    s.SetPosition(at);
  }
  int64_t available = s.Remaining();
  if (h.compression == kBiRLE8 || h.compression == kBiRLE4) {
    int64_t claimed = h.imageSize;
    // With a declared size of 1000 and rows starting at 118, at most 882 bytes are taken. The
    // header's image size serves only when no size was declared, and a result of 0 or less sets no
    // limit.
    if (declared > 0) claimed = declared - (s.Position() - start);
    if (claimed > 0) available = std::min(available, claimed);
  }
  // A header-only read lets an empty image through, so its dimensions can still be reported.
  if (!paramsOnly && (width == 0 || height == 0))
    return Fail(
        progress, iecInvalid,
        "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels");

  DibLayout layout;
  layout.width = width;
  layout.height = height;
  layout.topDown = topDown;
  layout.bitCount = h.bitCount;
  layout.compression = h.compression;
  std::copy_n(h.masks, 4, layout.masks);
  if (noAlpha) layout.masks[3] = 0;
  layout.palette = palette;

  DibTarget target;
  target.format = DibNativeFormat(layout, params.NativePixelFormat);
  // Without alpha the fourth byte has nothing to hold, so even a native read gives 24 bits.
  if (noAlpha && target.format == vk32RGB) target.format = vk24RGB;
  if (h.bitCount == 1) {
    // A white-first palette stores white as 0; inverting the bits brings the image to the
    // black-first order.
    if (IsBlackWhite(palette, true)) {
      target.invert1Bit = true;
    } else if (palette.size() == 2 && !IsBlackWhite(palette, false) && !params.NativePixelFormat) {
      target.format = vk24RGB;
    }
  }
  target.collectAlpha = !noAlphaMask && !noAlpha;
  if (paramsOnly) {
    // The bitmap a full read gives, when it would succeed: the format of the rows, and an alpha
    // channel for 32-bit alpha values that are neither all 0 nor all 255.
    DibAlpha state = daNone;
    // A failed probe leaves the two header fields as they were, and the read still succeeds.
    if (width > 0 && height > 0 && ProbeDib(s, layout, target, available, &state)) {
      params.HeaderPixelFormat = target.format;
      params.HeaderHasAlpha = state == daMixed;
    }
    return true;
  }
  TIOMaskPtr alpha;
  DibAlpha state = daNone;
  const bool ok = DecodeDib(s, layout, target, available, bitmap, &alpha, &state, progress, "BMP");
  // Alpha values that are all 0 count as unused, and the image is made opaque instead of
  // invisible. If the allocation failed the state is still daNone, so the rows are not touched.
  if (target.format == vk32RGB && (state == daAllZero || noAlpha)) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = bitmap.Scanline(y);
      for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
    }
  }
  // A plane that is all 0 or all 255 is dropped, so the caller's mask is set only when the alpha
  // values differ in a meaningful way.
  if (alpha && state == daMixed) mask = std::move(alpha);
  return ok;
}

}  // namespace

// The result of Read is not passed on: callers learn of a failure through Progress.
void BMPReadStream(TStream& Stream, TVkBitmap& Bitmap, int64_t DeclaredSize, bool NoAlphaMask,
                   TIOMaskPtr& Mask, bool NoFileHeader, bool ParamsOnly, TProgressRec& Progress,
                   TIOParams& Params) {
  Read(Stream, Bitmap, DeclaredSize, NoAlphaMask, Mask, NoFileHeader, ParamsOnly, Progress, Params);
}

}  // namespace tessaly
