// TIFF writer: a little-endian classic TIFF with one page. The parameters are normalised to a
// form the bitmap can be written in, the rows are built, coded strip by strip, and the directory
// follows the image data.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/tiff/tiff_coders.h"
#include "io/codecs/tiff/tiff_private.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/vktwocolor.h"
#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

constexpr size_t kStripTarget = 64 * 1024;  // uncompressed bytes aimed at per strip

// What is written for each pixel.
enum TTiffOutKind : uint8_t {
  okBilevel,    // 1-bit, from a vk1g bitmap
  okGray,       // 8-bit gray from vk8g, or 16-bit from vk16g, or float from vk32f
  okPalette8,   // indices of a vk8p bitmap
  okQuantized,  // a 24-bit bitmap reduced to gray samples or a palette of Bits bits
  okRGB,        // 8-bit RGB from vk24RGB
  okRGB16,      // 16-bit RGB from vk48RGB
  okCMYK,       // 8-bit CMYK from vkCMYK or from vk24RGB
  okLab,        // 8-bit CIE L*a*b* from vk24RGB or vkCIELab
};

// The settled decisions about the page. Normalise fills it; after that the row builder, the JPEG
// coder and the directory all work from it, so a change to one field (Samples, say) has to agree
// with Kind and Photomet or the tags will not describe the data.
struct TTIFFWriterContext {
  int Compression = kCompNone;
  uint32_t T4Options = 0;
  int FillOrder = 1;
  int Photomet = kPhotoRGB;
  int Predictor = kPredictorNone;
  // Set for okQuantized alone. It finds the index of a colour, and QuantPalette holds the colours
  // those indices stand for.
  std::unique_ptr<TWriterPalette> Quantizer;
  std::vector<TRGB> QuantPalette;
  bool GraySamples = false;  // okQuantized as gray samples rather than palette indices
  int BitsPerSample = 8;
  int Samples = 3;  // colour samples, without alpha
  int SampleFormat = kSampleFormatUInt;
  int JPEGQuality = 80;
  TIOJPEGColorspace JPEGColorSpace = ioJPEG_YCbCr;
  bool HasAlpha = false;
  bool InvertBits = false;  // bilevel rows whose set bit is the darker colour
  TTiffOutKind Kind = okRGB;
};

// Several settings share one code: both JPEG settings give kCompJPEG, ZIP and DEFLATE give
// kCompDeflate. One- and two-dimensional Group 3 differ just in t4, which is cleared first so that
// other codings leave it 0.
int CompressionCode(TIOTIFFCompression c, uint32_t& t4) {
  t4 = 0;
  switch (c) {
    case ioTIFF_CCITT1D:
      return kCompCCITTRLE;
    case ioTIFF_G3FAX1D:
      return kCompCCITTFax3;
    case ioTIFF_G3FAX2D:
      t4 = kT4Options2D;
      return kCompCCITTFax3;
    case ioTIFF_G4FAX:
      return kCompCCITTFax4;
    case ioTIFF_LZW:
      return kCompLZW;
    case ioTIFF_OLDJPEG:
    case ioTIFF_JPEG:
      return kCompJPEG;
    case ioTIFF_PACKBITS:
      return kCompPackBits;
    case ioTIFF_ZIP:
    case ioTIFF_DEFLATE:
      return kCompDeflate;
    default:
      return kCompNone;
  }
}

bool IsCcittCode(int c) {
  return c == kCompCCITTRLE || c == kCompCCITTFax3 || c == kCompCCITTFax4;
}

// Integer weights adding up to 100, with 50 added for rounding: white gives 255 and pure green
// (18105 + 50) / 100 = 181.
int Luma(const TRGB& c) {
  return (21 * c.r + 71 * c.g + 8 * c.b + 50) / 100;
}

// A missing mask and one that is 255 throughout both answer false, so a fully opaque image gets no
// alpha sample. The scan stops at the first smaller value.
bool AlphaNotFull(TVkBitmap& b) {
  TVkBitmap* a = b.AlphaChannelOpt();
  if (a == nullptr) return false;
  for (int y = 0; y < a->Height(); ++y) {
    const uint8_t* r = a->Scanline(y);
    for (int x = 0; x < a->Width(); ++x)
      if (r[x] != 255) return true;
  }
  return false;
}

