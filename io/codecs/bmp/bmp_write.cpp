// BMP writer: 1, 4, 8, 24 or 32 bits per pixel, RLE4/RLE8 on request, core, 40- or 64-byte
// headers. Sizes are known (or the run-length data encoded) before the first byte is written,
// so the headers are written once, complete.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/bmp/bmp_rle.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/vktwocolor.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace bmp;

namespace {

// Dots per inch become dots per metre: 96 / 2.54 * 100 = 3779.5, stored as 3780.
int32_t PelsPerMeter(int dpi) {
  return static_cast<int32_t>(Round(static_cast<double>(dpi) / 2.54 * 100.0));
}

// Reads one byte per pixel, so the image must hold 8-bit indices; stops at the first index that
// does not fit in 4 bits.
bool AllBelow16(TVkBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.Scanline(y);
    for (int x = 0; x < b.Width(); ++x)
      if (row[x] >= 16) return false;
  }
  return true;
}

// The pixels to write as palette indices (one byte each, row by row) with their palette.
class IndexSource {
 public:
  // bits 1: a vk1g image; 4 or 8: indices of a palette of at most 2^bits entries.
  IndexSource(TVkBitmap& src, int bits, TIOParams& params) : fBits(bits) {
    const TVkPixelFormat f = src.PixelFormat();
    // One-bit images stay packed, eight pixels to a byte. Row copies a byte per pixel and so does
    // not suit them; the writer takes their scanlines through Image instead.
    if (bits == 1) {
      if (f == vk1g) {
        fImage = &src;
        fPalette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
      } else {
        TRGB pal[2];
        fOwned = MakeTwoColorCopy(src, pal);
        fImage = fOwned.get();
        fPalette = {pal[0], pal[1]};
      }
      return;
    }
    if (f == vk8g && bits == 8) {
      fImage = &src;
      // The format is tested before AllBelow16, which relies on it. With 4 bits, every index in
      // the image is below 16, so the first 16 palette entries cover it; entries beyond the
      // source's palette length stay black.
      fPalette = GrayRamp(256);
    } else if (f == vk8p && (bits == 8 || AllBelow16(src))) {
      fImage = &src;
      fPalette.assign(size_t(1) << bits, TRGB{0, 0, 0});
      for (int i = 0; i < (1 << bits) && i < src.PaletteLength(); ++i)
        fPalette[size_t(i)] = src.Palette(i);
    } else {
      // Everything else, including gray images at 4 bits and palette images using an index of 16
      // or more, is reduced to a new palette. The 24-bit conversion comes first because Row reads
      // the pixels as TRGB.
      fOwned = std::make_unique<TVkBitmap>(src);
      fOwned->SetPixelFormat(vk24RGB);
      fChoice = std::make_unique<TWriterPalette>(*fOwned, 1 << bits);
      fPalette = fChoice->Colors();
      fImage = fOwned.get();
      // The caller's parameters receive the palette that was chosen here, as it differs from what
      // the image had.
      params.ColorMap = fPalette;
      params.ColorMapCount = static_cast<int>(fPalette.size());
    }
  }
  const std::vector<TRGB>& Palette() const { return fPalette; }
  TVkBitmap& Image() { return *fImage; }
  // The indices of image row y.
  void Row(int y, uint8_t* out) {
    const uint8_t* row = fImage->Scanline(y);
    const int w = fImage->Width();
    // fChoice is set only when the palette was newly chosen; otherwise the image bytes already are
    // the indices.
    if (fChoice) {
      const TRGB* px = reinterpret_cast<const TRGB*>(row);
      for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(fChoice->Index(px[x]));
    } else {
      std::memcpy(out, row, size_t(w));
    }
  }

 private:
  int fBits;
  // Points at the caller's bitmap or at fOwned, never at anything this object would have to free
  // separately.
  TVkBitmap* fImage = nullptr;
  std::unique_ptr<TVkBitmap> fOwned;
  std::unique_ptr<TWriterPalette> fChoice;
  std::vector<TRGB> fPalette;
};

// Remembers the first failed write: it is reported once, with the bytes written until then, and
// later calls to Put answer false without touching the stream.
class Writer {
 public:
  Writer(TStream& s, TProgressRec& p) : fS(s), fP(p) {}
  bool Put(const void* data, int64_t n) {
    if (fFailed) return false;
    if (n > 0 && fS.Write(data, n) != n) {
      fFailed = true;
      fP.Fail(iecIOError, "BMP: writing failed after " + std::to_string(fWritten) + " bytes");
      return false;
    }
    fWritten += n;
    return true;
  }

