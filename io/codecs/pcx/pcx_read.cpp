// PCX reader: 1 bit in 1 to 4 planes, 2, 4 and 8 bits packed in one plane, 8 bits in 3 or 4
// planes (red, green, blue and an ignored fourth), raw or run-length.
#include <algorithm>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbitmaprows.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkrunlength.h"
#include "io/codecs/pcx/pcx_facts.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace pcx;

namespace {

// Turns PCX data into a 1-bit or 24-bit bitmap and fills the image parameters from its header. The
// header selects one of four layouts, which then decides the palette, the reported sample size,
// the bitmap format and how a decoded line becomes pixels. The header checks come first because
// the later buffer sizes and plane offsets rely on them. The parameters follow, and a
// parameters-only call ends there without touching the bitmap. Rows are then decoded one at a time
// into a line that holds the planes of a row one after another.
enum TLayout { plBits, plPlanes, plIndexed, plRGB };

// Whether a 1-bit image means black and white: its two header entries are black and white, or
// say nothing (equal, as in files that leave the palette zero). Other pairs are real colours.
bool BlackAndWhite(const uint8_t* palette16) {
  TRGB two[2];
  DecodePaletteEntries(palette16, 2, pelRGB, two);
  // A palette left at zero gives two equal entries and counts as black and white. White first and
  // black second passes neither test, so such an image goes through the palette into 24 bits and
  // keeps its colours the right way round.
  return two[0] == two[1] || (two[0] == TRGB{0, 0, 0} && two[1] == TRGB{255, 255, 255});
}

}  // namespace