// Applies the parameter rules to the bitmap and Params; Work receives a converted copy when the
// bitmap cannot be written as it is (then Src points to it).
void Normalise(TVkBitmap& Bitmap, TIOParams& P, TTIFFWriterContext& w,
               std::unique_ptr<TVkBitmap>& work, TVkBitmap*& src) {
  src = &Bitmap;
  // Done first because the rules below choose by BitsPerSample and SamplesPerPixel. P is the
  // caller's own record, so these corrections remain visible there.
  if (P.TIFF_Compression == ioTIFF_JPEG || P.TIFF_Compression == ioTIFF_OLDJPEG) {
    P.BitsPerSample = 8;
    if (P.SamplesPerPixel != 1 && P.SamplesPerPixel != 3) P.SamplesPerPixel = 3;
  }
  TVkPixelFormat f = Bitmap.PixelFormat();
  const bool bwPhoto = P.TIFF_PhotometInterpret == ioTIFF_BLACKISZERO ||
                       P.TIFF_PhotometInterpret == ioTIFF_WHITEISZERO;
  // A 1-bit bitmap can stay bilevel only under one of the two gray interpretations; any other
  // setting is replaced before bilevelOut is worked out.
  if (f == vk1g && !bwPhoto) P.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
  if (f == vk24RGB && P.SamplesPerPixel == 1 && P.BitsPerSample == 1)
    P.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
  // Measured on the caller's bitmap, before any converted copy takes its place.
  const bool alpha = AlphaNotFull(Bitmap);
  // Fewer than three 8-bit samples cannot hold colour directly. An opaque image becomes a palette
  // page, while one with alpha becomes uncompressed RGB with a fourth sample, since a palette page
  // here carries no alpha.
  if (f == vk24RGB && P.SamplesPerPixel < 3 && P.BitsPerSample == 8) {
    if (!alpha) {
      P.TIFF_PhotometInterpret = ioTIFF_RGBPALETTE;
      P.SamplesPerPixel = 1;
    } else {
      P.TIFF_PhotometInterpret = ioTIFF_RGB;
      P.SamplesPerPixel = 4;
      P.TIFF_Compression = ioTIFF_UNCOMPRESSED;
    }
  }
  // Bitmaps written through a 24-bit copy.
  if (f == vk32RGB || (f == vkCIELab && P.TIFF_PhotometInterpret != ioTIFF_CIELAB) || f == vkNull) {
    // Conversion happens on a copy, which keeps the caller's bitmap in its own format. f is
    // updated along with src because the later choices depend on it.
    work = std::make_unique<TVkBitmap>(Bitmap);
    work->SetPixelFormat(vk24RGB);
    src = work.get();
    f = vk24RGB;
  }
  const bool bilevelOut = P.BitsPerSample == 1 && P.SamplesPerPixel == 1 &&
                          (P.TIFF_PhotometInterpret == ioTIFF_BLACKISZERO ||
                           P.TIFF_PhotometInterpret == ioTIFF_WHITEISZERO);
  if (bilevelOut && f != vk1g) {
    TRGB pal[2];
    // The new copy is complete before the assignment frees an earlier one that src may point to.
    // src then has to be set again, or it would refer to the freed bitmap.
    work = MakeTwoColorCopy(*src, pal);
    src = work.get();
    f = vk1g;
  } else if (!bilevelOut && f == vk1g) {
    // A 1-bit bitmap asked for in any other form goes through 24 bits and is then treated like a
    // 24-bit one below.
    work = std::make_unique<TVkBitmap>(*src);
    work->SetPixelFormat(vk24RGB);
    src = work.get();
    f = vk24RGB;
  }
  w.HasAlpha = false;
  switch (f) {
    case vk1g: {
      w.Kind = okBilevel;
      w.BitsPerSample = 1;
      w.Samples = 1;
      w.Photomet = kPhotoBlackIsZero;
      // A set bit must mean the lighter colour for black-is-zero samples.
      w.InvertBits = Luma(src->Palette(1)) < Luma(src->Palette(0));
      break;
    }
    case vk8g:
    case vk16g:
    case vk32f:
      w.Kind = okGray;
      w.Samples = 1;
      w.Photomet = kPhotoBlackIsZero;
      w.BitsPerSample = f == vk8g ? 8 : f == vk16g ? 16 : 32;
      w.SampleFormat = f == vk32f ? kSampleFormatFloat : kSampleFormatUInt;
      break;
    case vk8p:
      w.Kind = okPalette8;
      w.Samples = 1;
      w.Photomet = kPhotoPalette;
      w.BitsPerSample = 8;
      break;
    case vk48RGB:
      w.Kind = okRGB16;
      w.Samples = 3;
      w.BitsPerSample = 16;
      w.Photomet = kPhotoRGB;
      break;
    case vkCMYK:
      w.Kind = okCMYK;
      w.Samples = 4;
      w.BitsPerSample = 8;
      w.Photomet = kPhotoSeparated;
      w.HasAlpha = alpha;
      break;
    case vkCIELab:
      w.Kind = okLab;
      w.Samples = 3;
      w.BitsPerSample = 8;
      w.Photomet = kPhotoCIELab;
      break;
    default: {  // vk24RGB
      const int bps = P.BitsPerSample;
      const bool palette = P.TIFF_PhotometInterpret == ioTIFF_RGBPALETTE;
      // One sample of 2 to 8 bits is quantized. A request for 16 bits is as well, but is written
      // with 8, and a single bit gets here only as a palette page.
      const bool quantize =
          P.SamplesPerPixel == 1 && ((bps >= 2 && bps <= 8) || bps == 16 || (bps == 1 && palette));
      if (quantize) {
        const int bits = bps == 16 ? 8 : bps;
        const int ncol = std::min(1 << bits, 256);
        w.Quantizer = std::make_unique<TWriterPalette>(*src, ncol);
        w.QuantPalette = w.Quantizer->Colors();
        w.Kind = okQuantized;
        w.Samples = 1;
        w.BitsPerSample = bits;
        // Gray samples hold the even ramp of the depth: a gray picture off that ramp whose
        // levels fit keeps them in a palette instead.
        w.GraySamples = w.Quantizer->GrayRamp();
        // Tries whether each gray level in use is exactly a step of the ramp; a single one that is
        // not turns GraySamples off again.
        if (w.Quantizer->Gray() && !w.GraySamples) {
          w.GraySamples = true;
          for (int i = 0; i < w.Quantizer->Used(); ++i) {
            const int v = w.QuantPalette[size_t(i)].r;
            // The nearest step, rounded in integers. With 16 levels, 51 gives (1530 + 255) / 510 =
            // 3, and step 3 maps back to 51, a match. Level 52 also gives step 3 and so does not
            // match, which leads to a palette.
            const int step = (v * (ncol - 1) * 2 + 255) / 510;
            w.GraySamples &= int(Trunc(step * 255.0 / (ncol - 1) + 0.5)) == v;
          }
        }
        if (w.GraySamples) {
          w.Photomet = kPhotoBlackIsZero;
        } else {
          w.Photomet = kPhotoPalette;
          // Palette pages keep just these three codings; other settings are changed to
          // uncompressed, in time for CompressionCode to see it.
          if (P.TIFF_Compression != ioTIFF_LZW && P.TIFF_Compression != ioTIFF_PACKBITS &&
              P.TIFF_Compression != ioTIFF_ZIP)
            P.TIFF_Compression = ioTIFF_UNCOMPRESSED;
        }
      } else if (P.TIFF_PhotometInterpret == ioTIFF_CMYK) {
        w.Kind = okCMYK;
        w.Samples = 4;
        w.BitsPerSample = 8;
        w.Photomet = kPhotoSeparated;
        w.HasAlpha = alpha;
      } else if (P.TIFF_PhotometInterpret == ioTIFF_CIELAB) {
        w.Kind = okLab;
        w.Samples = 3;
        w.BitsPerSample = 8;
        w.Photomet = kPhotoCIELab;
      } else {
        w.Kind = okRGB;
        w.Samples = 3;
        w.BitsPerSample = 8;
        w.Photomet = kPhotoRGB;
        w.HasAlpha = alpha;
      }
      break;
    }
  }
  // Must follow the choice of Kind, which may have changed P.TIFF_Compression, and come before the
  // checks that test the code against Kind.
  w.Compression = CompressionCode(P.TIFF_Compression, w.T4Options);
  if (IsCcittCode(w.Compression)) {
    if (w.Kind == okBilevel) {
      // Fax pages are written as white-is-zero, the opposite of the uncompressed bilevel form, so
      // the flag is turned over with the photometric value. A bitmap whose set bit is white now
      // has its bits inverted on the way out.
      w.Photomet = kPhotoWhiteIsZero;
      w.InvertBits = !w.InvertBits;
    } else {
      w.Compression = kCompNone;  // fax codings hold bilevel images only
      w.T4Options = 0;
    }
  }
  if (w.Compression == kCompJPEG) {
    // Bilevel, palette, quantized, 16-bit and float pages are not coded as JPEG and fall back to
    // no compression.
    const bool jpegable = (w.Kind == okRGB || w.Kind == okCMYK || w.Kind == okLab ||
                           (w.Kind == okGray && w.BitsPerSample == 8));
    if (!jpegable) {
      w.Compression = kCompNone;
    } else {
      w.JPEGQuality = P.TIFF_JPEGQuality;
      // Gray and CMYK pages impose their own colour space; the parameter counts for RGB and Lab
      // pages alone.
      w.JPEGColorSpace = w.Kind == okGray   ? ioJPEG_GRAYLEV
                         : w.Kind == okCMYK ? ioJPEG_CMYK
                                            : P.TIFF_JPEGColorSpace;
      // Lab pages are coded as RGB or whatever colour space was asked for, and the switch below
      // replaces their photometric value.
      if (w.Kind == okLab) w.Kind = okRGB;
      switch (w.JPEGColorSpace) {
        case ioJPEG_GRAYLEV:
          w.Kind = okGray;
          w.Samples = 1;
          w.Photomet = kPhotoBlackIsZero;
          break;
        // Samples needs no change: just the three-sample kinds can arrive with this colour space.
        case ioJPEG_YCbCr:
          w.Photomet = kPhotoYCbCr;
          break;
        case ioJPEG_CMYK:
          w.Kind = okCMYK;
          w.Samples = 4;
          w.Photomet = kPhotoSeparated;
          break;
        default:  // RGB, and YCbCrK coded as RGB
          w.JPEGColorSpace = ioJPEG_RGB;
          w.Kind = okRGB;
          w.Samples = 3;
          w.Photomet = kPhotoRGB;
          break;
      }
      // A gray colour space asked for on a colour bitmap needs real gray pixels, so the source is
      // replaced by a vk8g copy.
      if (w.Kind == okGray && src->PixelFormat() != vk8g) {
        work = std::make_unique<TVkBitmap>(*src);
        work->SetPixelFormat(vk8g);
        src = work.get();
      }
    }
  }
  // Alpha goes into the file only with codings that keep every value.
  if (w.Compression != kCompNone && w.Compression != kCompLZW && w.Compression != kCompPackBits)
    w.HasAlpha = false;
  // Set for LZW and then withdrawn unless the page has three 8-bit colour samples and no alpha.
  // This has to come after the decision about HasAlpha, which the test reads.
  if (w.Compression == kCompLZW) w.Predictor = kPredictorHorizontal;
  if (!(w.BitsPerSample == 8 && (w.Samples == 1 || w.Samples == 3) && w.Photomet != kPhotoPalette &&
        w.Photomet != kPhotoBlackIsZero && !w.HasAlpha && (w.Kind == okRGB || w.Kind == okLab)))
    w.Predictor = kPredictorNone;
}