 private:
  TStream& fS;
  TProgressRec& fP;
  int64_t fWritten = 0;
  bool fFailed = false;
};

// Settles the source image and depth, fills the headers, prepares the palette and any run-length
// data, checks the sizes, and only then writes. Each failure is reported through progress and ends
// the function.
void Write(TStream& s, TVkBitmap& bitmap, TIOParams& params, bool handleTransparency,
           TProgressRec& progress) {
  TVkBitmap* src = &bitmap;
  std::unique_ptr<TVkBitmap> work;
  const TVkPixelFormat f = bitmap.PixelFormat();
  // Other pixel formats are converted in a copy, so that the caller's bitmap keeps its own.
  if (f != vk1g && f != vk8p && f != vk8g && f != vk24RGB) {
    work = std::make_unique<TVkBitmap>(bitmap);
    work->SetPixelFormat(vk24RGB);
    src = work.get();
  }
  // Without transparency the alpha is flattened onto white in a copy; the bitmap stays.
  if (!handleTransparency && src->AlphaChannelOpt() != nullptr) {
    // The copy may exist already from the conversion above; it is then reused, not made again.
    if (!work) work = std::make_unique<TVkBitmap>(bitmap);
    if (work->HasAlphaChannel(true)) {
      // Converted before the blend, since mixing with white yields colours that palette indices
      // could not express.
      work->SetPixelFormat(vk24RGB);
      work->RemoveAlphaChannel(true, clWhite);
    }
    src = work.get();
  }
  // Fetched only now that src is final; after flattening, the channel of the original must not
  // influence the depth.
  const TVkBitmap* alphaChannel = src->AlphaChannelOpt();
  const int w = src->Width(), h = src->Height();
  if (w <= 0 || h <= 0) {
    progress.Fail(iecInvalid, "BMP: the bitmap is empty");
    return;
  }

  // The order of the tests matters: a depth of 1 or 4 wins over the sample count, and one sample
  // per pixel wins over alpha. Only an image that is none of these becomes 32-bit when it has an
  // alpha channel.
  int bits = 24;
  if (params.BitsPerSample == 1)
    bits = 1;
  else if (params.BitsPerSample == 4)
    bits = 4;
  else if (params.SamplesPerPixel == 1)
    bits = 8;
  else if (alphaChannel != nullptr)
    bits = 32;

  InfoHeader ih;
  ih.size = params.BMP_Version == ioBMP_BMOS2V1   ? kCoreHeaderSize
            : params.BMP_Version == ioBMP_BMOS2V2 ? kOS2V2HeaderSize
                                                  : kInfoHeaderSize;
  // The core header stores width and height in 16 bits, so 65535 is the largest side it can
  // express.
  if (ih.IsCore() && (w > 0xFFFF || h > 0xFFFF)) {
    progress.Fail(iecUnsupported, "BMP: " + std::to_string(w) + " x " + std::to_string(h) +
                                      " pixels do not fit the 16-bit sizes of the OS/2 header");
    return;
  }
  // The core header has no compression field, and run-length coding exists only for 4 and 8 bits.
  // In other cases the request is dropped without an error and the rows are written plain.
  const bool rle = (bits == 4 || bits == 8) && params.BMP_Compression == ioBMP_RLE && !ih.IsCore();
  ih.width = w;
  ih.height = h;
  ih.planes = 1;
  ih.bitCount = static_cast<uint16_t>(bits);
  ih.compression = rle ? (bits == 4 ? kBiRLE4 : kBiRLE8) : kBiRGB;
  ih.xPelsPerMeter = PelsPerMeter(params.DpiX);
  ih.yPelsPerMeter = PelsPerMeter(params.DpiY);
  // The full table is declared even when fewer colours occur: 2, 16 or 256 entries, matching what
  // IndexSource supplies.
  ih.colorsUsed = bits <= 8 ? 1u << bits : 0;
  ih.colorsImportant = bits <= 24 ? 1u << bits : 1;

  std::unique_ptr<IndexSource> indices;
  if (bits <= 8) indices = std::make_unique<IndexSource>(*src, bits, params);
  const int64_t rowBytes = RowBytes(w, bits);
  std::vector<uint8_t> rleData;
  std::vector<uint8_t> idx(bits <= 8 ? size_t(w) : 0);
  // Rows run from h - 1 down to 0: with 4 rows, y = 3 reports 25 and y = 0 reports 100. The 64-bit
  // product keeps tall images from overflowing.
  auto report = [&](int y) { progress.Report(static_cast<int>(int64_t(h - y) * 100 / h)); };
  if (rle) {
    // The height in the header is positive, which means the bottom row comes first in the file.
    for (int y = h - 1; y >= 0 && !progress.IsAborting(); --y) {
      indices->Row(y, idx.data());
      if (bits == 8)
        EncodeRle8Row(idx.data(), w, rleData);
      else
        EncodeRle4Row(idx.data(), w, rleData);
      report(y);
    }
    // Nothing has reached the stream yet, so an abort here leaves it untouched.
    if (progress.IsAborting()) return;
    // The end-of-bitmap code follows the last row's own end-of-line code and counts towards the
    // data size.
    rleData.push_back(0);
    rleData.push_back(kRleEndOfBitmap);
  }
  const int64_t paletteBytes =
      indices ? int64_t(indices->Palette().size()) * ih.PaletteEntrySize() : 0;
  const int64_t dataBytes = rle ? int64_t(rleData.size()) : rowBytes * h;
  // With the 40-byte header and 256 entries of 4 bytes, the pixels start at 14 + 40 + 1024 = 1078.
  const int64_t offset = kFileHeaderSize + ih.size + paletteBytes;
  // Checked in 64 bits before the narrowing casts below, because the header's size fields hold 32
  // bits.
  if (offset + dataBytes > UINT32_MAX) {
    progress.Fail(iecTooLarge, "BMP: " + std::to_string(offset + dataBytes) +
                                   " bytes exceed the 4 GiB a BMP file can hold");
    return;
  }
  ih.imageSize = static_cast<uint32_t>(dataBytes);
  FileHeader fh;
  fh.fileSize = static_cast<uint32_t>(offset + dataBytes);
  fh.pixelOffset = static_cast<uint32_t>(offset);

  Writer out(s, progress);
  // Sized for the largest of the three headers; only ih.size bytes of that part are written.
  uint8_t head[kFileHeaderSize + kOS2V2HeaderSize];
  fh.Write(head);
  ih.Write(head + kFileHeaderSize);
  if (!out.Put(head, kFileHeaderSize + ih.size)) return;
  if (indices) {
    const std::vector<TRGB>& colours = indices->Palette();
    std::vector<uint8_t> pal(static_cast<size_t>(paletteBytes));
    // Core files take 3-byte entries and the others 4-byte ones; this choice has to agree with
    // PaletteEntrySize, from which the buffer was sized.
    EncodePaletteEntries(colours.data(), int(colours.size()), ih.IsCore() ? pelBGR : pelBGRX,
                         pal.data());
    if (!out.Put(pal.data(), int64_t(pal.size()))) return;
  }
  if (rle) {
    // The result needs no test: nothing is written afterwards, and Put has already reported a
    // failure.
    out.Put(rleData.data(), int64_t(rleData.size()));
    params.BMP_Compression = ioBMP_RLE;
    return;
  }

  // Reused for each row and zeroed once. A copy of the pixel bytes leaves the padding after them
  // at 0.
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int y = h - 1; y >= 0; --y) {
    // Unlike an abort during encoding, this one leaves the headers and the rows so far in the
    // stream.
    if (progress.IsAborting()) return;
    if (bits == 1) {
      // Copies just the bytes that hold pixels, so whatever pads the scanline in memory stays out
      // of the file.
      std::memcpy(row.data(), indices->Image().Scanline(y), size_t(VkUsedRowBytes(w, 1)));
    } else if (bits == 4) {
      indices->Row(y, idx.data());
      PackIndices(idx.data(), 4, w, row.data());
    } else if (bits == 8) {
      indices->Row(y, row.data());
    } else if (bits == 24) {
      std::memcpy(row.data(), src->Scanline(y), size_t(w) * 3);
    } else {
      const TRGB* px = reinterpret_cast<const TRGB*>(src->Scanline(y));
      const uint8_t* a = handleTransparency && alphaChannel != nullptr
                             ? const_cast<TVkBitmap*>(alphaChannel)->Scanline(y)
                             : nullptr;
      for (int x = 0; x < w; ++x) {
        uint8_t* o = row.data() + 4 * size_t(x);
        // The file wants blue, green, red, then alpha, with 255 meaning opaque.
        o[0] = px[x].b;
        o[1] = px[x].g;
        o[2] = px[x].r;
        o[3] = a ? a[x] : 255;
      }
    }
    if (!out.Put(row.data(), rowBytes)) return;
    report(y);
  }
}

}  // namespace

void BMPWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool HandleTransparency,
                    TProgressRec& Progress) {
  Write(Stream, Bitmap, Params, HandleTransparency, Progress);
}

}  // namespace tessaly
