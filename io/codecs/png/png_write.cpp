// PNG writer: maps the bitmap to a PNG colour type (RGB, RGBA, palette with a transparent
// entry 0 or with an alpha per entry, gray, gray with alpha) and hands rows to libpng. 16-bit
// colour (vk48RGB, vk16g) asked for at 16 bits per sample is written at 16 bits.
#include <algorithm>
#include <memory>
#include <vector>

#include "bitmap/vkrgbapalette.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/png/png_private.h"
#include "io/codecs/png/pngfilt.h"
#include "io/codecs/png/vknativepng.h"
#include "io/ioparams.h"
#include "io/vktwocolor.h"
#include "platform/vkerrors.h"
#include "platform/vkrounding.h"

namespace tessaly {

int PNGFilterMask(TIOPNGFilter filter) {
  switch (filter) {
    case ioPNG_FILTER_NONE:
      return 0x08;
    case ioPNG_FILTER_SUB:
      return 0x10;
    case ioPNG_FILTER_PAETH:
      return 0x80;
    case ioPNG_FILTER_UP:
      return 0x20;
    case ioPNG_FILTER_AVG:
      return 0x40;
    case ioPNG_FILTER_ALL:
      return 0xF8;
  }
  return 0x08;
}

namespace {

// A resolution in dots per inch as pHYs pixels per metre, within 0 .. 2^31 - 1.
uint32_t PixelsPerMeter(int dpi) {
  const double ppm = Round(static_cast<double>(dpi) * 100.0 / 2.54);
  return static_cast<uint32_t>(std::clamp<double>(ppm, 0, kPngMaxPixelsPerMeter));
}

constexpr int kPngTextNoCompression = -1;  // PNG_TEXT_COMPRESSION_NONE: a tEXt chunk

// pokPaletteAlpha: entry 0 transparent, the others opaque (alpha 0 or 255 only);
// pokPaletteRGBA: colour and alpha quantized together, a tRNS entry per palette colour.
enum TPngOutKind : uint8_t {
  pokRGB,
  pokRGBA,
  pokPalette,
  pokPaletteAlpha,
  pokPaletteRGBA,
  pokGray,
  pokGrayAlpha  // a vk16g bitmap with its alpha, at 16 bits
};

// A 16-bit sample in PNG's byte order.
void PutSample16(uint8_t*& out, uint16_t v) {
  *out++ = static_cast<uint8_t>(v >> 8);
  *out++ = static_cast<uint8_t>(v);
}

int SquaredDistance(const TRGB& a, const TRGB& b) {
  const int db = a.b - b.b, dg = a.g - b.g, dr = a.r - b.r;
  return db * db + dg * dg + dr * dr;
}

// The entry nearest to c (smallest sum of squared differences), searched from entry from.
int NearestEntry(const std::vector<TRGB>& palette, const TRGB& c, size_t from) {
  int best = static_cast<int>(from), bestDistance = -1;
  for (size_t i = from; i < palette.size(); ++i) {
    const int d = SquaredDistance(palette[i], c);
    if (bestDistance < 0 || d < bestDistance) best = static_cast<int>(i), bestDistance = d;
  }
  return best;
}

std::vector<TRGB> GrayRamp() {
  std::vector<TRGB> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  return ramp;
}

// The bitmap's own palette of a vk8p image, the gray ramp of a vk8g image.
std::vector<TRGB> IndexedPalette(TVkBitmap& bmp) {
  if (bmp.PixelFormat() == vk8g) return GrayRamp();
  std::vector<TRGB> palette(256, TRGB{0, 0, 0});
  for (int i = 0; i < 256 && i < bmp.PaletteLength(); ++i) palette[size_t(i)] = bmp.Palette(i);
  return palette;
}

bool IsIndexed(TVkPixelFormat f) {
  return f == vk8p || f == vk8g;
}

// Everything the row loop needs to turn one bitmap row into one PNG row.
struct TPngPlan {
  TPngOutKind kind = pokRGB;
  int depth = 8;
  int colorType = kPngColorRGB;
  std::vector<TRGB> palette;  // PLTE
  std::unique_ptr<TWriterPalette> choice;
  std::vector<TRGB> indexPalette;  // a vk8p/vk8g source's palette (gray lookup)
  int replacementForZero = 1;      // palette with alpha, indexed source
  int alphaThreshold = 225;
  int backgroundIndex = 0;
  std::unique_ptr<TRGBAPalette> rgbaPalette;
  std::vector<TRGB> rgbRow;  // an indexed source's row as colours
};

// Whether the alpha channel holds levels other than 0 and 255.
bool HasPartialAlpha(TVkBitmap& alpha) {
  for (int y = 0; y < alpha.Height(); ++y) {
    const uint8_t* a = alpha.GetScanline(y);
    for (int x = 0; x < alpha.Width(); ++x)
      if (a[x] != 0 && a[x] != 255) return true;
  }
  return false;
}

// Row y as colours: the row itself for 24-bit, looked up in the palette for an indexed source.
const TRGB* ColourRow(TVkBitmap& work, const std::vector<TRGB>& palette, std::vector<TRGB>& buf,
                      int y) {
  const uint8_t* src = work.GetScanline(y);
  if (!IsIndexed(work.PixelFormat())) return reinterpret_cast<const TRGB*>(src);
  buf.resize(size_t(work.Width()));
  for (int x = 0; x < work.Width(); ++x) buf[size_t(x)] = palette[src[x]];
  return buf.data();
}

size_t PngRowBytes(const TPngPlan& plan, int width) {
  switch (plan.kind) {
    case pokRGB:
      return size_t(width) * 3 * size_t(plan.depth / 8);
    case pokRGBA:
      return size_t(width) * 4 * size_t(plan.depth / 8);
    case pokGrayAlpha:
      return size_t(width) * 4;
    case pokPalette:
    case pokPaletteAlpha:
    case pokPaletteRGBA:
      return size_t(width);
    case pokGray:
      return plan.depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * plan.depth / 8;
  }
  return 0;
}

void BuildRow(TPngPlan& plan, TVkBitmap& work, TVkBitmap* alpha, int y, uint8_t* out) {
  const int w = work.Width();
  const uint8_t* src = work.GetScanline(y);
  const TVkPixelFormat f = work.PixelFormat();
  switch (plan.kind) {
    case pokRGB:
    case pokRGBA: {
      // The alpha channel is a bitmap of its own: its row does not move the image's row.
      const uint8_t* a = plan.kind == pokRGBA ? alpha->GetScanline(y) : nullptr;
      if (plan.depth == 16) {  // vk48RGB words red, green, blue, in the declared blue-first order
        const TRGB48* p = reinterpret_cast<const TRGB48*>(src);
        for (int x = 0; x < w; ++x) {
          PutSample16(out, p[x].b), PutSample16(out, p[x].g), PutSample16(out, p[x].r);
          if (a) PutSample16(out, uint16_t(a[x] * 257));
        }
      } else if (!a) {
        std::copy(src, src + size_t(w) * 3, out);
      } else {
        for (int x = 0; x < w; ++x, src += 3, out += 4) {
          out[0] = src[0], out[1] = src[1], out[2] = src[2], out[3] = a[x];
        }
      }
      break;
    }
    case pokGrayAlpha: {
      const uint16_t* v = reinterpret_cast<const uint16_t*>(src);
      const uint8_t* a = alpha->GetScanline(y);
      for (int x = 0; x < w; ++x) PutSample16(out, v[x]), PutSample16(out, uint16_t(a[x] * 257));
      break;
    }
    case pokPalette:
      if (IsIndexed(f)) {
        std::copy(src, src + w, out);
      } else {
        const TRGB* p = reinterpret_cast<const TRGB*>(src);
        for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(plan.choice->Index(p[x]));
      }
      break;
    case pokPaletteAlpha: {
      const uint8_t* a = alpha->GetScanline(y);
      const TRGB* rgb = reinterpret_cast<const TRGB*>(src);
      for (int x = 0; x < w; ++x) {
        if (a[x] < plan.alphaThreshold) {
          out[x] = 0;
        } else if (IsIndexed(f)) {
          out[x] = src[x] == 0 ? static_cast<uint8_t>(plan.replacementForZero) : src[x];
        } else {
          out[x] = static_cast<uint8_t>(plan.choice->Index(rgb[x]) + 1);
        }
      }
      break;
    }
    case pokPaletteRGBA: {
      const uint8_t* a = alpha->GetScanline(y);
      const TRGB* rgb = ColourRow(work, plan.indexPalette, plan.rgbRow, y);
      for (int x = 0; x < w; ++x)
        out[x] = static_cast<uint8_t>(plan.rgbaPalette->Lookup(rgb[x], a[x]));
      break;
    }
    case pokGray:
      if (plan.depth == 1) {
        std::copy(src, src + (w + 7) / 8, out);
      } else {
        for (int x = 0; x < w; ++x) {
          uint16_t v;  // 16-bit sample
          if (f == vk16g) {
            v = reinterpret_cast<const uint16_t*>(src)[x];
          } else if (IsIndexed(f)) {
            v = static_cast<uint16_t>(plan.indexPalette[src[x]].r * 257);
          } else {  // a gray 24-bit picture: its level
            v = static_cast<uint16_t>(reinterpret_cast<const TRGB*>(src)[x].r * 257);
          }
          if (plan.depth == 16) {
            out[2 * x] = static_cast<uint8_t>(v >> 8), out[2 * x + 1] = static_cast<uint8_t>(v);
          } else {
            out[x] = static_cast<uint8_t>(v >> 8);
          }
        }
      }
      break;
  }
}

// The working bitmap: Bitmap itself when its format suits the output, else a converted copy.
TVkBitmap* WorkingBitmap(TVkBitmap& Bitmap, const TIOParams& Params,
                         std::unique_ptr<TVkBitmap>& copy) {
  const TVkPixelFormat f = Bitmap.PixelFormat();
  if (Params.BitsPerSample == 1) {
    if (f == vk1g) return &Bitmap;
    TRGB two[2];
    copy = MakeTwoColorCopy(Bitmap, two);
    return copy.get();
  }
  // 16-bit colour stays when 16 bits are asked for; a vk16g bitmap with alpha at fewer bits
  // takes the palette with alpha, which works on colours.
  TVkBitmap* alpha = Bitmap.AlphaChannelOpt();
  const bool wide = Params.BitsPerSample == 16 && (f == vk48RGB || f == vk16g);
  const bool suits = Params.SamplesPerPixel != 1
                         ? f == vk24RGB || wide
                         : (f == vk24RGB || f == vk8p || f == vk8g ||
                            (f == vk16g && (wide || alpha == nullptr || alpha->SyncFull())));
  if (suits) return &Bitmap;
  copy = std::make_unique<TVkBitmap>();
  copy->Assign(Bitmap);
  copy->SetPixelFormat(vk24RGB);
  return copy.get();
}

}  // namespace

void PNGWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  if (Bitmap.Width() < 1 || Bitmap.Height() < 1) throw EInvalidGraphic("Invalid bitmap");
  TVkNativePngW png;
  if (!png.Comp_create()) throw EInvalidGraphic("Error on creating PNG");
  png.Comp_setWriteFunction([&Stream](const uint8_t* buffer, size_t count) {
    return Stream.Write(buffer, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
  });

  if (Params.BitsPerSample >= 9) Params.BitsPerSample = 16;
  if (Params.SamplesPerPixel == 1 && Params.BitsPerSample != 1 && Params.BitsPerSample != 8 &&
      Params.BitsPerSample != 16)
    Params.BitsPerSample = 8;

  try {
    std::unique_ptr<TVkBitmap> copy;
    TVkBitmap* work = WorkingBitmap(Bitmap, Params, copy);
    const int w = work->Width(), h = work->Height();
    const TVkPixelFormat f = work->PixelFormat();

    TPngPlan plan;
    plan.alphaThreshold = IODefaults().AlphaThreshold;
    if (f == vk16g && Params.BitsPerSample == 16) {
      plan.kind = pokGray, plan.colorType = kPngColorGray, plan.depth = 16;
    } else if (Params.SamplesPerPixel != 1) {
      plan.kind = pokRGB, plan.colorType = kPngColorRGB, plan.depth = f == vk48RGB ? 16 : 8;
    } else if (f != vk1g) {
      plan.kind = pokPalette, plan.colorType = kPngColorPalette, plan.depth = Params.BitsPerSample;
    } else {
      plan.kind = pokGray, plan.colorType = kPngColorGray, plan.depth = 1;
    }
    TVkBitmap* alpha = work->AlphaChannelOpt();
    if (alpha && alpha->SyncFull()) alpha = nullptr;  // an all-opaque channel is not written
    if (plan.kind == pokGray && plan.depth == 16 && alpha)
      plan.kind = pokGrayAlpha, plan.colorType = kPngColorGrayAlpha;
    if (plan.kind == pokGray) alpha = nullptr;
    if (plan.kind == pokRGB && alpha) plan.kind = pokRGBA, plan.colorType = kPngColorRGBA;

    std::vector<uint8_t> trns;
    if (plan.kind == pokPalette && alpha && HasPartialAlpha(*alpha)) {
      // Alpha between 0 and 255 would be lost to one transparent entry: colour and alpha are
      // quantized together (exactly when there are at most 256 pairs), with a tRNS entry per
      // palette colour up to the last one that is not opaque.
      plan.kind = pokPaletteRGBA;
      if (IsIndexed(f)) plan.indexPalette = IndexedPalette(*work);
      plan.rgbaPalette = std::make_unique<TRGBAPalette>(
          w, h, [&](int y) { return ColourRow(*work, plan.indexPalette, plan.rgbRow, y); },
          [&](int y) { return static_cast<const uint8_t*>(alpha->GetScanline(y)); }, 256);
      const std::vector<TRGBA>& colors = plan.rgbaPalette->Colors();
      for (const TRGBA& c : colors) plan.palette.push_back({c.b, c.g, c.r});
      for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i].a != 255) trns.resize(i + 1);
      for (size_t i = 0; i < trns.size(); ++i) trns[i] = colors[i].a;
      plan.depth = 8;
      plan.backgroundIndex = plan.rgbaPalette->Lookup(Params.PNG_Background, 255);
    } else if (plan.kind == pokPalette && alpha) {
      plan.kind = pokPaletteAlpha;
      plan.depth = 8;
      if (IsIndexed(f)) {
        plan.palette = IndexedPalette(*work);
        plan.replacementForZero = NearestEntry(plan.palette, plan.palette[0], 1);
      } else {
        // A gray picture's levels count only where its pixels stay opaque.
        const int ncol = std::min(1 << std::min(Params.BitsPerSample, 16), 255);
        plan.choice = std::make_unique<TWriterPalette>(*work, ncol, alpha, plan.alphaThreshold);
        const std::vector<TRGB>& colours = plan.choice->Colors();
        plan.palette.assign(256, TRGB{0, 0, 0});
        plan.palette[0] = Params.PNG_Background;
        std::copy(colours.begin(), colours.end(), plan.palette.begin() + 1);
        // Only the entries in use, after the transparent one.
        const size_t entries = std::min<size_t>(
            {(size_t(1) << Params.BitsPerSample) + 1, 256, size_t(plan.choice->Used()) + 1});
        plan.palette.resize(entries);
      }
      trns = {0};
      plan.backgroundIndex = 0;
    } else if (plan.kind == pokPalette) {
      plan.choice = std::make_unique<TWriterPalette>(*work, 256);
      if (plan.choice->Gray()) {
        plan.kind = pokGray, plan.colorType = kPngColorGray;
        if (IsIndexed(f)) plan.indexPalette = IndexedPalette(*work);
      } else {
        plan.palette = IsIndexed(f) ? IndexedPalette(*work) : plan.choice->Colors();
        // Only the entries in use: the source's palette, or the exact colours found.
        if (f == vk8p) {
          size_t used = size_t(std::max(work->PaletteLength(), 1));
          for (int y = 0; y < h; ++y) {
            const uint8_t* idx = work->GetScanline(y);
            for (int x = 0; x < w; ++x) used = std::max(used, size_t(idx[x]) + 1);
          }
          plan.palette.resize(std::min<size_t>(used, 256));
        } else if (!IsIndexed(f)) {
          plan.palette.resize(size_t(plan.choice->Used()));
        }
        if (plan.depth > 8) plan.depth = 8;
        plan.backgroundIndex = IsIndexed(f) ? NearestEntry(plan.palette, Params.PNG_Background, 0)
                                            : plan.choice->Index(Params.PNG_Background);
      }
    }

