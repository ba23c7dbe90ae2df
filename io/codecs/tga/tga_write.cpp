// Targa writer: 1-bit gray, colour-mapped with 16 or 256 colours (or 8-bit gray), 24-bit and,
// with a mask, 32-bit files; rows top-down; a version 2 extension area and footer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkgray.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkrunlength.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/tga/tga_facts.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/vktwocolor.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace tga;

namespace {

// Writes a Targa stream front to back: header, id text, colour map if there is one, pixel rows,
// extension area, footer. TGAWriteStream picks the file's depth from Params and Mask, converts a
// copy of the pixels where the format does not suit, and then codes row by row. It also changes
// Params: compression is switched off for depths written plain, and the palette used is stored
// there. The Put helpers fill the extension area, whose position the footer records.
void PutField(uint8_t* at, const std::string& text) {
  // One byte less than the field is copied, so the zero-filled area in PutExtension leaves a
  // terminating zero after the longest text.
  std::memcpy(at, text.data(), std::min<size_t>(text.size(), kExtTextSize - 1));
}

// A ratio stored as numerator / 10000, the value cut to four decimals and to the 16-bit field.
void PutRatio(uint8_t* at, double value) {
  double n = std::trunc(value * 10000);
  // Written this way round, the test also turns NaN into 0. Example: 1.5 gives 15000 / 10000,
  // while 7.0 gives 70000 and is capped at 65535.
  if (!(n >= 0)) n = 0;
  PutLE16(at, static_cast<uint32_t>(std::min(n, 65535.0)));
  PutLE16(at + 2, 10000);
}

void PutExtension(TVkByteWriter& out, const TIOParams& p, bool alpha) {
  uint8_t e[kExtensionSize] = {};
  PutLE16(e, kExtensionSize);  // the area's own size, which readers check
  PutField(e + kExtAuthor, p.TGA_Author);
  const TIODateTime& d = p.TGA_Date;
  const int stamp[6] = {d.Month, d.Day, d.Year, d.Hour, d.Minute, d.Second};
  for (int i = 0; i < 6; ++i)
    PutLE16(e + kExtStamp + 2 * i, uint32_t(std::clamp(stamp[i], 0, 65535)));
  PutField(e + kExtJob, p.TGA_ImageName);
  e[kExtKeyColor + 1] = p.TGA_Background.r;
  e[kExtKeyColor + 2] = p.TGA_Background.g;
  e[kExtKeyColor + 3] = p.TGA_Background.b;
  PutRatio(e + kExtAspect, p.TGA_AspectRatio);
  PutRatio(e + kExtGamma, p.TGA_Gamma);
  if (alpha) e[kExtAttributes] = kAttributesAlpha;
  out.Put(e, kExtensionSize);
}

}  // namespace

void TGAWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, const TVkBitmap* Mask,
                    TProgressRec& Progress) {
  const TVkPixelFormat format = Bitmap.PixelFormat();
  if (format != vk24RGB && format != vk1g) return;  // the savers hand over 24-bit or 1-bit only
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (w > 65535 || h > 65535) {
    Progress.Fail(iecUnsupported, "TGA cannot hold " + std::to_string(w) + " x " +
                                      std::to_string(h) + " pixels (65535 at most per side)");
    return;
  }
  // The row loop reads w mask bytes from each of h rows, so a mask of another size is dropped and
  // the file gets no alpha.
  if (Mask != nullptr && (Mask->Width() != w || Mask->Height() != h)) Mask = nullptr;

  // The one-sample cases are tested before the mask, so a gray or colour-mapped file carries no
  // alpha even when Mask is given.
  int depth = 24;
  if (Params.SamplesPerPixel == 1 && Params.BitsPerSample == 1) {
    depth = 1;
    Params.TGA_Compressed = false;
  } else if (Params.SamplesPerPixel == 1 && Params.BitsPerSample == 4) {
    depth = 4;
    Params.TGA_Compressed = false;
  } else if (Params.SamplesPerPixel == 1 && Params.BitsPerSample == 8) {
    depth = 8;
  } else if (Mask != nullptr) {
    depth = 32;
    Params.TGA_Compressed = false;
  }
  // Decided before depth 4 becomes 8 below, so a 16-colour request stays colour-mapped even with
  // TGA_GrayLevel set.
  const bool grayFile = depth == 8 && Params.TGA_GrayLevel;
  // Sixteen colours go into 8-bit indices: no Targa reader takes 4-bit colour-mapped pixels.
  const int colours = depth == 4 ? 16 : 256;
  if (depth == 4) depth = 8;
  const bool rle = Params.TGA_Compressed;

  // The pixels as a 24-bit image (or the 1-bit image for depth 1).
  TVkBitmap* src = &Bitmap;
  // Owns the converted image until the rows are written; src only points to it or to Bitmap, whose
  // own pixel format is left alone.
  std::unique_ptr<TVkBitmap> copy;
  if (depth == 1 && format != vk1g) {
    TRGB two[2];
    copy = MakeTwoColorCopy(Bitmap, two);
    src = copy.get();
  } else if (depth != 1 && format == vk1g) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(Bitmap);
    copy->SetPixelFormat(vk24RGB);
    src = copy.get();
  }

  // Stays empty for gray and true-colour files, which is how the map block after the id knows to
  // write nothing.
  std::vector<TRGB> map;
  std::unique_ptr<TWriterPalette> palette;
  if (depth == 8 && !grayFile) {
    palette = std::make_unique<TWriterPalette>(*src, colours);
    map = palette->Colors();
    Params.ColorMap = map;
    Params.ColorMapCount = int(map.size());
  }

  THeader hd;
  // The length field is one byte and also counts the zero written after the text: 254 + 1 = 255
  // just fits, and an empty descriptor gives 1.
  std::string id = Params.TGA_Descriptor.substr(0, 254);
  hd.IdLength = uint8_t(id.size() + 1);
  if (depth == 1 || grayFile) {
    hd.ImageType = kTypeGray;
  } else if (depth == 8) {
    hd.ColorMapType = 1;
    hd.ImageType = kTypeMapped;
    hd.MapLength = uint16_t(map.size());
    hd.MapEntryBits = 24;
  } else {
    hd.ImageType = kTypeTrueColor;
  }
  if (rle) hd.ImageType += kRleOffset;
  hd.XOrigin = uint16_t(std::clamp(Params.TGA_XPos, 0, 65535));
  hd.YOrigin = uint16_t(std::clamp(Params.TGA_YPos, 0, 65535));
  hd.Width = uint16_t(w);
  hd.Height = uint16_t(h);
  hd.PixelDepth = uint8_t(depth);
  hd.Descriptor = kTopToBottom | (depth == 32 ? 8 : 0);

  TVkByteWriter out(Stream);
  uint8_t hb[kHeaderSize];
  hd.Write(hb);
  out.Put(hb, kHeaderSize);
  out.Put(id.data(), id.size());
  out.Put(uint8_t(0));
  if (!map.empty()) {
    std::vector<uint8_t> raw(map.size() * 3);
    EncodePaletteEntries(map.data(), int(map.size()), pelBGR, raw.data());
    out.Put(raw.data(), raw.size());
  }

  // Bytes per pixel, which the run coder uses as its element: 1, 3 or 4 for depths 8, 24 and 32.
  // Ten pixels at depth 24 take 30 bytes.
  const int unit = (depth + 7) / 8;
  const size_t rowBytes = depth < 8 ? size_t(PackedRowBytes(w, depth)) : size_t(w) * unit;
  std::vector<uint8_t> row(rowBytes), idx(static_cast<size_t>(w));
  const TGrayWeights weights = TGrayWeights::Current();
  for (int y = 0; y < h; ++y) {
    if (Progress.IsAborting() || out.Failed()) break;
    const uint8_t* s = src->Scanline(y);
    const auto* rgb = reinterpret_cast<const TRGB*>(s);
    switch (depth) {
      case 1:
        std::memcpy(row.data(), s, rowBytes);
        break;
      case 8:
        for (int x = 0; x < w; ++x)
          idx[x] = grayFile ? Gray8(rgb[x], weights) : uint8_t(palette->Index(rgb[x]));
        PackIndices(idx.data(), depth, w, row.data());
        break;
      case 24:
        // Relies on scanlines holding blue, green, red, the order the 32-bit case writes out by
        // name.
        std::memcpy(row.data(), s, rowBytes);
        break;
      default: {
        // Only depth 32 gets here, and that depth is chosen only when Mask is not null.
        const uint8_t* a = Mask->Scanline(y);
        for (int x = 0; x < w; ++x) {
          row[4 * x] = rgb[x].b, row[4 * x + 1] = rgb[x].g, row[4 * x + 2] = rgb[x].r;
          row[4 * x + 3] = a[x];
        }
      }
    }
    if (rle)
      EncodePacketRuns(out, row.data(), size_t(w), unit);
    else
      out.Put(row.data(), rowBytes);
    Progress.Report(int(int64_t(y + 1) * 100 / h));
  }
  // An aborted save ends without extension area and footer.
  if (Progress.IsAborting()) return;

  // Taken before the area is written, since the footer must point to its first byte.
  const int64_t extensionAt = out.Written();
  PutExtension(out, Params, depth == 32);
  uint8_t footer[kFooterSize] = {};
  PutLE32(footer, uint32_t(extensionAt));
  std::memcpy(footer + 8, kSignature, kSignatureSize);  // with its zero byte
  out.Put(footer, kFooterSize);
  out.Finish(Progress, "TGA");
}

}  // namespace tessaly
