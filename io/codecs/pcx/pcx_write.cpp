// PCX writer: 1 bit, 4 bits (16 quantized colours), 8 bits (256 quantized colours and the
// closing palette) or 24 bits in three planes; raw or run-length.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkrunlength.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/pcx/pcx_facts.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "io/vktwocolor.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace pcx;

// Writes a bitmap as PCX data in the order header, rows, closing palette. The bit depth in Params,
// not the bitmap's own format, decides the layout, so the source is first converted to 1 or 24
// bits where needed. The header is completed before the first byte goes out, because it holds the
// row length and the small palettes. Params is changed on the way: SamplesPerPixel may be lowered,
// and ColorMap receives the quantized colours.
void PCXWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (Params.SamplesPerPixel >= 4) Params.SamplesPerPixel = 3;
  // One bit per sample means a 1-bit image whatever the sample count. Otherwise the product
  // counts: 8 x 3 gives 24, and 8 x 4 also ends as 24 because the samples were cut to 3 above.
  int total = Params.BitsPerSample == 1 ? 1 : Params.BitsPerSample * Params.SamplesPerPixel;
  // A file read with 2 bits per pixel (four colours) is written again with 4.
  if (total == 2) total = 4;
  if (total != 1 && total != 4 && total != 8 && total != 24) {
    Progress.Fail(iecUnsupported, "PCX cannot hold " + std::to_string(Params.BitsPerSample) +
                                      " bits x " + std::to_string(Params.SamplesPerPixel) +
                                      " samples per pixel (1, 4, 8 or 24 bits in all)");
    return;
  }
  if (w > 65536 || h > 65536) {
    Progress.Fail(iecUnsupported, "PCX cannot hold " + std::to_string(w) + " x " +
                                      std::to_string(h) + " pixels (65536 at most per side)");
    return;
  }

  // The source rows: the 1-bit image for 1 bit, otherwise a 24-bit image.
  TVkBitmap* src = &Bitmap;
  // Owns the converted image that src then points to, so it must live until the last row is
  // written.
  std::unique_ptr<TVkBitmap> copy;
  // A bitmap that is already 1-bit keeps this black and white pair as its header palette, which
  // the reader recognises as a plain 1-bit image.
  TRGB two[2] = {{0, 0, 0}, {255, 255, 255}};
  if (total == 1 && Bitmap.PixelFormat() != vk1g) {
    copy = MakeTwoColorCopy(Bitmap, two);
    src = copy.get();
  } else if (total != 1 && Bitmap.PixelFormat() != vk24RGB) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(Bitmap);
    copy->SetPixelFormat(vk24RGB);
    src = copy.get();
  }

  THeader hd;
  hd.Version = uint8_t(std::clamp(Params.PCX_Version, 0, 255));
  hd.Encoding = Params.PCX_Compression == ioPCX_RLE ? kEncodingRle : kEncodingNone;
  // The window edges are inclusive: a width of 640 is stored as 639, and THeader::Width adds the 1
  // back.
  hd.XMax = uint16_t(w - 1);
  hd.YMax = uint16_t(h - 1);
  hd.HDpi = uint16_t(std::clamp(Params.DpiX, 0, 65535));
  hd.VDpi = uint16_t(std::clamp(Params.DpiY, 0, 65535));
  hd.PaletteInfo = total == 24 ? 0 : 1;
  int rowBytes = w;
  std::vector<TRGB> map;
  std::unique_ptr<TWriterPalette> palette;
  switch (total) {
    case 1:
      hd.BitsPerPixel = 1, hd.Planes = 1, rowBytes = int(PackedRowBytes(w, 1));
      EncodePaletteEntries(two, 2, pelRGB, hd.Palette16);
      break;
    case 4:
    case 8:
      hd.BitsPerPixel = uint8_t(total), hd.Planes = 1, rowBytes = int(PackedRowBytes(w, total));
      palette = std::make_unique<TWriterPalette>(*src, 1 << total);
      map = palette->Colors();
      if (total == 4) EncodePaletteEntries(map.data(), 16, pelRGB, hd.Palette16);
      Params.ColorMap = map;
      Params.ColorMapCount = int(map.size());
      break;
    default:
      hd.BitsPerPixel = 8, hd.Planes = 3;
  }
  // A row of 5 bytes is stored as 6. The line buffer starts out zeroed, which gives the added byte
  // a defined value.
  hd.BytesPerLine = uint16_t(rowBytes + (rowBytes & 1));  // rows of an even length

  TVkByteWriter out(Stream);
  uint8_t hb[kHeaderSize];
  hd.Write(hb);
  out.Put(hb, kHeaderSize);

  const size_t bpl = hd.BytesPerLine;
  std::vector<uint8_t> line(bpl * hd.Planes, 0), idx(static_cast<size_t>(w));
  // Planes are coded one by one, so no run crosses from one plane into the next. The reader can
  // still decode all planes of a row in a single call.
  auto putPlane = [&](const uint8_t* plane) {
    if (hd.Encoding == kEncodingRle)
      EncodeMarkerRuns(out, plane, bpl);
    else
      out.Put(plane, bpl);
  };
  for (int y = 0; y < h; ++y) {
    // Both conditions end the loop, but only an abort skips the palette and Finish below; a failed
    // write still reaches Finish.
    if (Progress.IsAborting() || out.Failed()) break;
    const uint8_t* s = src->Scanline(y);
    const auto* rgb = reinterpret_cast<const TRGB*>(s);
    switch (total) {
      case 1:
        std::memcpy(line.data(), s, size_t(rowBytes));
        break;
      case 4:
      case 8:
        for (int x = 0; x < w; ++x) idx[x] = uint8_t(palette->Index(rgb[x]));
        PackIndices(idx.data(), total, w, line.data());
        break;
      default:
        BGRToPlanes(rgb, w, line.data(), line.data() + bpl, line.data() + 2 * bpl);
    }
    for (int p = 0; p < hd.Planes; ++p) putPlane(line.data() + bpl * p);
    Progress.Report(int(int64_t(y + 1) * 100 / h));
  }
  if (Progress.IsAborting()) return;
  // The reader finds this palette by counting 768 bytes back from the end of the data, so nothing
  // may be written after it. The marker byte goes in front and makes the block 769 bytes long.
  if (total == 8) {
    uint8_t raw[kPalette256Bytes];
    EncodePaletteEntries(map.data(), 256, pelRGB, raw);
    out.Put(kPaletteMarker);
    out.Put(raw, kPalette256Bytes);
  }
  out.Finish(Progress, "PCX");
}

}  // namespace tessaly