// One row of samples in the file's form.
class TRowBuilder {
 public:
  // Keeps references to the bitmap and the context, both of which must live as long as the builder
  // and stay unchanged between rows.
  TRowBuilder(TVkBitmap& src, const TTIFFWriterContext& w) : fSrc(src), fW(w) {
    fAlpha = w.HasAlpha ? src.AlphaChannelOpt() : nullptr;
  }
  size_t RowBytes() const {
    const int spp = fW.Samples + (fW.HasAlpha ? 1 : 0);
    // Rows are padded to whole bytes: 10 pixels of 4 bits take 5 bytes, 10 pixels of 1 bit take 2.
    return (static_cast<size_t>(fSrc.Width()) * spp * fW.BitsPerSample + 7) / 8;
  }
  // Fills out with row y; the caller provides RowBytes() bytes. Neither prediction nor compression
  // is applied here.
  void Build(int y, uint8_t* out) {
    const int w = fSrc.Width();
    const uint8_t* s = fSrc.Scanline(y);
    const uint8_t* a = fAlpha ? fAlpha->Scanline(y) : nullptr;
    switch (fW.Kind) {
      case okBilevel: {
        const size_t n = (static_cast<size_t>(w) + 7) / 8;
        for (size_t i = 0; i < n; ++i) out[i] = fW.InvertBits ? static_cast<uint8_t>(~s[i]) : s[i];
        // Clears the padding after the last pixel, which inversion may have set. For a width of 10
        // the mask is 0xC0 and keeps two bits.
        if (w % 8) out[n - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        break;
      }
      case okGray:
      case okPalette8:
        // The samples already have the file's form, so the row is copied without the bitmap's own
        // padding.
        std::memcpy(out, s, static_cast<size_t>(w) * (fW.BitsPerSample / 8));
        break;
      case okQuantized: {
        const TRGB* p = reinterpret_cast<const TRGB*>(s);
        const int bits = fW.BitsPerSample;
        // Below 8 bits only the set bits are written afterwards, so the row has to start out as
        // zeros.
        std::memset(out, 0, RowBytes());
        for (int x = 0; x < w; ++x) {
          // A gray sample is the nearest step of the depth's ramp.
          const int idx = fW.GraySamples ? (p[x].r * ((1 << bits) - 1) * 2 + 255) / 510
                                         : fW.Quantizer->Index(p[x]);
          const size_t bit = static_cast<size_t>(x) * bits;
          if (bits == 8) {
            out[x] = static_cast<uint8_t>(idx);
          } else {
            // Puts the index in with its highest bit first, across byte borders where needed: the
            // 3-bit index 5 becomes the bits 1, 0, 1.
            for (int k = 0; k < bits; ++k)
              if (idx & (1 << (bits - 1 - k))) SetRowBit(out, static_cast<int>(bit + k), true);
          }
        }
        break;
      }
      case okRGB: {
        const TRGB* p = reinterpret_cast<const TRGB*>(s);
        // Alpha is interleaved as a fourth byte after each pixel's colours, which is what RowBytes
        // reckons with.
        if (a) {
          for (int x = 0; x < w; ++x, out += 4) {
            out[0] = p[x].r;
            out[1] = p[x].g;
            out[2] = p[x].b;
            out[3] = a[x];
          }
        } else {
          for (int x = 0; x < w; ++x, out += 3) {
            out[0] = p[x].r;
            out[1] = p[x].g;
            out[2] = p[x].b;
          }
        }
        break;
      }
      case okRGB16: {
        const TRGB48* p = reinterpret_cast<const TRGB48*>(s);
        for (int x = 0; x < w; ++x) {
          // Each sample goes out low byte first, as the little-endian file requires: 0x1234
          // becomes 34 12.
          const uint16_t v[3] = {p[x].r, p[x].g, p[x].b};
          for (int c = 0; c < 3; ++c) {
            *out++ = static_cast<uint8_t>(v[c]);
            *out++ = static_cast<uint8_t>(v[c] >> 8);
          }
        }
        break;
      }
      case okCMYK: {
        const TCMYK* c;
        if (fSrc.PixelFormat() == vkCMYK) {
          c = reinterpret_cast<const TCMYK*>(s);
        } else {
          // A 24-bit source is converted through a buffer kept between rows. The result is
          // complemented like a vkCMYK row, so one loop serves both.
          fCmyk.resize(static_cast<size_t>(w));
          RGB2CMYKRow(reinterpret_cast<const TRGB*>(s), fCmyk.data(), static_cast<size_t>(w));
          c = fCmyk.data();
        }
        // Ink amounts are stored; the bitmap holds them complemented.
        for (int x = 0; x < w; ++x) {
          *out++ = static_cast<uint8_t>(255 - c[x].c);
          *out++ = static_cast<uint8_t>(255 - c[x].m);
          *out++ = static_cast<uint8_t>(255 - c[x].y);
          *out++ = static_cast<uint8_t>(255 - c[x].k);
          if (a) *out++ = a[x];
        }
        break;
      }
      case okLab: {
        for (int x = 0; x < w; ++x) {
          // The a and b values are stored as signed bytes; the casts keep their bit patterns.
          const TCIELab l = fSrc.PixelFormat() == vkCIELab
                                ? reinterpret_cast<const TCIELab*>(s)[x]
                                : RGB2CIELab(reinterpret_cast<const TRGB*>(s)[x]);
          *out++ = l.l;
          *out++ = static_cast<uint8_t>(l.a);
          *out++ = static_cast<uint8_t>(l.b);
        }
        break;
      }
    }
  }

 private:
  TVkBitmap& fSrc;
  const TTIFFWriterContext& fW;
  TVkBitmap* fAlpha = nullptr;
  std::vector<TCMYK> fCmyk;
};

// One JPEG interchange stream for a strip of rows.
bool JpegStrip(TVkBitmap& src, int y0, int rows, const TTIFFWriterContext& w,
               std::vector<uint8_t>& out, std::string& error) {
  TVkBitmap strip;
  // The bottom edge of the rectangle, y0 + rows, is exclusive. Each strip becomes a bitmap of its
  // own, since it is coded as a complete stream.
  strip.AssignRect(src, TRect{0, y0, src.Width(), y0 + rows}, false);
  // Gray and CMYK strips are handed over as 24-bit pixels; p.JPEG_ColorSpace tells the coder which
  // colour space to produce.
  if (strip.PixelFormat() == vk8g || strip.PixelFormat() == vkCMYK) strip.SetPixelFormat(vk24RGB);
  strip.RemoveAlphaChannel();
  TIOParams p;
  p.JPEG_Quality = w.JPEGQuality;
  p.JPEG_ColorSpace = w.JPEGColorSpace;
  p.JPEG_CromaSubsampling = ioJPEG_HIGH;
  TMemoryStream ms;
  // The strip has its own abort flag and error text. The caller turns a false answer into its own
  // failure message and watches for the user's abort between strips.
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &error;
  JPEGWriteStream(ms, strip, p, progress);
  if (aborting) return false;
  out.assign(ms.Memory(), ms.Memory() + ms.Size());
  return true;
}

// Writes Size bytes in pieces of 1 MiB: the kernel takes one write of tens of megabytes into a
// file many times slower than the same bytes in pieces. Answers whether everything was written.
bool WriteInPieces(TStream& s, const uint8_t* data, int64_t size) {
  constexpr int64_t kPiece = int64_t(1) << 20;
  // 2.5 MiB go out as two full pieces and one of half a MiB. A size of 0 writes nothing and counts
  // as success.
  for (int64_t at = 0; at < size; at += kPiece) {
    const int64_t n = std::min(kPiece, size - at);
    // A short write counts as a failure and is not continued.
    if (s.Write(data + at, n) != n) return false;
  }
  return true;
}

}  // namespace