    png.setIHDR(uint32_t(w), uint32_t(h), 0, 0, Params.PNG_Interlaced ? 1 : 0, plan.colorType,
                plan.depth);
    if (!plan.palette.empty()) png.setPalette(plan.palette);
    if (!trns.empty()) png.setTRNS(trns);
    png.setPHYS(PixelsPerMeter(Params.DpiX), PixelsPerMeter(Params.DpiY), 1);
    png.setFilter(0, PNGFilterMask(Params.PNG_Filter));
    png.setBackground(plan.colorType == kPngColorPalette ? plan.backgroundIndex : 0,
                      Params.PNG_Background);
    png.setCompressionLevel(Params.PNG_Compression);
    png.setBGR();
    const size_t texts = std::min(Params.PNG_TextKeys.size(), Params.PNG_TextValues.size());
    if (texts > 0) {
      png.createTextList(static_cast<int>(texts));
      for (size_t i = 0; i < texts; ++i)
        png.textListSet(static_cast<int>(i), kPngTextNoCompression, Params.PNG_TextValues[i],
                        Params.PNG_TextKeys[i]);
      png.Comp_setText();
      png.destroyTextList();
    }
    png.Comp_writeInfo();
    const int passes = png.Comp_setInterlaceHandling();

    std::vector<uint8_t> row(PngRowBytes(plan, w));
    const int64_t total = int64_t(h) * passes;
    int64_t done = 0;
    for (int pass = 0; pass < passes && !Progress.IsAborting(); ++pass) {
      for (int y = 0; y < h && !Progress.IsAborting(); ++y) {
        BuildRow(plan, *work, alpha, y, row.data());
        uint8_t* p = row.data();
        png.Comp_writeRows(&p, 1);
        ++done;
        Progress.Report(static_cast<int>(done * 100 / total));
      }
    }
    if (!Progress.IsAborting()) png.Comp_writeEnd();
  } catch (const EVkPngError& e) {
    const bool io = std::string(e.what()) == kPngWriteErrorMessage;
    Progress.Fail(io ? iecIOError : iecInvalid, std::string("PNG: ") + e.what());
  }
}

}  // namespace tessaly