// Nothing is returned: errors go to Progress.Fail, and parameters set before an error stay set.
// The stream must stand at the first header byte, since every later position is computed from
// there.
void PCXReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress, int64_t DataSize) {
  const int64_t start = Stream.Position();
  // The caller's length may exceed what the stream still holds, so the smaller one counts. The
  // 256-colour palette is located from this end, so the value must be settled before anything else
  // is read.
  DataSize = std::min(DataSize, Stream.Size() - start);
  uint8_t hb[kHeaderSize];
  if (DataSize < kHeaderSize || Stream.Read(hb, kHeaderSize) != kHeaderSize) {
    Progress.Fail(iecTruncated, "PCX header needs 128 bytes but the data holds only " +
                                    std::to_string(std::max<int64_t>(0, DataSize)));
    return;
  }
  THeader h;
  h.Read(hb);
  if (h.Manufacturer != kManufacturer || h.BitsPerPixel > 8 || h.Encoding > kEncodingRle) {
    Progress.Fail("PCX header has manufacturer " + std::to_string(h.Manufacturer) + ", encoding " +
                  std::to_string(h.Encoding) + " and " + std::to_string(h.BitsPerPixel) +
                  " bits per pixel, not a PCX image");
    return;
  }
  const int w = h.Width(), ht = h.Height();
  const int bpp = h.BitsPerPixel, planes = h.Planes;
  TLayout layout;
  if (bpp == 1 && planes == 1)
    layout = BlackAndWhite(h.Palette16) ? plBits : plIndexed;
  else if (bpp == 1 && planes >= 2 && planes <= 4)
    layout = plPlanes;
  else if ((bpp == 2 || bpp == 4 || bpp == 8) && planes == 1)
    layout = plIndexed;
  else if (bpp == 8 && (planes == 3 || planes == 4))
    layout = plRGB;
  else {
    Progress.Fail(iecUnsupported, "PCX with " + std::to_string(bpp) + " bits per pixel in " +
                                      std::to_string(planes) + " planes is not supported");
    return;
  }
  if (w < 1 || ht < 1) {
    Progress.Fail("PCX header claims an image of " + std::to_string(w) + " x " +
                  std::to_string(ht) + " pixels");
    return;
  }
  // This guarantees that a plane row holds all w pixels, so the unpacking below stays inside the
  // line buffer. With 10 pixels of 1 bit, 1 byte per line fails (8 < 10) and 2 bytes pass (16 >=
  // 10).
  if (int64_t(h.BytesPerLine) * 8 < int64_t(w) * bpp) {
    Progress.Fail("PCX rows of " + std::to_string(h.BytesPerLine) +
                  " bytes per plane cannot hold " + std::to_string(w) + " pixels of " +
                  std::to_string(bpp) + " bits");
    return;
  }
  Params.SetImageCount(1);
  Params.Width = Params.OriginalWidth = w;
  Params.Height = Params.OriginalHeight = ht;
  // A resolution field equal to the image size is taken as a size, not a density: an image 640
  // pixels wide with HDpi 640 gets the default DPI on both axes.
  if (h.HDpi == w || h.VDpi == ht) {
    Params.DpiX = Params.DpiY = IODefaults().DefaultDPI;
  } else {
    Params.DpiX = h.HDpi;
    Params.DpiY = h.VDpi;
    Params.FixDpi();
  }

  std::vector<TRGB> palette16(16);
  DecodePaletteEntries(h.Palette16, 16, pelRGB, palette16.data());
  std::vector<TRGB> palette;
  if (layout == plIndexed && bpp == 8) {
    // The 256-colour palette closes the data.
    if (DataSize < kHeaderSize + kPalette256Bytes) {
      Progress.Fail(iecTruncated,
                    "PCX 256-colour palette needs 768 bytes after the header but the "
                    "data holds only " +
                        std::to_string(DataSize - kHeaderSize));
      return;
    }
    uint8_t raw[kPalette256Bytes];
    // For DataSize 10000 the palette starts 9232 bytes after the header's first byte. The position
    // must then go back to byte 128, because the row reader created later starts where the stream
    // stands.
    Stream.SetPosition(start + DataSize - kPalette256Bytes);
    Stream.ReadBuffer(raw, kPalette256Bytes);
    Stream.SetPosition(start + kHeaderSize);
    palette.resize(256);
    DecodePaletteEntries(raw, 256, pelRGB, palette.data());
  } else if (layout == plPlanes) {
    palette = palette16;
  } else if (layout != plRGB) {
    // Only the entries a pixel can address are kept: 2 for 1 bit, 4 for 2 bits and 16 for 4 bits.
    palette.assign(palette16.begin(), palette16.begin() + (1 << bpp));
  }
  // Single-bit planes are merged into one index, so they are reported as one 4-bit sample even
  // when there are only 2 or 3 planes. An ignored fourth colour plane still counts in
  // SamplesPerPixel; the writer lowers that 4 to 3.
  Params.BitsPerSample = layout == plPlanes ? 4 : bpp;
  Params.SamplesPerPixel = layout == plPlanes ? 1 : planes;
  Params.PCX_Version = h.Version;
  Params.PCX_Compression = h.Encoding == kEncodingRle ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
  Params.ColorMap = palette;
  Params.ColorMapCount = int(palette.size());

  // Rows of every plane; one coded byte gives at most 63 of them.
  const size_t lineBytes = size_t(h.BytesPerLine) * planes;
  const int64_t dataBytes = DataSize - kHeaderSize;
  // The most pixels one data byte can stand for, used to judge whether the claimed size is
  // plausible. For 100 pixels in 3 planes of 100 bytes, lineBytes is 300, giving 63 * 100 / 300 =
  // 21 for run-length data and a third of a pixel for raw data.
  const double perByte = (h.Encoding == kEncodingRle ? 63.0 : 1.0) * w / double(lineBytes);
  if (ParamsOnly) {
    // The bitmap a full read gives, when the data holds every row: run-length rows are decoded
    // into one scratch line to know it.
    if (!CheckImageAllocation(TProgressRec{}, "PCX", w, ht, dataBytes, perByte)) return;
    // Raw rows need only a size comparison, while the coded length of run-length rows is unknown
    // until they are decoded. Data that falls short returns without a failure and leaves
    // HeaderPixelFormat and HeaderHasAlpha as the caller had them.
    if (h.Encoding == kEncodingRle) {
      TVkByteReader in(Stream, dataBytes);
      TVkMarkerRunDecoder rle;
      std::vector<uint8_t> line(lineBytes);
      for (int y = 0; y < ht; ++y)
        if (!rle.Decode(in, line.data(), lineBytes)) return;
    } else if (dataBytes < int64_t(lineBytes) * ht) {
      return;
    }
    Params.HeaderPixelFormat = layout == plBits ? vk1g : vk24RGB;
    Params.HeaderHasAlpha = false;
    return;
  }
  if (!CheckImageAllocation(Progress, "PCX", w, ht, dataBytes, perByte)) return;
  if (!Bitmap.Allocate(w, ht, layout == plBits ? vk1g : vk24RGB)) {
    Progress.Fail(iecTooLarge, "PCX image of " + std::to_string(w) + " x " + std::to_string(ht) +
                                   " pixels could not be allocated");
    return;
  }
  const TVkRowPrefault prefault(Bitmap);
  TVkPaletteLookup lookup(palette.data(), int(palette.size()));
  TVkByteReader in(Stream, dataBytes);
  TVkMarkerRunDecoder rle;
  std::vector<uint8_t> line(lineBytes), idx(static_cast<size_t>(w));
  const size_t bpl = h.BytesPerLine;
  for (int y = 0; y < ht; ++y) {
    if (Progress.IsAborting()) return;
    bool ok;
    if (h.Encoding == kEncodingRle) {
      ok = rle.Decode(in, line.data(), lineBytes);
    } else {
      const size_t got = in.Read(line.data(), lineBytes);
      // The line buffer is reused, so without this fill a short raw row would repeat the end of
      // the row above.
      std::fill(line.begin() + got, line.end(), uint8_t(0));
      ok = got == lineBytes;
    }
    uint8_t* dest = Bitmap.Scanline(y);
    auto* rgb = reinterpret_cast<TRGB*>(dest);
    switch (layout) {
      case plBits:
        // Copies just the bytes that w pixels occupy, because BytesPerLine may include padding
        // that the bitmap row has no room for.
        std::copy_n(line.data(), size_t(PackedRowBytes(w, 1)), dest);
        break;
      case plPlanes:
        // Each plane adds one bit to the index, so 4 planes give at most 15, within the 16 palette
        // entries.
        MergeBitPlanes(line.data(), planes, bpl, w, idx.data());
        IndicesToBGR(idx.data(), w, lookup, rgb);
        break;
      case plIndexed:
        UnpackIndices(line.data(), bpp, w, idx.data());
        IndicesToBGR(idx.data(), w, lookup, rgb);
        break;
      case plRGB:
        // The planes start bpl bytes apart, not w, because of row padding. A fourth plane is
        // decoded with the line but never passed on.
        PlanesToBGR(line.data(), line.data() + bpl, line.data() + 2 * bpl, w, rgb);
        break;
    }
    // Checked after the conversion so that the pixels of the incomplete row are kept. The rows
    // below it are cleared, and the caller is left with a partial image along with the error.
    if (!ok) {
      for (int yy = y + 1; yy < ht; ++yy) ClearRow(Bitmap, yy);
      in.Sync();
      Progress.Fail(iecTruncated,
                    "PCX data ends in row " + std::to_string(y + 1) + " of " + std::to_string(ht));
      return;
    }
    Progress.Report(int(int64_t(y + 1) * 100 / ht));
  }
  in.Sync();
}

}  // namespace tessaly
