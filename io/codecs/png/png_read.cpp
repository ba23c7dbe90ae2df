// PNG reader: the chunk pre-scan, then libpng with the transformations chosen per colour type
// and bit depth, rows landing in the bitmap and its alpha channel.
#include <array>
#include <cstring>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/png/png_private.h"
#include "io/codecs/png/pngfilt.h"
#include "io/codecs/png/vknativepng.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "io/vkpeek.h"
#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

// How a decoded row reaches the bitmap.
enum TPngRowKind : uint8_t {
  prkDirect,      // the row is the bitmap row
  prkSplitAlpha,  // colour samples, then alpha: colour into the row, alpha into the channel
  prkPalette1,    // packed 1-bit palette indices looked up in ColorMap
};

struct TPngHeader {
  uint32_t width = 0, height = 0;
  int filter = 0, compression = 0, interlace = 0, colorType = 0, bitDepth = 0;
};

// Native 8-bit gray and palette images keep their samples, and 16-bit images of every colour
// type keep their 16-bit colour (vk16g, vk48RGB; the alpha channel holds 8 bits).
bool KeepsNative(const TIOParams& Params, const TPngHeader& h) {
  return Params.NativePixelFormat &&
         (h.bitDepth == 16 ||
          (h.bitDepth == 8 && (h.colorType == kPngColorGray || h.colorType == kPngColorPalette)));
}

// A native image keeps little-endian 16-bit samples, and a gray or colour one its transparent
// level or colour (tRNS) as alpha.
void RequestNativeTransformations(TVkNativePngR& png, const TPngHeader& h) {
  if (h.bitDepth == 16) png.Decomp_setSwap();
  if (h.colorType == kPngColorGray || h.colorType == kPngColorRGB) png.Decomp_setTRNStoAlpha();
}

// Asks libpng for the transformations of a non-native image, in libpng's expected order.
void RequestTransformations(TVkNativePngR& png, const TPngHeader& h) {
  const bool gray = h.colorType == kPngColorGray || h.colorType == kPngColorGrayAlpha;
  if (h.colorType == kPngColorPalette && h.bitDepth >= 2 && h.bitDepth <= 8) png.Decomp_setExpand();
  if (h.colorType == kPngColorGray && h.bitDepth >= 2 && h.bitDepth <= 7) png.Decomp_setExpand();
  if (h.bitDepth == 16) png.Decomp_setStrip16();
  if (h.bitDepth >= 2 && h.bitDepth <= 7) png.Decomp_setPacking();
  if (gray && h.bitDepth > 1) png.Decomp_setGrayToRGB();
  if (h.bitDepth > 1) {
    png.Decomp_setBGR();
    png.Decomp_setTRNStoAlpha();
  }
}

int SamplesPerPixelOf(int colorType) {
  switch (colorType) {
    case kPngColorGray:
      return 1;
    case kPngColorRGB:
      return 3;
    case kPngColorPalette:
      return 1;
    case kPngColorGrayAlpha:
      return 2;
    case kPngColorRGBA:
      return 4;
  }
  return 1;
}

// pHYs values are at most 2^31 - 1 pixels per metre; larger ones are clamped to that.
int DpiOf(uint32_t pixelsPerMeter) {
  const double ppm = std::min<double>(pixelsPerMeter, kPngMaxPixelsPerMeter);
  return static_cast<int>(Round(ppm / 100.0 * 2.54));
}

TVkPixelFormat TargetFormat(bool native, const TPngHeader& h) {
  if (h.colorType == kPngColorGray && h.bitDepth == 1) return vk1g;
  if (native && h.colorType == kPngColorPalette) return vk8p;
  if (native && (h.colorType == kPngColorRGB || h.colorType == kPngColorRGBA)) return vk48RGB;
  if (native && h.bitDepth == 8) return vk8g;
  if (native && h.bitDepth == 16) return vk16g;
  return vk24RGB;
}