// Answers the number of pages the file then has, or 0 on failure or abort. Params is changed along
// the way: Normalise corrects the settings, and TIFF_ImageCount is set at the end.
int TIFFWriteStream(TStream& Stream, bool Insert, TVkBitmap& Bitmap, TProgressRec& Progress,
                    TIOParams& Params) {
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) {
    Progress.Fail(iecInvalid, "TIFF: cannot write an image of " + std::to_string(Bitmap.Width()) +
                                  " x " + std::to_string(Bitmap.Height()) + " pixels");
    return 0;
  }
  TTIFFWriterContext w;
  std::unique_ptr<TVkBitmap> work;
  TVkBitmap* srcp = nullptr;
  // srcp points either to Bitmap or to the copy owned by work, so work must stay alive until the
  // directory is built, which may still take the palette from it.
  Normalise(Bitmap, Params, w, work, srcp);
  TVkBitmap& src = *srcp;
  const int width = src.Width(), height = src.Height();

  // Inserting: the page goes to the end of the existing file and is linked into the chain
  // before page TIFF_ImageIndex (after the last one when the index is past the end).
  uint64_t linkAt = 4;     // the offset field that will point to the new page
  uint32_t nextOfNew = 0;  // the page that follows the new one
  int64_t end = 0;         // where the page's data starts (after the header of a new file)
  int pages = 1;
  if (Insert) {
    TVkTIFFIFDReader r(Stream, 0);
    // The new page is written with little-endian values and 32-bit offsets, so the existing file
    // has to use the same form.
    if (!r.ReadHeader() || !r.LittleEndian() || r.BigTIFF()) {
      Progress.Fail(iecUnsupported,
                    "TIFF: a page can be inserted only into a little-endian classic TIFF");
      return 0;
    }
    const std::vector<uint64_t> chain = r.ChainOffsets();
    // A negative index counts as 0 and one past the end as the chain's length. With 3 pages, index
    // 7 becomes 3 and the page is appended.
    const size_t index =
        std::min(static_cast<size_t>(std::max(Params.TIFF_ImageIndex, 0)), chain.size());
    // The page now at this index will follow the new one. When appending there is none, and
    // nextOfNew stays 0, which ends the chain.
    if (index < chain.size()) nextOfNew = static_cast<uint32_t>(chain[index]);
    if (index > 0) {
      if (!r.LoadIFDAt(chain[index - 1])) {
        Progress.Fail(iecInvalid, "TIFF: the directory before the new page cannot be read");
        return 0;
      }
      // The link field lies behind the previous directory's entry count and its entries. With 14
      // entries of 12 bytes at offset 1000, that is 1000 + 2 + 168 = 1170. For index 0 it remains
      // the header's field at 4.
      linkAt = chain[index - 1] + 2 + r.EntryCount() * kTiffClassicEntrySize;
    }
    end = Stream.Size();
    // One byte is added after an odd size; the matching pad byte is written further down.
    end += end % 2;  // the page starts on a word boundary
    pages = static_cast<int>(chain.size()) + 1;
  }

  // Everything is built in memory, and then written in order without seeking back (pipes take
  // it too): the coded strips one by one, then the directory with its values, which follow the
  // strips in the file.
  if (!Insert) end = kTiffClassicHeaderSize;
  bool ok = true;
  TRowBuilder rows(src, w);
  const size_t rowBytes = rows.RowBytes();
  // As many rows as fit the target, but at least one and at most the whole image. An RGB row of
  // 3000 bytes gives 65536 / 3000 = 21 rows.
  int rps = static_cast<int>(std::clamp<size_t>(kStripTarget / std::max<size_t>(rowBytes, 1), 1,
                                                static_cast<size_t>(height)));
  // Rounds up to a multiple of 16, so those 21 rows become 32. The next line may cut this to the
  // image height, which then gives a single strip.
  if (w.Compression == kCompJPEG) rps = std::max(16, (rps + 15) / 16 * 16);  // whole MCU rows
  if (rps > height) rps = height;
  const int strips = (height + rps - 1) / rps;
  std::vector<uint32_t> offsets, counts;
  std::vector<std::vector<uint8_t>> codedStrips;
  int64_t dataEnd = end;
  std::vector<uint8_t> raw, coded;
  const int spp = w.Samples + (w.HasAlpha ? 1 : 0);
  for (int s = 0; s < strips && ok && !Progress.IsAborting(); ++s) {
    // The last strip holds what is left: 100 rows at 21 a strip make 5 strips, the last with 16
    // rows.
    const int y0 = s * rps, n = std::min(rps, height - y0);
    coded.clear();
    if (w.Compression == kCompJPEG) {
      std::string error;
      // JPEG strips are cut directly from the bitmap and do not pass through the row builder or
      // the predictor.
      if (!JpegStrip(src, y0, n, w, coded, error)) {
        Progress.Fail(iecInvalid, "TIFF: JPEG coding failed: " + error);
        return 0;
      }
    } else {
      // Assigned anew for each strip, because the uncompressed case swaps the buffer away and the
      // last strip may be shorter.
      raw.assign(rowBytes * static_cast<size_t>(n), 0);
      for (int r = 0; r < n; ++r) {
        uint8_t* row = raw.data() + rowBytes * static_cast<size_t>(r);
        rows.Build(y0 + r, row);
        // Replaces samples by differences within the finished row, so it must come after Build and
        // before the coder. spp makes each sample refer to the same colour of the pixel before.
        if (w.Predictor == kPredictorHorizontal)
          ApplyHorizontalPredictor8(row, static_cast<size_t>(width), spp);
      }
      switch (w.Compression) {
        case kCompLZW:
          LzwEncode(raw.data(), raw.size(), coded);
          break;
        case kCompPackBits:
          // Rows are coded one at a time, so no run crosses from one row into the next.
          for (int r = 0; r < n; ++r)
            PackBitsEncodeRow(raw.data() + rowBytes * static_cast<size_t>(r), rowBytes, coded);
          break;
        case kCompDeflate: {
          const int levels[] = {1, 6, 9};
          // Settings 0, 1 and 2 select levels 1, 6 and 9; values outside are brought to the nearer
          // end.
          const int level = levels[std::clamp(Params.TIFF_ZIPCompression, 0, 2)];
          if (!DeflateChunk(raw.data(), raw.size(), level, coded)) ok = false;
          break;
        }
        case kCompCCITTRLE:
        case kCompCCITTFax3:
        case kCompCCITTFax4: {
          TCcittParams cp;
          cp.Mode = w.Compression == kCompCCITTRLE    ? ccittModifiedHuffman
                    : w.Compression == kCompCCITTFax3 ? ccittGroup3
                                                      : ccittGroup4;
          cp.T4Options = w.T4Options;
          cp.Width = width;
          // The height given is that of the strip, not of the image, since each strip is coded on
          // its own.
          cp.Rows = n;
          CcittEncode(cp, raw.data(), rowBytes, coded);
          break;
        }
        default:
          coded.swap(raw);
          break;
      }
    }
    // The offset is noted before dataEnd moves on. In a new file, strips of 500 and 300 bytes lie
    // at 8 and 508, and the directory's data starts at 808.
    offsets.push_back(static_cast<uint32_t>(dataEnd));
    counts.push_back(static_cast<uint32_t>(coded.size()));
    dataEnd += static_cast<int64_t>(coded.size());
    // Classic TIFF offsets have 32 bits. Reaching the limit ends the loop, and the page is
    // reported as failed.
    if (dataEnd >= 0xFFFFFFF0LL) ok = false;
    codedStrips.emplace_back(coded.begin(), coded.end());  // exactly sized; coded is reused
    Progress.Report(static_cast<int>(int64_t(y0 + n) * 100 / height));
  }
  // Nothing has been written to Stream yet, so an aborted page leaves its contents as they were.
  if (Progress.IsAborting()) return 0;

  // The directory and its values, at file offsets from dataEnd on.
  TMemoryStream ms;
  // The directory is built in ms, whose first byte will lie at dataEnd in the file; the negative
  // base turns positions in ms into file offsets.
  TVkTIFFIFDWriter ifd(ms, -dataEnd);
  ifd.WriteSingleLong(kTagNewSubfileType,
                      static_cast<uint32_t>(std::max(Params.TIFF_NewSubfileType, 0)));
  ifd.WriteSingleLong(kTagImageWidth, static_cast<uint32_t>(width));
  ifd.WriteSingleLong(kTagImageLength, static_cast<uint32_t>(height));
  // One value per sample, alpha included, so the count agrees with the SamplesPerPixel tag.
  ifd.WriteMultiShort(
      kTagBitsPerSample,
      std::vector<uint16_t>(static_cast<size_t>(spp), static_cast<uint16_t>(w.BitsPerSample)));
  ifd.WriteSingleShort(kTagCompression, static_cast<uint16_t>(w.Compression));
  ifd.WriteSingleShort(kTagPhotometric, static_cast<uint16_t>(w.Photomet));
  if (IsCcittCode(w.Compression)) {
    ifd.WriteSingleShort(kTagFillOrder, 1);
    ifd.WriteSingleShort(kTagCleanFaxData, 0);
    if (w.Compression == kCompCCITTFax3) ifd.WriteSingleLong(kTagT4Options, w.T4Options);
    if (w.Compression == kCompCCITTFax4) ifd.WriteSingleLong(kTagT6Options, 0);
  }
  ifd.WriteString(kTagDocumentName, Params.TIFF_DocumentName);
  ifd.WriteString(kTagImageDescription, Params.TIFF_ImageDescription.empty()
                                            ? Params.EXIF_ImageDescription
                                            : Params.TIFF_ImageDescription);
  ifd.WriteMultiLong(kTagStripOffsets, offsets);
  // 1 is the default orientation and is left out, as are values outside 1 to 8.
  if (Params.TIFF_Orientation > 1 && Params.TIFF_Orientation <= 8)
    ifd.WriteSingleShort(kTagOrientation, static_cast<uint16_t>(Params.TIFF_Orientation));
  ifd.WriteSingleShort(kTagSamplesPerPixel, static_cast<uint16_t>(spp));
  ifd.WriteSingleLong(kTagRowsPerStrip, static_cast<uint32_t>(rps));
  ifd.WriteMultiLong(kTagStripByteCounts, counts);
  ifd.WriteSingleRational(kTagXResolution, Params.DpiX > 0 ? Params.DpiX : IODefaults().DefaultDPI);
  ifd.WriteSingleRational(kTagYResolution, Params.DpiY > 0 ? Params.DpiY : IODefaults().DefaultDPI);
  ifd.WriteSingleShort(kTagPlanarConfig, 1);
  ifd.WriteString(kTagPageName, Params.TIFF_PageName);
  if (Params.TIFF_XPos != 0) ifd.WriteSingleRational(kTagXPosition, Params.TIFF_XPos);
  if (Params.TIFF_YPos != 0) ifd.WriteSingleRational(kTagYPosition, Params.TIFF_YPos);
  ifd.WriteSingleShort(kTagResolutionUnit, kResUnitInch);
  if (Params.TIFF_PageNumber >= 0 || Params.TIFF_PageCount >= 0)
    ifd.WriteMultiShort(kTagPageNumber,
                        {static_cast<uint16_t>(std::max(Params.TIFF_PageNumber, 0)),
                         static_cast<uint16_t>(std::max(Params.TIFF_PageCount, 0))});
  ifd.WriteString(kTagSoftware, Params.EXIF_Software);
  if (w.Predictor == kPredictorHorizontal)
    ifd.WriteSingleShort(kTagPredictor, kPredictorHorizontal);
  std::vector<TRGB> palette;
  if (w.Photomet == kPhotoPalette) {
    palette = w.Kind == okPalette8 ? src.PaletteVector() : w.QuantPalette;
    // The colour map must have an entry for each possible index, so a shorter palette is filled up
    // with black: 16 entries for 4 bits.
    palette.resize(size_t(1) << w.BitsPerSample, TRGB{0, 0, 0});
    std::vector<uint16_t> map;
    // The map holds all reds, then all greens, then all blues, as 16-bit values. Multiplying by
    // 257 takes 255 to 65535 exactly.
    for (const TRGB& c : palette) map.push_back(static_cast<uint16_t>(c.r * 257));
    for (const TRGB& c : palette) map.push_back(static_cast<uint16_t>(c.g * 257));
    for (const TRGB& c : palette) map.push_back(static_cast<uint16_t>(c.b * 257));
    ifd.WriteMultiShort(kTagColorMap, map);
  }
  if (w.HasAlpha) ifd.WriteSingleShort(kTagExtraSamples, kExtraUnassociatedAlpha);
  if (w.SampleFormat != kSampleFormatUInt)
    ifd.WriteMultiShort(
        kTagSampleFormat,
        std::vector<uint16_t>(static_cast<size_t>(spp), static_cast<uint16_t>(w.SampleFormat)));
  if (w.Photomet == kPhotoYCbCr) ifd.WriteMultiShort(kTagYCbCrSubSampling, {2, 2});
  if (w.Photomet == kPhotoSeparated) ifd.WriteSingleShort(kTagInkSet, 1);
  ifd.WriteArrayOfByte(kTagPhotoshop, kTiffUndefined, Params.TIFF_PhotoshopImageResources);
  ifd.WriteArrayOfByte(kTagImageSourceData, kTiffUndefined, Params.TIFF_PhotoshopImageSourceData);
  ifd.WriteArrayOfByte(kTagICCProfile, kTiffUndefined, Params.InputICCProfile);
  if (!Params.XMP_Info.empty())
    ifd.WriteArrayOfByte(kTagXMP, kTiffByte,
                         std::vector<uint8_t>(Params.XMP_Info.begin(), Params.XMP_Info.end()));
  // Uses the same writer, stream and base as the directory, so its offsets are file offsets too.
  // It has to run before WriteDirectory completes the page.
  if (Params.EXIF_HasEXIFData && !WriteTIFFExif(ifd, ms, -dataEnd, Params)) ok = false;
  // The answer is the directory's file offset, which goes into the header or the link field.
  const uint32_t ifdAt = ifd.WriteDirectory(nextOfNew);
  // The strips alone were checked before; this adds the directory and its values to the same
  // 32-bit limit.
  ok = ok && ifd.Ok() && dataEnd + ms.Size() < 0xFFFFFFF0LL;
  uint8_t link[4];
  // Low byte first, whatever the machine's own byte order.
  for (int i = 0; i < 4; ++i) link[i] = static_cast<uint8_t>(ifdAt >> (8 * i));
  // The order is fixed by the offsets already recorded: the strips in sequence, then the contents
  // of ms directly after them.
  auto writeBody = [&] {
    for (const std::vector<uint8_t>& strip : codedStrips)
      if (!WriteInPieces(Stream, strip.data(), static_cast<int64_t>(strip.size()))) return false;
    return WriteInPieces(Stream, ms.Memory(), ms.Size());
  };
  if (ok && !Insert) {
    // The byte order mark, the number 42 and the offset of the first directory. That offset is
    // known by now, so the header is written just once.
    const uint8_t header[8] = {'I', 'I', 42, 0, link[0], link[1], link[2], link[3]};
    ok = Stream.Write(header, 8) == 8 && writeBody();
  } else if (ok) {
    const uint8_t pad = 0;
    Stream.SetPosition(Stream.Size());
    // Writes the pad byte when the old size was odd; without it the data would start one byte
    // before the recorded offsets.
    if (Stream.Position() < end) ok = Stream.Write(&pad, 1) == 1;
    ok = ok && writeBody();
    Stream.SetPosition(static_cast<int64_t>(linkAt));
    // The link is changed last and only if the body was written in full. Until then the old chain
    // of pages does not lead to the new data.
    ok = ok && Stream.Write(link, 4) == 4;
    Stream.SetPosition(Stream.Size());
  }
  if (!ok) {
    Progress.Fail(iecIOError, "TIFF: writing the file failed");
    return 0;
  }
  // 1 for a new file, otherwise the length of the former chain plus the new page.
  Params.TIFF_ImageCount = pages;
  return pages;
}

}  // namespace tessaly