// Pixels of colourBytes of colour and alphaBytes of alpha: the colour into the row, the alpha
// (the high byte of a little-endian 16-bit sample) into the alpha channel's row.
void SplitAlphaRow(const uint8_t* src, uint8_t* colour, uint8_t* alpha, uint32_t width,
                   int colourBytes, int alphaBytes) {
  for (uint32_t x = 0; x < width; ++x, src += colourBytes + alphaBytes, colour += colourBytes) {
    std::memcpy(colour, src, size_t(colourBytes));
    alpha[x] = src[colourBytes + alphaBytes - 1];
  }
}

void LookupPalette1Row(const uint8_t* src, uint8_t* rgb, uint32_t width, const TRGB& c0,
                       const TRGB& c1) {
  for (uint32_t x = 0; x < width; ++x, rgb += 3) {
    const TRGB& c = RowBit(src, int(x)) ? c1 : c0;
    rgb[0] = c.b, rgb[1] = c.g, rgb[2] = c.r;
  }
}

// Alpha of a 1-bit pixel from its bit (the palette index or the gray level).
void OneBitAlphaRow(const uint8_t* bits, uint8_t* alpha, uint32_t width,
                    const std::array<uint8_t, 2>& alphaOf) {
  for (uint32_t x = 0; x < width; ++x) alpha[x] = alphaOf[RowBit(bits, int(x)) ? 1 : 0];
}

// The alpha of bits 0 and 1 of a 1-bit image read packed (not native): from the palette's tRNS
// entries or the transparent gray level. False when the image has no such transparency.
bool OneBitTransparency(TVkNativePngR& png, const TPngHeader& h, bool native,
                        std::array<uint8_t, 2>& alphaOf) {
  if (native || h.bitDepth != 1) return false;
  std::vector<uint8_t> trns;
  int level = 0;
  if (h.colorType == kPngColorPalette && png.Decomp_getTRNS(trns)) {
    for (size_t i = 0; i < 2 && i < trns.size(); ++i) alphaOf[i] = trns[i];
    return true;
  }
  if (h.colorType == kPngColorGray && png.Decomp_getTRNSGray(level) && level <= 1) {
    alphaOf[size_t(level)] = 0;
    return true;
  }
  return false;
}

// A native palette image with tRNS: alpha of each pixel from the entry of its index.
void ApplyPaletteTransparency(TVkBitmap& Bitmap, const std::vector<uint8_t>& trns) {
  TVkBitmap* alpha = Bitmap.AlphaChannel();
  std::vector<uint8_t> row(static_cast<size_t>(Bitmap.Width()));
  for (int y = 0; y < Bitmap.Height(); ++y) {
    const uint8_t* idx = Bitmap.GetScanline(y);
    for (int x = 0; x < Bitmap.Width(); ++x)
      row[size_t(x)] = idx[x] < trns.size() ? trns[idx[x]] : 255;
    std::memcpy(alpha->GetScanline(y), row.data(), row.size());
  }
  alpha->SyncFull();
}

}  // namespace

void PNGReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress) {
  const int64_t start = Stream.Position();
  // A header-only read answers for the pixels only for a file that ends in IEND: a cut one is
  // left to the full read, which reports it.
  bool whole = false;
  if (ParamsOnly) {
    TVkPeeker peek(Stream);
    whole = peek.Match(peek.Available() - int64_t(sizeof kPngIend), kPngIend, sizeof kPngIend);
  }
  const TPngPreScanResult scan = PNGPreScan(Stream, Params, ParamsOnly);
  const TPngCutChunk& cut = scan.cut;
  if (cut.found && !CheckClaimedBytes(Progress, "PNG", (std::string("chunk ") + cut.type).c_str(),
                                      cut.claimed, cut.remaining))
    return;

  TVkNativePngR png;
  if (!png.Decomp_create()) {
    Progress.Fail("PNG reader could not be created");
    return;
  }
  if (scan.inflateLimitReached) png.Decomp_ignoreCompressedText();
  png.Decomp_setReadFunction([&Stream](uint8_t* buffer, size_t count) -> size_t {
    const int64_t got = Stream.Read(buffer, static_cast<int64_t>(count));
    return got > 0 ? static_cast<size_t>(got) : 0;
  });

  bool finished = false;
  try {
    png.Decomp_readInfo();
    TPngHeader h;
    png.Decomp_getIHDR(h.width, h.height, h.filter, h.compression, h.interlace, h.colorType,
                       h.bitDepth);

    Params.PNG_TextKeys.clear();
    Params.PNG_TextValues.clear();
    if (png.Decomp_getText() > 0) {
      do {
        Params.PNG_TextKeys.push_back(png.getTextKey());
        Params.PNG_TextValues.push_back(png.getTextText());
      } while (png.getTextNext());
    }
    Params.PNG_Background = png.Decomp_getBackground(Params.PNG_Background);

    const bool native = KeepsNative(Params, h);
    if (native)
      RequestNativeTransformations(png, h);
    else
      RequestTransformations(png, h);
    const int passes = png.Decomp_setInterlaceHandling();
    png.Decomp_readUpdateInfo();

    Params.SetImageCount(1);
    Params.Width = Params.OriginalWidth = static_cast<int>(h.width);
    Params.Height = Params.OriginalHeight = static_cast<int>(h.height);
    Params.BitsPerSample = h.bitDepth;
    Params.SamplesPerPixel = SamplesPerPixelOf(h.colorType);
    if (h.colorType == kPngColorPalette) Params.BitsPerSample = 8;
    Params.DpiX = DpiOf(png.Decomp_getXPixelsPerMeter());
    Params.DpiY = DpiOf(png.Decomp_getYPixelsPerMeter());
    Params.FixDpi();

    Params.ColorMap.clear();
    if (h.colorType == kPngColorPalette && png.Decomp_getPalette() > 0) {
      do {
        Params.ColorMap.push_back(png.getPalette());
      } while (png.getPaletteNext());
    }
    Params.ColorMapCount = static_cast<int>(Params.ColorMap.size());
    Params.PNG_Interlaced = png.Decomp_getInterlaceType() != 0;
    // libpng limits width and height to 2^31 - 1; the guard keeps the pixels in proportion to
    // the compressed data (deflate expands one byte to at most 1032).
    const int bitsPerPixel = h.bitDepth * SamplesPerPixelOf(h.colorType);
    const double perByte = kDeflateMaxExpansion * PixelsPerByteUncompressed(bitsPerPixel);
    if (ParamsOnly) {
      // The bitmap a full read gives: its format, and an alpha channel for four channels after
      // the transformations (alpha samples or tRNS), for a native palette with tRNS or for a
      // packed 1-bit image with tRNS. Nothing for a file the full read would refuse.
      if (!whole || !CheckImageAllocation(TProgressRec{}, "PNG", h.width, h.height,
                                          Stream.Size() - start, perByte))
        return;
      std::vector<uint8_t> trns;
      std::array<uint8_t, 2> oneBitAlpha{255, 255};
      Params.HeaderPixelFormat = TargetFormat(native, h);
      Params.HeaderHasAlpha = png.Decomp_getChannels() % 2 == 0 ||
                              (Params.HeaderPixelFormat == vk8p && png.Decomp_getTRNS(trns)) ||
                              OneBitTransparency(png, h, native, oneBitAlpha);
      return;
    }

    if (!CheckImageAllocation(Progress, "PNG", h.width, h.height, Stream.Size() - start, perByte))
      return;

    const TVkPixelFormat format = TargetFormat(native, h);
    if (!Bitmap.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), format)) {
      Progress.Fail(iecTooLarge, "PNG: cannot allocate " + std::to_string(h.width) + " x " +
                                     std::to_string(h.height) + " pixels");
      return;
    }
    if (format == vk8p) {
      for (int i = 0; i < 256 && i < Params.ColorMapCount; ++i)
        Bitmap.SetPalette(i, Params.ColorMap[size_t(i)]);
    }

    const int channels = png.Decomp_getChannels();
    const size_t rowBytes = png.Decomp_getRowBytes();
    TPngRowKind kind = prkDirect;
    // Two or four channels: gray or colour, then alpha.
    const int alphaBytes = native && h.bitDepth == 16 ? 2 : 1;
    const int colourBytes = PixelFormatFacts(format).BytesPerPixel;
    if (channels % 2 == 0)
      kind = prkSplitAlpha;
    else if (!native && h.colorType == kPngColorPalette && h.bitDepth == 1)
      kind = prkPalette1;
    // Direct rows must fit the bitmap row; anything else means the transformations did not
    // give the layout the bitmap format was chosen for.
    const bool layoutOk = kind == prkDirect ? rowBytes <= static_cast<size_t>(Bitmap.RowLen())
                          : kind == prkSplitAlpha
                              ? rowBytes == size_t(h.width) * size_t(colourBytes + alphaBytes) &&
                                    channels == 1 + colourBytes / alphaBytes
                              : format == vk24RGB;
    if (!layoutOk) {
      Progress.Fail("PNG: unexpected row layout (" + std::to_string(channels) + " channels, " +
                    std::to_string(rowBytes) + " bytes per row)");
      return;
    }

    // libpng turns tRNS into alpha only for images it expands; 1-bit images stay packed, so
    // their transparency (a palette entry's alpha, or the transparent gray level) is applied
    // here from the packed bits.
    std::array<uint8_t, 2> oneBitAlpha{255, 255};
    const bool oneBitTransparent = OneBitTransparency(png, h, native, oneBitAlpha);

    TVkBitmap* alpha = nullptr;
    if (oneBitTransparent) {
      if (Bitmap.IsAlpha()) {
        Progress.Fail(iecUnsupported, "Cannot load PNG into alpha channel");
        return;
      }
      alpha = Bitmap.AlphaChannel();
    }
    if (kind == prkSplitAlpha) {
      if (Bitmap.IsAlpha()) {
        Progress.Fail(iecTooLarge, "Cannot load PNG into alpha channel");
        return;
      }
      alpha = Bitmap.AlphaChannel();
    }
    // Interlaced images are read pass over pass into a buffer holding the whole image, so that
    // each pass adds its pixels to those of the passes before.
    const bool wholeImage = passes > 1 && kind != prkDirect;
    std::vector<uint8_t> buffer(rowBytes * (wholeImage ? h.height : 1));
    const TRGB c0 = Params.ColorMapCount > 0 ? Params.ColorMap[0] : TRGB{0, 0, 0};
    const TRGB c1 = Params.ColorMapCount > 1 ? Params.ColorMap[1] : TRGB{0, 0, 0};

    const int64_t total = int64_t(h.height) * passes;
    int64_t done = 0;
    for (int pass = 0; pass < passes && !Progress.IsAborting(); ++pass) {
      for (uint32_t y = 0; y < h.height && !Progress.IsAborting(); ++y) {
        uint8_t* row = Bitmap.GetScanline(static_cast<int>(y));
        if (kind == prkDirect) {
          png.Decomp_readRows(&row, 1);
          if (oneBitTransparent)
            OneBitAlphaRow(row, alpha->GetScanline(static_cast<int>(y)), h.width, oneBitAlpha);
        } else {
          uint8_t* src = buffer.data() + (wholeImage ? rowBytes * y : 0);
          png.Decomp_readRows(&src, 1);
          row = Bitmap.GetScanline(static_cast<int>(y));
          if (kind == prkSplitAlpha) {
            SplitAlphaRow(src, row, alpha->GetScanline(static_cast<int>(y)), h.width, colourBytes,
                          alphaBytes);
          } else {
            LookupPalette1Row(src, row, h.width, c0, c1);
            if (oneBitTransparent)
              OneBitAlphaRow(src, alpha->GetScanline(static_cast<int>(y)), h.width, oneBitAlpha);
          }
        }
        ++done;
        Progress.Report(static_cast<int>(done * 100 / total));
      }
    }
    if (Progress.IsAborting()) return;
    png.Decomp_readEnd();
    finished = true;
    if (alpha) alpha->SyncFull();

    std::vector<uint8_t> trns;
    if (format == vk8p && png.Decomp_getTRNS(trns)) ApplyPaletteTransparency(Bitmap, trns);
  } catch (const std::exception& e) {
    // The bitmap keeps the rows read so far; an error once the image is complete is harmless.
    // The read callback's error: the data ended (or could not be read) before the image did.
    const bool cut = std::string(e.what()) == kPngReadErrorMessage;
    if (!finished) Progress.Fail(cut ? iecTruncated : iecInvalid, std::string("PNG: ") + e.what());
  }
}

}  // namespace tessaly
