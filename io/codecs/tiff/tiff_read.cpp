// TIFF reader: the page's directory into a context and TIOParams, then every strip or tile
// decompressed, predictors undone, planes interleaved, and the rows converted into the bitmap.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbitmaprows.h"
#include "io/codecs/tiff/tiff_coders.h"
#include "io/codecs/tiff/tiff_private.h"
#include "io/codecs/tiff/tiff_rows.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/vkiolimits.h"
#include "io/vkorientation.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// A side of exactly 1048576 still passes. The limit also keeps chunk widths and row counts inside
// int for the casts made when the decoders are called.
constexpr int64_t kMaxChunkSide = 1 << 20;  // a strip or tile wider or taller is refused

// A value from the file as an int, cut to the int range (real numbers truncated).
int ClampToInt(double v) {
  // Written as a negated comparison so that NaN lands here too: it fails v < 0 and gives 0, while
  // values at or below the int minimum give that minimum.
  if (!(v > INT32_MIN)) return v < 0 ? INT32_MIN : 0;
  return v >= INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

std::string Num(int64_t v) {
  return std::to_string(v);
}

bool IsCcitt(int c) {
  return c == kCompCCITTRLE || c == kCompCCITTFax3 || c == kCompCCITTFax4;
}
bool IsDeflate(int c) {
  return c == kCompAdobeDeflate || c == kCompDeflate;
}
bool Supported(int c) {
  return c == kCompNone || IsCcitt(c) || c == kCompLZW || c == kCompJPEG || c == kCompOJPEG ||
         IsDeflate(c) || c == kCompPackBits;
}

// How many output bytes one byte of compressed data can become, for the allocation guard
// (0: the coding can describe any size in a few bytes, only the pixel limit applies).
double BytesPerByte(int c) {
  switch (c) {
    case kCompNone:
      return 1;
    case kCompPackBits:
      return 64;  // 2 bytes repeat a byte 128 times
    case kCompLZW:
      // 8 / 9 of a code per input byte makes about 3641 output bytes for each byte read.
      return 4096.0 * 8 / 9;  // a 9-bit code may stand for a 4096-byte string at most
    case kCompAdobeDeflate:
    case kCompDeflate:
      return kDeflateMaxExpansion;
    default:
      return 0;
  }
}

// Bytes needed for Pixels pixels of Samples samples of Bits bits.
int64_t PackedBytes(int64_t pixels, int samples, int bits) {
  // Rounds up to whole bytes: 10 pixels of one 1-bit sample need 2 bytes.
  return (pixels * samples * bits + 7) / 8;
}

// Decodes the strips or tiles of one page. It holds references and pointers into the caller's
// context, so the context must outlive it and its offset vectors must not change while Decode
// runs.
class TTiffPageReader {
 public:
  TTiffPageReader(TVkTIFFIFDReader& ifd, TTIFFReaderContext& ctx, TProgressRec& progress)
      : fIfd(ifd), fC(ctx), fProgress(progress) {}

  // Decodes every strip or tile into Bitmap (and Alpha).
  void Decode(TVkBitmap& Bitmap, TVkBitmap* Alpha, int AlphaSample, bool Associated,
              const TTiffSampleLayout& Layout, const std::vector<TRGB>& Palette);

 private:
  bool ReadChunkBytes(size_t index, int64_t expected, std::vector<uint8_t>& raw);
  // Decompresses chunk `index` (CW x Rows pixels of Samples samples) into out.
  bool DecodeChunk(size_t index, int64_t cw, int64_t rows, int samples, std::vector<uint8_t>& out,
                   int64_t outBytes);

  TVkTIFFIFDReader& fIfd;
  TTIFFReaderContext& fC;
  TProgressRec& fProgress;
  // Null until Decode has chosen between the strip and the tile vectors; ReadChunkBytes relies on
  // both being set.
  const std::vector<int64_t>* fOffsets = nullptr;
  const std::vector<int64_t>* fCounts = nullptr;
  // The compressed bytes of the current chunk, a member so that its memory is reused from chunk to
  // chunk.
  std::vector<uint8_t> fRaw;
};

// False means that the chunk is missing: no offset for this index, an offset outside the data, or
// a failed read. DecodeChunk treats that as an empty area and not as an error, so nothing is
// reported here.
bool TTiffPageReader::ReadChunkBytes(size_t index, int64_t expected, std::vector<uint8_t>& raw) {
  raw.clear();
  if (index >= fOffsets->size()) return false;
  const int64_t offset = (*fOffsets)[index];
  // Offsets in the file count from the base, so the limit does as well.
  const int64_t avail = fIfd.StreamSize() - fIfd.Base();
  if (offset < 0 || offset >= avail) return false;
  // An index beyond the byte counts gets -1 and is then handled like a missing count.
  int64_t count = index < fCounts->size() ? (*fCounts)[index] : -1;
  if (count < 0 || fCounts->empty()) count = avail - offset;  // no byte count: the rest
  // The size of uncompressed data is known, so a count that is too small is raised: with 3000
  // bytes expected and a count of 1000, 3000 are read if the stream has them.
  if (fC.Compression == kCompNone && count < expected) count = expected;
  count = std::min(count, avail - offset);  // never more than the stream holds
  // Sized only after the cut above, so a false byte count cannot ask for more memory than the
  // stream has bytes.
  raw.resize(static_cast<size_t>(count));
  return fIfd.ReadAt(static_cast<uint64_t>(offset), raw.data(), static_cast<uint64_t>(count));
}

// False ends the decoding of the page. A missing chunk and data that ends early both return true,
// with zeros in place of what is not there. Only the JPEG decoder uses samples; the other codings
// are described by outBytes alone.
bool TTiffPageReader::DecodeChunk(size_t index, int64_t cw, int64_t rows, int samples,
                                  std::vector<uint8_t>& out, int64_t outBytes) {
  // The decoders fill every byte (zeros where the data ends early); only a missing chunk and
  // uncompressed data need zeros of their own.
  out.resize(static_cast<size_t>(outBytes));
  if (!ReadChunkBytes(index, outBytes, fRaw)) {
    std::fill(out.begin(), out.end(), 0);  // a missing chunk stays empty
    return true;
  }
  // Has to happen before decompression, since the codes themselves are stored with their bits
  // reversed. JPEG is left out because its stream fixes its own bit order.
  if (fC.FillOrder == 2 && fC.Compression != kCompJPEG && fC.Compression != kCompOJPEG)
    ReverseBits(fRaw.data(), fRaw.size());
  TTiffDecodeResult r;
  const uint8_t* in = fRaw.data();
  const size_t n = fRaw.size();
  switch (fC.Compression) {
    case kCompNone:
      // Surplus input is ignored, and too little input is filled up with zeros.
      r.Produced = std::min(n, out.size());
      std::memcpy(out.data(), in, r.Produced);
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(r.Produced), out.end(), 0);
      r.Status = r.Produced < out.size() ? tdsShort : tdsOk;
      break;
    case kCompPackBits:
      r = PackBitsDecode(in, n, out.data(), out.size());
      break;
    case kCompLZW:
      r = LzwDecode(in, n, out.data(), out.size());
      break;
    case kCompAdobeDeflate:
    case kCompDeflate:
      r = InflateChunk(in, n, out.data(), out.size());
      break;
    case kCompCCITTRLE:
    case kCompCCITTFax3:
    case kCompCCITTFax4: {
      TCcittParams cp;
      cp.Mode = fC.Compression == kCompCCITTRLE    ? ccittModifiedHuffman
                : fC.Compression == kCompCCITTFax3 ? ccittGroup3
                                                   : ccittGroup4;
      cp.T4Options = fC.T4Options;
      cp.T6Options = fC.T6Options;
      cp.Width = static_cast<int>(cw);
      cp.Rows = static_cast<int>(rows);
      // The row stride given here must equal the one Decode used to size the buffer for fax data.
      r = CcittDecode(cp, in, n, out.data(), static_cast<size_t>((cw + 7) / 8));
      break;
    }
    case kCompJPEG:
    case kCompOJPEG: {
      std::string error;
      if (!DecodeTIFFJpegChunk(fC, in, n, static_cast<int>(cw), static_cast<int>(rows), samples,
                               out.data(), error)) {
        fProgress.Fail(iecInvalid, "TIFF: JPEG data of strip or tile " + Num(int64_t(index)) +
                                       " cannot be decoded: " + error);
        return false;
      }
      // r is not filled in on this path, so the status test below is skipped.
      return true;
    }
    // Not reached for pages that passed CheckPage, which accepts only the codings handled above.
    default:
      return false;
  }
  // Only corrupt data fails the page. tdsShort passes, so a truncated file still shows the part
  // that could be decoded.
  if (r.Status == tdsCorrupt) {
    fProgress.Fail(iecInvalid, "TIFF: the compressed data of strip or tile " + Num(int64_t(index)) +
                                   " is corrupt after " + Num(int64_t(r.Produced)) + " of " +
                                   Num(outBytes) + " bytes");
    return false;
  }
  return true;
}

// Zeroes the rows from Y on: the bitmap is allocated without a fill, every row is written by
// the decoding loop, and these are the rows it did not reach.
void ClearRows(TVkBitmap& b, int y) {
  // With y at or past the bitmap's height nothing is written.
  const size_t bytes = static_cast<size_t>(VkUsedRowBytes(b.Width(), b.BitCount()));
  for (; y < b.Height(); ++y) std::memset(b.Scanline(y), 0, bytes);
}

// Interleaves Planes planes of W x Rows single samples (each row padded to a byte) into chunky
// rows.
void Interleave(const std::vector<std::vector<uint8_t>>& planes, int64_t w, int64_t rows, int bits,
                std::vector<uint8_t>& out) {
  // One plane per sample, so the number of planes is the number of samples in a chunky pixel.
  const int spp = static_cast<int>(planes.size());
  const int64_t inRow = PackedBytes(w, 1, bits), outRow = PackedBytes(w, spp, bits);
  out.assign(static_cast<size_t>(outRow * rows), 0);
  for (int64_t y = 0; y < rows; ++y) {
    uint8_t* o = out.data() + y * outRow;
    // Whole bytes are copied in the order they have in the file; the row writer deals with byte
    // order later. For 8-bit RGB, sample 1 of pixel 2 goes to byte 7 of the row.
    if (bits % 8 == 0) {
      const int b = bits / 8;
      for (int s = 0; s < spp; ++s) {
        const uint8_t* in = planes[s].data() + y * inRow;
        for (int64_t x = 0; x < w; ++x) std::memcpy(o + (x * spp + s) * b, in + x * b, b);
      }
      continue;
    }
    // Samples narrower than a byte (or not whole bytes) move as values of Bits bits: read from
    // each plane's row in turn and appended to the chunky row, high bits first.
    uint64_t acc = 0;
    // Counts the bits waiting in acc. It is below 8 after each sample, and samples in this branch
    // have fewer than 32 bits, so the 64-bit accumulator never runs out of room.
    int have = 0;
    uint8_t* dst = o;
    // Starts at 0 again for each row, because the rows of a plane are padded to whole bytes.
    std::vector<size_t> at(static_cast<size_t>(spp), 0);  // bit position in each plane's row
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (int64_t x = 0; x < w; ++x)
      for (int s = 0; s < spp; ++s) {
        const uint8_t* in = planes[s].data() + y * inRow;
        size_t& pos = at[static_cast<size_t>(s)];
        uint64_t v = 0;
        // Collects one sample across byte borders. A 12-bit sample at bit position 12 takes the
        // low 4 bits of byte 1, then all 8 bits of byte 2.
        for (int got = 0; got < bits;) {
          const int bit = static_cast<int>(pos & 7);
          const int take = std::min(8 - bit, bits - got);
          const uint32_t part = (in[pos >> 3] >> (8 - bit - take)) & ((1u << take) - 1);
          v = (v << take) | part;
          got += take;
          pos += static_cast<size_t>(take);
        }
        // Bits already written out stay above the waiting ones and do no harm, since the cast
        // below keeps just the 8 bits wanted. Three 4-bit samples add 12 bits: one byte goes out
        // and 4 bits wait for the next pixel.
        acc = (acc << bits) | (v & mask);
        have += bits;
        while (have >= 8) {
          have -= 8;
          *dst++ = static_cast<uint8_t>(acc >> have);
        }
      }
    // The last bits move to the top of the final byte, with zeros below them: 4 waiting bits are
    // shifted up by 4.
    if (have > 0) *dst = static_cast<uint8_t>(acc << (8 - have));
  }
}

// Goes through the page in bands of one strip or one row of tiles. Each chunk is decompressed
// plane by plane, its predictor undone, its planes joined or its YCbCr units expanded, and its
// rows handed to the row writer. The bitmap arrives without defined contents, so each early return
// zeroes the rows that were not decoded; the mask was allocated with 255 and needs no clearing.
void TTiffPageReader::Decode(TVkBitmap& Bitmap, TVkBitmap* Alpha, int AlphaSample, bool Associated,
                             const TTiffSampleLayout& Layout, const std::vector<TRGB>& Palette) {
  const int64_t W = fC.ImageWidth, H = fC.ImageHeight;
  // Tile sizes without tile offsets: the strip offsets are read as tiles.
  const bool tiled = !fC.TileOffsets.empty() || (fC.TileWidth >= 0 && fC.TileLength >= 0);
  // A strip is treated as a tile as wide as the image, so the loops below serve both forms.
  int64_t cw = W, ch = fC.RowsPerStrip;
  if (tiled) {
    cw = fC.TileWidth;
    ch = fC.TileLength;
    // Offsets and counts have to come from the same pair of tags, since they are used with one
    // index.
    fOffsets = fC.TileOffsets.empty() ? &fC.StripOffsets : &fC.TileOffsets;
    fCounts = fC.TileOffsets.empty() ? &fC.StripByteCounts : &fC.TileByteCounts;
  } else {
    fOffsets = &fC.StripOffsets;
    fCounts = &fC.StripByteCounts;
  }
  // Also catches tile offsets without tile sizes, where both sides are still -1, and keeps zero
  // out of the divisions below.
  if (cw <= 0 || ch <= 0 || cw > kMaxChunkSide || ch > kMaxChunkSide) {
    fProgress.Fail(iecInvalid, std::string("TIFF: ") + (tiled ? "tiles of " : "strips of ") +
                                   Num(cw) + " x " + Num(ch) + " pixels cannot be read");
    ClearRows(Bitmap, 0);
    return;
  }
  if (fOffsets->empty()) {
    fProgress.Fail(iecInvalid, tiled ? "TIFF: the page has no tile offsets"
                                     : "TIFF: the page has no strip offsets");
    ClearRows(Bitmap, 0);
    return;
  }
  // With a single sample both plane arrangements are the same, so such a page takes the simpler
  // chunky path.
  const bool planar = fC.PlanarConfiguration == 2 && fC.SamplesPerPixel > 1;
  const int planes = planar ? fC.SamplesPerPixel : 1;
  const int chunkSamples = planar ? 1 : fC.SamplesPerPixel;
  // Rounded up so that partly covered tiles count: a width of 1000 with 256-pixel tiles gives 4
  // across.
  const int64_t across = (W + cw - 1) / cw, down = (H + ch - 1) / ch;
  const int bits = fC.BitsPerSample;
  const bool jpeg = fC.Compression == kCompJPEG || fC.Compression == kCompOJPEG;
  const bool ccitt = IsCcitt(fC.Compression);
  // Subsampled YCbCr stored without JPEG. The condition has to agree with the one in PlanPage that
  // declares such a page RGB, because the writer is given the expanded pixels.
  const bool ycbcr = fC.PhotometricInterpretation == kPhotoYCbCr && !jpeg && !planar && bits == 8 &&
                     fC.SamplesPerPixel == 3;
  const int subH = fC.YCbCrSubSampling[0], subV = fC.YCbCrSubSampling[1];
  // A tile larger than a generous multiple of the image is not decoded: its buffer would be
  // out of proportion to the picture.
  const int64_t chunkBytes = PackedBytes(cw, chunkSamples, std::max(bits, 8)) * ch;
  const int64_t imageBytes = PackedBytes(W, fC.SamplesPerPixel, std::max(bits, 8)) * H;
  // The same for all the tiles together: tiles that overhang a narrow or short image by far
  // would cost work out of proportion to it.
  const long double allChunks = static_cast<long double>(chunkBytes) * across * down * planes;
  // The 64 MiB floor lets small images have ordinary tiles: a 100 x 100 RGB image takes 30000
  // bytes, yet one 4096 x 4096 tile of 48 MiB is accepted. The total is a long double because the
  // product of chunk size and chunk counts could overflow 64 bits.
  if (chunkBytes > std::max<int64_t>(imageBytes * 4, int64_t(64) << 20) ||
      allChunks > static_cast<long double>(std::max<int64_t>(imageBytes * 16, int64_t(64) << 20))) {
    fProgress.Fail(iecTooLarge, "TIFF: " + Num(cw) + " x " + Num(ch) +
                                    " pixel tiles are out of proportion to a " + Num(W) + " x " +
                                    Num(H) + " image");
    ClearRows(Bitmap, 0);
    return;
  }
  TTiffRowWriter writer(fC, Layout, Bitmap, Alpha, AlphaSample, Associated, Palette);
  // The row stride of a chunk as the writer sees it, after decompression, interleaving or
  // expansion; it therefore follows Layout and not the file's own sample form.
  const int64_t outRowBytes = PackedBytes(cw, Layout.Samples, Layout.Bits);
  std::vector<std::vector<uint8_t>> planeBuf(static_cast<size_t>(planes));
  std::vector<uint8_t> chunky, expanded;
  for (int64_t by = 0; by < down && !fProgress.IsAborting(); ++by) {
    const int64_t y0 = by * ch;
    const int64_t bandRows = std::min(ch, H - y0);
    // With a height of 1000 and 256 rows a chunk, the fourth strip is decoded as 232 rows, while a
    // tile there is decoded as 256 rows of which 232 are used.
    const int64_t rows = tiled ? ch : bandRows;  // tiles always hold whole tiles
    for (int64_t bx = 0; bx < across && !fProgress.IsAborting(); ++bx) {
      // n leaves out the columns of the last tile that lie beyond the image: at width 1000 with
      // 256-pixel tiles it is 232 for the fourth.
      const int64_t x0 = bx * cw, n = std::min(cw, W - x0);
      for (int p = 0; p < planes; ++p) {
        // Planes follow one another in the offset list, each with all its chunks. With 4 chunks
        // across and 2 down, plane 1, row 0, column 2 is chunk (1 * 2 + 0) * 4 + 2 = 10.
        const size_t index = static_cast<size_t>((p * down + by) * across + bx);
        int64_t bytes;
        // Each unit holds subH * subV luma samples and one Cb and one Cr. A 16 x 16 tile sampled 2
        // x 2 has 8 * 8 units of 6 bytes, 384 in all. The other branches size a JPEG chunk by the
        // samples its decoder delivers, a fax chunk by 1-bit rows, and the rest by the file's own
        // sample form.
        if (ycbcr && (subH > 1 || subV > 1))
          bytes = ((cw + subH - 1) / subH) * ((rows + subV - 1) / subV) * (subH * subV + 2);
        else if (jpeg)
          bytes = cw * rows * Layout.Samples;
        else if (ccitt)
          bytes = ((cw + 7) / 8) * rows;
        else
          bytes = PackedBytes(cw, chunkSamples, bits) * rows;
        // Clears from the top of the band, so tiles already placed in this band are wiped as well,
        // while finished bands above stay.
        if (!DecodeChunk(index, cw, rows, Layout.Samples, planeBuf[p], bytes)) {
          ClearRows(Bitmap, static_cast<int>(y0));
          return;
        }
        if (!jpeg && !ccitt) {
          // A horizontal predictor is honoured only with LZW and Deflate; with other codings the
          // tag is ignored. It is undone in the file's byte order, whereas the floating-point
          // predictor below rebuilds its values in the order given by Layout, which PlanPage has
          // set for that purpose. Both run before the planes are joined, as differences were taken
          // within a plane.
          if (fC.Predictor == kPredictorHorizontal &&
              (fC.Compression == kCompLZW || IsDeflate(fC.Compression)))
            UndoHorizontalPredictor(planeBuf[p].data(), static_cast<size_t>(rows),
                                    static_cast<size_t>(PackedBytes(cw, chunkSamples, bits)),
                                    chunkSamples, bits, fC.LittleEndian);
          else if (fC.Predictor == kPredictorFloat && fC.SampleFormat == kSampleFormatFloat &&
                   bits % 8 == 0)
            UndoFloatPredictor(planeBuf[p].data(), static_cast<size_t>(rows),
                               static_cast<size_t>(PackedBytes(cw, chunkSamples, bits)),
                               chunkSamples, bits / 8, Layout.LittleEndian);
        }
      }
      // Points into one of the reused buffers, so it holds only until the next chunk is decoded.
      const uint8_t* data;
      if (planar) {
        Interleave(planeBuf, cw, bandRows, bits, chunky);  // the rows inside the image
        data = chunky.data();
      } else if (ycbcr) {
        // Three bytes a pixel at full resolution, the RGB form that PlanPage declares for this
        // case.
        expanded.assign(static_cast<size_t>(cw * rows * 3), 0);
        ExpandYCbCr(planeBuf[0].data(), planeBuf[0].size(), static_cast<int>(cw),
                    static_cast<int>(rows), subH, subV, expanded.data());
        data = expanded.data();
      } else {
        data = planeBuf[0].data();
      }
      const int64_t rowBytes = ccitt ? (cw + 7) / 8 : outRowBytes;
      for (int64_t r = 0; r < bandRows; ++r)
        writer.Put(static_cast<int>(y0 + r), static_cast<int>(x0), static_cast<int>(n),
                   data + r * rowBytes);
    }
    // Counts finished rows, so the last band reports 100.
    fProgress.Report(static_cast<int>((y0 + bandRows) * 100 / H));
    // The loop will not reach the rows below this band any more, so they get their zeros here.
    if (fProgress.IsAborting()) ClearRows(Bitmap, static_cast<int>(y0 + bandRows));
  }
}

// The sample that carries alpha (-1: none) and whether colours are premultiplied by it.
int AlphaSampleOf(const TTIFFReaderContext& c, int photometric, bool* associated) {
  *associated = false;
  if (c.IgnoreAlpha) return -1;
  const int spp = c.SamplesPerPixel;
  // An extra sample without a value in the tag counts as 0, which is not an alpha kind.
  auto extra = [&](int j) { return j < c.ExtraSamplesCount ? c.ExtraSamplesVal[j] : 0; };
  switch (photometric) {
    case kPhotoWhiteIsZero:
    case kPhotoBlackIsZero:
      // A second sample of a gray page is taken as alpha whatever the tag says; the tag only
      // decides whether the gray is premultiplied.
      if (spp < 2) return -1;
      *associated = extra(0) == kExtraAssociatedAlpha;
      return 1;
    case kPhotoPalette:
      // Palette indexes cannot be premultiplied, so associated stays false.
      return spp == 2 && c.BitsPerSample == 8 ? 1 : -1;
    case kPhotoRGB:
    case kPhotoYCbCr:
    case kPhotoCIELab:
      // Takes the first extra sample that is declared as alpha. With 5 samples whose extras are
      // unspecified and then unassociated alpha, the result is 4. A fourth sample with no declared
      // meaning is not used as alpha.
      for (int j = 0; 3 + j < spp; ++j)
        if (extra(j) == kExtraAssociatedAlpha || extra(j) == kExtraUnassociatedAlpha) {
          *associated = extra(j) == kExtraAssociatedAlpha;
          return 3 + j;
        }
      return -1;
    case kPhotoSeparated:
      // Four inks come first, so alpha can only be the fifth sample; as with gray, it needs no
      // declaration.
      if (spp < 5) return -1;
      *associated = extra(0) == kExtraAssociatedAlpha;
      return 4;
    default:
      return -1;
  }
}

// What a page becomes after decompression: the form of its samples, the bitmap format, the
// allocation guard's bound and the sample that carries alpha. A CCITT page is one 1-bit sample,
// which C then says too.
struct TTiffPagePlan {
  TTiffSampleLayout L;
  TVkPixelFormat format = vkNull;
  // An upper bound of pixels for one byte of file data; 0 means that the coding sets none.
  double perByte = 0;
  int alphaSample = -1;  // -1: none
  bool associated = false;
  // The sample must exist in the decoded form, which matters for fax pages that are cut down to
  // one sample. A 1-bit bitmap gets no mask.
  bool HasAlpha() const { return alphaSample >= 0 && alphaSample < L.Samples && format != vk1g; }
};

// Used by both the header-only and the full read, so the format announced is the format delivered.
// Call it after CheckPage, since it divides by values derived from the sample count. It may change
// c, so sizes of samples taken from c before and after the call can differ.
TTiffPagePlan PlanPage(TTIFFReaderContext& c, bool native) {
  TTiffSampleLayout L;
  L.Photometric = c.PhotometricInterpretation;
  L.Samples = c.SamplesPerPixel;
  L.Bits = c.BitsPerSample;
  L.SampleFormat = c.SampleFormat;
  L.LittleEndian = c.LittleEndian;
  const bool jpeg = c.Compression == kCompJPEG || c.Compression == kCompOJPEG;
  // The JPEG decoder delivers 8-bit samples, with YCbCr already turned into RGB, whatever the tags
  // say.
  if (jpeg) {
    L.Bits = 8;
    if (L.Photometric == kPhotoYCbCr) L.Photometric = kPhotoRGB;
  } else if (L.Photometric == kPhotoYCbCr && L.Bits == 8 && L.Samples == 3 &&
             c.PlanarConfiguration != 2) {
    L.Photometric = kPhotoRGB;  // expanded chunk by chunk
  }
  if (IsCcitt(c.Compression)) {
    // Fax codings describe one bit a pixel only. c is changed along with the layout because Decode
    // sizes its chunks and counts its planes from c.
    L.Bits = 1;
    L.Samples = 1;
    // Any photometric other than black-is-zero is read as white-is-zero, the usual sense of fax
    // data.
    if (L.Photometric != kPhotoBlackIsZero) L.Photometric = kPhotoWhiteIsZero;
    c.BitsPerSample = 1;
    c.SamplesPerPixel = 1;
  }
  if (c.Predictor == kPredictorFloat && c.SampleFormat == kSampleFormatFloat)
    L.LittleEndian = true;  // the predictor leaves the samples in this machine's order
  // One bit cannot be RGB, so the page is read as black and white. Fax pages have already been
  // settled above and do not get here as RGB.
  if (L.Photometric == kPhotoRGB && L.Bits == 1 && L.Samples == 1)
    L.Photometric = kPhotoBlackIsZero;

  const TVkPixelFormat format = TIFFTargetFormat(L, native);
  double bitsPerPixel = static_cast<double>(c.SamplesPerPixel) * std::max(c.BitsPerSample, 1);
  if (c.PhotometricInterpretation == kPhotoYCbCr && !jpeg && c.PlanarConfiguration != 2) {
    const int units = c.YCbCrSubSampling[0] * c.YCbCrSubSampling[1];
    // For 2 x 2 sampling, 4 luma samples share one pair: 8 * 6 / 4 = 12 bits a pixel.
    bitsPerPixel = 8.0 * (units + 2) / units;  // luma samples and one Cb, Cr pair per unit
  }
  // Turns bytes per byte into pixels per byte: uncompressed 8-bit RGB gives 1 * 8 / 24, a third of
  // a pixel for each byte. A 0 from BytesPerByte stays 0.
  const double perByte = BytesPerByte(c.Compression) * 8.0 / bitsPerPixel;
  bool associated = false;
  const int alphaSample = AlphaSampleOf(
      c,
      L.Photometric == kPhotoRGB && c.PhotometricInterpretation == kPhotoYCbCr ? kPhotoYCbCr
                                                                               : L.Photometric,
      &associated);
  return {L, format, perByte, alphaSample, associated};
}

// The page faults the reader refuses before decoding, failing Progress with their reason.
bool CheckPage(const TTIFFReaderContext& c, const TProgressRec& Progress) {
  if (!Supported(c.Compression)) {
    Progress.Fail(iecUnsupported, "TIFF: compression " + Num(c.Compression) + " is not supported");
    return false;
  }
  // Samples up to 32 bits of any width, and 40 to 64 bits in whole bytes.
  if (c.BitsPerSample <= 0 || c.BitsPerSample > 64 ||
      (c.BitsPerSample > 32 && c.BitsPerSample % 8 != 0) || c.SamplesPerPixel <= 0 ||
      c.SamplesPerPixel > 64) {
    Progress.Fail(iecUnsupported, "TIFF: " + Num(c.SamplesPerPixel) + " samples of " +
                                      Num(c.BitsPerSample) + " bits a pixel are not supported");
    return false;
  }
  // From here on both sides are cast to int, so anything larger must be refused first. Zero and
  // negative sizes are the caller's concern.
  if (c.ImageWidth > INT32_MAX || c.ImageHeight > INT32_MAX) {
    Progress.Fail(iecTooLarge, "TIFF: the page claims " + Num(c.ImageWidth) + " x " +
                                   Num(c.ImageHeight) + " pixels");
    return false;
  }
  return true;
}

// Old-style JPEG, and pages with a whole interchange-format JPEG stream, which are read as JPEG.
bool ReadsThroughJpegCodec(const TTIFFReaderContext& c) {
  // LZW and compression 7 are excluded even with an interchange offset; their strips are decoded
  // directly. The full read additionally wants a JPEGProc below 2 and a positive offset before it
  // opens the stream.
  return c.Compression == kCompOJPEG ||
         (c.JPEGInterchangeFormat > 0 && c.Compression != kCompLZW && c.Compression != kCompJPEG);
}

// Whether every strip or tile lies inside the stream.
bool ChunksInside(const TTIFFReaderContext& c, int64_t available) {
  const bool tiled = !c.TileOffsets.empty();
  const std::vector<int64_t>& at = tiled ? c.TileOffsets : c.StripOffsets;
  const std::vector<int64_t>& bytes = tiled ? c.TileByteCounts : c.StripByteCounts;
  // Missing or too few byte counts count as not inside, although a full read would go on with the
  // rest of the data.
  if (at.empty() || bytes.size() < at.size()) return false;
  // The length is compared with what remains after the offset, because adding offset and length
  // could overflow for huge values.
  for (size_t i = 0; i < at.size(); ++i)
    if (at[i] < 0 || bytes[i] < 0 || at[i] > available || bytes[i] > available - at[i])
      return false;
  return true;
}

// For a header-only read: the bitmap a full read of the page gives. Nothing when the full read
// would refuse the page, reads it through the JPEG codec, turns it upright, or when a strip or
// tile lies beyond the data.
void FillHeaderFacts(const TVkTIFFIFDReader& ifd, TTIFFReaderContext& c, TIOParams& Params) {
  // The check gets a progress record of its own, so a page that a full read would refuse does not
  // make the header read fail; its facts are simply not filled in.
  if (!CheckPage(c, TProgressRec{}) || ReadsThroughJpegCodec(c) ||
      (Params.TIFF_EnableAdjustOrientation && c.Orientation > 1))
    return;
  const int64_t avail = ifd.StreamSize() - ifd.Base();
  // Params already holds the file's own sample size and count by now, so a change PlanPage makes
  // to c does not show there.
  const TTiffPagePlan plan = PlanPage(c, Params.NativePixelFormat);
  if (!ChunksInside(c, avail) || !CheckImageAllocation(TProgressRec{}, "TIFF", c.ImageWidth,
                                                       c.ImageHeight, avail, plan.perByte))
    return;
  // Floating-point samples end as 24-bit colour unless kept native.
  Params.HeaderPixelFormat =
      plan.format == vk32f && !Params.NativePixelFormat ? vk24RGB : plan.format;
  Params.HeaderHasAlpha = plan.HasAlpha();
}
}  // namespace

TIOTIFFPhotometInterpret TIFFPhotometricOf(int Code) {
  switch (Code) {
    case kPhotoBlackIsZero:
      return ioTIFF_BLACKISZERO;
    case kPhotoRGB:
      return ioTIFF_RGB;
    case kPhotoPalette:
      return ioTIFF_RGBPALETTE;
    case kPhotoMask:
      return ioTIFF_TRANSPMASK;
    case kPhotoSeparated:
      return ioTIFF_CMYK;
    case kPhotoYCbCr:
      return ioTIFF_YCBCR;
    case kPhotoCIELab:
      return ioTIFF_CIELAB;
    // Codes without a value of their own end here together with white-is-zero.
    default:
      return ioTIFF_WHITEISZERO;
  }
}

TIOTIFFCompression TIFFCompressionOf(int Code, uint32_t T4Options) {
  switch (Code) {
    case kCompNone:
      return ioTIFF_UNCOMPRESSED;
    case kCompCCITTRLE:
      return ioTIFF_CCITT1D;
    case kCompCCITTFax3:
      // The same code covers both fax forms; the 2D bit of the options tells them apart.
      return (T4Options & kT4Options2D) ? ioTIFF_G3FAX2D : ioTIFF_G3FAX1D;
    case kCompCCITTFax4:
      return ioTIFF_G4FAX;
    case kCompLZW:
      return ioTIFF_LZW;
    case kCompOJPEG:
      return ioTIFF_OLDJPEG;
    case kCompJPEG:
      return ioTIFF_JPEG;
    case kCompAdobeDeflate:
      return ioTIFF_DEFLATE;
    case kCompPackBits:
      return ioTIFF_PACKBITS;
    case kCompDeflate:
      return ioTIFF_ZIP;
    default:
      return ioTIFF_UNKNOWN;
  }
}

bool ReadTIFFContext(const TVkTIFFIFDReader& Ifd, TTIFFReaderContext& C,
                     const TProgressRec& Progress) {
  C.LittleEndian = Ifd.LittleEndian();
  // -1 marks a missing tag. Decode takes the page as tiled when both sizes are 0 or more, even if
  // there are no tile offsets.
  C.TileWidth = Ifd.ReadInteger(kTagTileWidth, -1);
  C.TileLength = Ifd.ReadInteger(kTagTileLength, -1);
  C.ImageWidth = Ifd.ReadInteger(kTagImageWidth, 0);
  C.ImageHeight = Ifd.ReadInteger(kTagImageLength, 0);
  // Clamped so that the cast cannot wrap; counts that are 0 or above 64 are refused later by
  // CheckPage.
  C.SamplesPerPixel =
      static_cast<int>(std::clamp<int64_t>(Ifd.ReadInteger(kTagSamplesPerPixel, 1), 0, 65535));
  const std::vector<int64_t> bps = Ifd.ReadArrayIntegers(kTagBitsPerSample, 65536);
  // Without the tag a sample has 1 bit, the TIFF default. Negative sizes become -1 and are refused
  // by CheckPage.
  C.BitsPerSample = bps.empty() ? 1 : static_cast<int>(std::clamp<int64_t>(bps[0], -1, 65535));
  // The first size stands for all samples, so a page with 5, 6 and 5 bits is refused instead of
  // being read wrongly.
  for (int64_t b : bps)
    if (b != bps[0]) {
      Progress.Fail(iecUnsupported, "TIFF: samples of different sizes (" + Num(bps[0]) + " and " +
                                        Num(b) + " bits) are not supported");
      return false;
    }
  C.RowsPerStrip = Ifd.ReadInteger(kTagRowsPerStrip, C.ImageHeight);
  // Zero, negative and oversized values all mean one strip for the whole image. A stored
  // 4294967295 on a page of 480 rows becomes 480, which keeps the strip height within the limit
  // Decode sets.
  if (C.RowsPerStrip <= 0 || C.RowsPerStrip > C.ImageHeight) C.RowsPerStrip = C.ImageHeight;
  if (C.RowsPerStrip == 0xFFFFFFFFLL) C.RowsPerStrip = C.ImageHeight;
  C.SampleFormat = static_cast<int>(Ifd.ReadInteger(kTagSampleFormat, kSampleFormatUInt));
  C.PhotometricInterpretation = static_cast<int>(Ifd.ReadInteger(kTagPhotometric, kPhotoRGB));
  C.PlanarConfiguration = static_cast<int>(Ifd.ReadInteger(kTagPlanarConfig, 1));
  C.Orientation = static_cast<int>(Ifd.ReadInteger(kTagOrientation, 1));
  C.Compression = static_cast<int>(Ifd.ReadInteger(kTagCompression, kCompNone));
  C.Predictor = static_cast<int>(Ifd.ReadInteger(kTagPredictor, kPredictorNone));
  C.T4Options = static_cast<uint32_t>(Ifd.ReadInteger(kTagT4Options, 0));
  C.T6Options = static_cast<uint32_t>(Ifd.ReadInteger(kTagT6Options, 0));
  C.FillOrder = static_cast<int>(Ifd.ReadInteger(kTagFillOrder, 1));
  // Values other than 1 and 2 are read as the normal bit order.
  if (C.FillOrder != 1 && C.FillOrder != 2) C.FillOrder = 1;
  C.Software = Ifd.ReadString(kTagSoftware);
  C.JPEGProc = static_cast<int>(Ifd.ReadInteger(kTagJPEGProc, 1));
  C.JPEGInterchangeFormat = Ifd.ReadInteger(kTagJPEGInterchangeFormat, 0);
  C.JPEGInterchangeFormatLength = Ifd.ReadInteger(kTagJPEGInterchangeFormatLength, 0);
  C.JPEGRestartInterval = static_cast<int>(Ifd.ReadInteger(kTagJPEGRestartInterval, 0));
  C.JPEGQTables = Ifd.ReadArrayIntegers(kTagJPEGQTables, kMaxOJpegComponents);
  C.JPEGDCTables = Ifd.ReadArrayIntegers(kTagJPEGDCTables, kMaxOJpegComponents);
  C.JPEGACTables = Ifd.ReadArrayIntegers(kTagJPEGACTables, kMaxOJpegComponents);
  const std::vector<int64_t> extra = Ifd.ReadArrayIntegers(kTagExtraSamples, kMaxExtraSamples);
  C.ExtraSamplesCount = static_cast<int>(extra.size());
  C.ExtraSamples = extra.empty() ? 0 : static_cast<int>(extra[0]);
  // The read limit above equals the size of the array, so the index stays within it.
  for (size_t i = 0; i < extra.size(); ++i) C.ExtraSamplesVal[i] = static_cast<int>(extra[i]);
  // The last argument picks the value within the tag: 0 is the horizontal factor and 1 the
  // vertical one.
  C.YCbCrSubSampling[0] = static_cast<int>(Ifd.ReadInteger(kTagYCbCrSubSampling, 2, 0));
  C.YCbCrSubSampling[1] = static_cast<int>(Ifd.ReadInteger(kTagYCbCrSubSampling, 2, 1));
  // Decode and PlanPage divide by these factors, so they must not be 0.
  for (int& s : C.YCbCrSubSampling)
    if (s != 1 && s != 2 && s != 4) s = 2;  // 0 and values outside the standard's set
  // Limits the offset and count arrays by the size of the stream: 4000 bytes allow 1001 entries.
  // The fixed cap of 67108864 holds for very large files.
  const size_t chunks = static_cast<size_t>(std::min<uint64_t>(Ifd.StreamSize() / 4 + 1, 1u << 26));
  C.StripOffsets = Ifd.ReadArrayIntegers(kTagStripOffsets, chunks);
  C.StripByteCounts = Ifd.ReadArrayIntegers(kTagStripByteCounts, chunks);
  C.TileOffsets = Ifd.ReadArrayIntegers(kTagTileOffsets, chunks);
  C.TileByteCounts = Ifd.ReadArrayIntegers(kTagTileByteCounts, chunks);
  C.JPEGTables = Ifd.ReadRawData(kTagJPEGTables);
  // Room for 65536 entries in each of the three colours, the most that 16-bit indexes can use.
  // Whether the length fits the sample size is checked in TIFFReadStream.
  for (int64_t v : Ifd.ReadArrayIntegers(kTagColorMap, 3 * 65536))
    C.ColorMap.push_back(static_cast<uint16_t>(v));
  // A 1-bit one-sample fax page that says RGB is white-is-zero.
  if (C.BitsPerSample == 1 && C.SamplesPerPixel == 1 && C.Compression >= kCompCCITTRLE &&
      C.Compression <= kCompCCITTFax4 && C.PhotometricInterpretation == kPhotoRGB)
    C.PhotometricInterpretation = kPhotoWhiteIsZero;
  return true;
}

// Finds the page, fills Params from its tags, and unless only parameters are wanted picks a
// decoder and builds the bitmap and mask. Errors are reported through Progress and followed by a
// return, so Params keeps what was read up to that point. The order matters: the metadata comes
// before the size and support checks, so a page that cannot be decoded is still described.
void TIFFReadStream(TVkBitmap& Bitmap, TStream& Stream, int& ImageCount,
                    const uint8_t* ProvidedHeader, bool IsEXIFData, bool IsExifThumb,
                    bool IgnoreAlpha, bool TranslateBase, TIOMaskPtr& AlphaChannel, bool ParamsOnly,
                    TProgressRec& Progress, TIOParams& Params) {
  (void)TranslateBase;  // offsets always count from where the TIFF starts
  ImageCount = 0;
  AlphaChannel.reset();
  // The stream's position on entry is the base of the offsets, so a TIFF embedded in another file
  // reads correctly.
  TVkTIFFIFDReader ifd(Stream, Stream.Position());
  if (!ifd.ReadHeader(ProvidedHeader)) {
    Progress.Fail(iecInvalid,
                  "TIFF: not a TIFF header (byte order, version or first directory "
                  "offset is wrong)");
    return;
  }
  uint64_t ifdOffset = 0;
  // A negative index means the first page.
  const int index = std::max(Params.TIFF_ImageIndex, 0);
  // The page count is published before found is tested, so the caller learns it even when the page
  // asked for does not exist.
  const bool found = ifd.ReadIFD(index, ImageCount, ifdOffset);
  Params.SetImageCount(ImageCount);
  Params.TIFF_ImageCount = ImageCount;
  if (!found) {
    Progress.Fail(iecInvalid, ImageCount == 0 ? std::string("TIFF: the file holds no readable "
                                                            "directory")
                                              : "TIFF: page " + Num(index) +
                                                    " asked for but the "
                                                    "file has " +
                                                    Num(ImageCount) + " pages");
    return;
  }
  // A negative sub-index stands for the page itself. Otherwise loading the sub-directory replaces
  // the one in ifd, and what follows reads the sub-image's tags; c.MainIFD still gets the offset
  // of the page.
  if (Params.TIFF_SubIndex >= 0) {
    const std::vector<int64_t> subs = ifd.ReadArrayIntegers(kTagSubIFDs, 4096);
    if (static_cast<size_t>(Params.TIFF_SubIndex) >= subs.size() ||
        !ifd.LoadIFDAt(static_cast<uint64_t>(subs[static_cast<size_t>(Params.TIFF_SubIndex)]))) {
      Progress.Fail(iecInvalid, "TIFF: sub-directory " + Num(Params.TIFF_SubIndex) +
                                    " asked for but the page has " + Num(int64_t(subs.size())));
      return;
    }
  }
  TTIFFReaderContext c;
  c.IgnoreAlpha = IgnoreAlpha;
  c.MainIFD = ifdOffset;
  c.Ifd = &ifd;
  // The reason has already been given to Progress.
  if (!ReadTIFFContext(ifd, c, Progress)) return;
  // For EXIF blocks and thumbnails these fields are left alone, so values that Params already
  // holds stay.
  if (!IsExifThumb && !IsEXIFData) {
    // The switch governs IPTC and XMP only; the Photoshop blocks below are read without it.
    if (Params.GetMetaData) {
      ReadTIFFIptc(ifd.ReadRawData(kTagIPTC), Params);
      const std::vector<uint8_t> xmp = ifd.ReadRawData(kTagXMP);
      Params.XMP_Info.assign(xmp.begin(), xmp.end());
    }
    Params.TIFF_PhotoshopImageResources = ifd.ReadRawData(kTagPhotoshop);
    Params.TIFF_PhotoshopImageSourceData = ifd.ReadRawData(kTagImageSourceData);
  }
  Params.BitsPerSample = c.BitsPerSample;
  Params.SamplesPerPixel = c.SamplesPerPixel;
  // Clamped to fit the int fields. The checks further down use the unclamped sizes in c.
  Params.Width = static_cast<int>(std::clamp<int64_t>(c.ImageWidth, 0, INT32_MAX));
  Params.Height = static_cast<int>(std::clamp<int64_t>(c.ImageHeight, 0, INT32_MAX));
  Params.OriginalWidth = Params.Width;
  Params.OriginalHeight = Params.Height;
  Params.TIFF_BigTIFF = ifd.BigTIFF();
  Params.TIFF_ByteOrder = ifd.LittleEndian() ? ioLittleEndian : ioBigEndian;
  Params.TIFF_Orientation = c.Orientation;
  Params.TIFF_Compression = TIFFCompressionOf(c.Compression, c.T4Options);
  Params.TIFF_PhotometInterpret = TIFFPhotometricOf(c.PhotometricInterpretation);
  Params.TIFF_PlanarConf = c.PlanarConfiguration;
  Params.TIFF_DocumentName = ifd.ReadString(kTagDocumentName);
  Params.TIFF_ImageDescription = ifd.ReadString(kTagImageDescription);
  Params.TIFF_PageName = ifd.ReadString(kTagPageName);
  // The tag holds two values, the page's number and the total; each is -1 when it is missing.
  Params.TIFF_PageNumber = ClampToInt(static_cast<double>(ifd.ReadInteger(kTagPageNumber, -1, 0)));
  Params.TIFF_PageCount = ClampToInt(static_cast<double>(ifd.ReadInteger(kTagPageNumber, -1, 1)));
  Params.TIFF_FillOrder = c.FillOrder;
  Params.TIFF_NewSubfileType =
      ClampToInt(static_cast<double>(ifd.ReadInteger(kTagNewSubfileType, 0)));
  // The fraction is dropped: a position of 2.75 is stored as 2.
  Params.TIFF_XPos = ClampToInt(ifd.ReadRational(kTagXPosition, 0));
  Params.TIFF_YPos = ClampToInt(ifd.ReadRational(kTagYPosition, 0));
  ReadTIFFExif(ifd, c, Params);
  const double xres = ifd.ReadURational(kTagXResolution, IODefaults().DefaultDPI);
  const double yres = ifd.ReadURational(kTagYResolution, IODefaults().DefaultDPI);
  const int unit = static_cast<int>(ifd.ReadInteger(kTagResolutionUnit, kResUnitInch));
  Params.EXIF_XResolution = xres;
  Params.EXIF_YResolution = yres;
  Params.EXIF_ResolutionUnit = unit;
  // Dots per centimetre become dots per inch: 100 gives 254. Any other unit, including none,
  // counts as inches. The EXIF fields above keep the file's own numbers.
  const double f = unit == kResUnitCentimetre ? 2.54 : 1.0;
  Params.DpiX = ClampToInt(Trunc(xres * f));
  Params.DpiY = ClampToInt(Trunc(yres * f));
  Params.FixDpi();
  // A colour map must hold 2^bits entries for each of red, green and blue; a page with a
  // shorter or longer one is read as gray, as other readers do.
  if (c.PhotometricInterpretation == kPhotoPalette && c.BitsPerSample >= 1 &&
      c.BitsPerSample <= 16 && c.ColorMap.size() != 3 * (size_t(1) << c.BitsPerSample)) {
    // An 8-bit page needs 3 * 256 = 768 values. The change is made in c only;
    // TIFF_PhotometInterpret was set earlier and still names the file's own value.
    c.ColorMap.clear();
    c.PhotometricInterpretation = kPhotoBlackIsZero;
  }
  Params.ColorMap.clear();
  // The map holds all reds, then all greens, then all blues. With 256 entries, colour i is found
  // at i, 256 + i and 512 + i. TRGB is filled blue first, and the high byte of each 16-bit value
  // is kept, so 65535 becomes 255.
  const size_t mapEntries = c.ColorMap.size() / 3;
  for (size_t i = 0; i < mapEntries; ++i)
    Params.ColorMap.push_back(TRGB{static_cast<uint8_t>(c.ColorMap[2 * mapEntries + i] >> 8),
                                   static_cast<uint8_t>(c.ColorMap[mapEntries + i] >> 8),
                                   static_cast<uint8_t>(c.ColorMap[i] >> 8)});
  Params.ColorMapCount = static_cast<int>(Params.ColorMap.size());
  Params.InputICCProfile = ifd.ReadRawData(kTagICCProfile);

  // A thumbnail may go on without a size, since its picture can be a JPEG stream that carries its
  // own.
  if ((c.ImageWidth <= 0 || c.ImageHeight <= 0) && !IsExifThumb) {
    Progress.Fail(iecInvalid, "TIFF: the page claims " + Num(c.ImageWidth) + " x " +
                                  Num(c.ImageHeight) + " pixels");
    return;
  }
  // Everything read from tags is in Params by now, so a header-only read adds just the expected
  // bitmap format and alpha.
  if (ParamsOnly) {
    FillHeaderFacts(ifd, c, Params);
    return;
  }
  if (!CheckPage(c, Progress)) {
    if (!Supported(c.Compression)) Params.TIFF_Compression = ioTIFF_UNKNOWN;
    return;
  }
  // Old-style JPEG pages with a whole interchange-format stream are read as a JPEG.
  if (ReadsThroughJpegCodec(c) && c.JPEGProc < 2 && c.JPEGInterchangeFormat > 0) {
    if (DecodeTIFFOJpegStream(c, Stream, ifd.Base() + c.JPEGInterchangeFormat,
                              c.JPEGInterchangeFormatLength, Bitmap, Params, Progress))
      return;
    // A failed stream is not the end: unless reading is to stop, the page is tried from its table
    // tags and then strip by strip.
    if (Progress.IsAborting()) return;
  }
  // Limited to chunky pages in strips, whose pieces can form a single scan. When it returns false
  // nothing has changed, and DecodeChunk takes each strip on its own.
  if (c.Compression == kCompOJPEG && c.TileOffsets.empty() && c.PlanarConfiguration != 2 &&
      DecodeTIFFOJpegScan(c, Bitmap, Params))
    return;

  const TTiffPagePlan plan = PlanPage(c, Params.NativePixelFormat);
  const TTiffSampleLayout& L = plan.L;
  const TVkPixelFormat format = plan.format;
  const double perByte = plan.perByte;
  const int64_t avail = ifd.StreamSize() - ifd.Base();
  // Runs before the bitmap is allocated, with the plan's bound of pixels per byte, so that a short
  // file claiming a huge page is turned down before memory is asked for.
  if (!CheckImageAllocation(Progress, "TIFF", c.ImageWidth, c.ImageHeight, avail, perByte)) return;
  const int w = static_cast<int>(c.ImageWidth), h = static_cast<int>(c.ImageHeight);
  if (!Bitmap.Allocate(w, h, format)) {
    Progress.Fail(iecTooLarge, "TIFF: cannot allocate " + Num(w) + " x " + Num(h) + " pixels");
    return;
  }
  // The 1-bit palette is the same for each page: 0 is black and 1 is white, whatever the
  // photometric says.
  if (format == vk1g) {
    Bitmap.SetPalette(0, TRGB{0, 0, 0});
    Bitmap.SetPalette(1, TRGB{255, 255, 255});
  }
  std::vector<TRGB> palette = Params.ColorMap;
  // Filled up to 256 colours with black, so an index beyond a short map, such as the 16 colours of
  // a 4-bit page, still has an entry.
  if (format == vk8p) {
    std::vector<TRGB> full = palette;
    full.resize(256, TRGB{0, 0, 0});
    Bitmap.SetPaletteBuffer(full);
  }
  const bool associated = plan.associated;
  const int alphaSample = plan.alphaSample;
  std::unique_ptr<TVkBitmap> mask;
  if (plan.HasAlpha()) {
    mask = std::make_unique<TVkBitmap>();
    // Starts out opaque, so rows that decoding never reaches do not become transparent.
    if (!mask->Allocate(w, h, vk8g, 255)) {
      Progress.Fail(iecTooLarge, "TIFF: cannot allocate the alpha mask");
      return;
    }
  }
  {
    // Lives only in this block, so it is gone before the bitmap's format or orientation is changed
    // below.
    const TVkRowPrefault prefault(Bitmap);
    TTiffPageReader page(ifd, c, Progress);
    page.Decode(Bitmap, mask.get(), mask ? alphaSample : -1, associated, L, palette);
  }

  if (format == vk32f && !Params.NativePixelFormat) {
    if (Params.TIFF_Normalize32fImages) {
      // Starting from the infinities, the first finite value sets both ends. If there is none, hi
      // stays below lo and nothing is scaled.
      float lo = INFINITY, hi = -INFINITY;
      for (int y = 0; y < h; ++y) {
        const auto* r = reinterpret_cast<const float*>(Bitmap.Scanline(y));
        for (int x = 0; x < w; ++x)
          if (std::isfinite(r[x])) lo = std::min(lo, r[x]), hi = std::max(hi, r[x]);
      }
      // Skips images of a single value, where the division would be by zero.
      if (hi > lo)
        for (int y = 0; y < h; ++y) {
          auto* r = reinterpret_cast<float*>(Bitmap.Scanline(y));
          // Maps the range onto 0 to 1: with lo = -2 and hi = 6, a value of 2 becomes 0.5. Values
          // that are not finite take no part in the range but do go through the formula.
          for (int x = 0; x < w; ++x) r[x] = (r[x] - lo) / (hi - lo);
        }
    }
    // Comes after the scaling, since the conversion to 8 bits a channel would lose the range.
    Bitmap.SetPixelFormat(vk24RGB);
  }
  if (Params.TIFF_EnableAdjustOrientation && Params.TIFF_Orientation > 1 &&
      ApplyExifOrientation(Bitmap, Params.TIFF_Orientation)) {
    // The mask has to be turned with the picture, or its pixels would no longer match.
    if (mask) ApplyExifOrientation(*mask, Params.TIFF_Orientation);
    // Marks the picture as upright, so that a caller does not turn it again. Width and height are
    // taken anew because a quarter turn swaps them; OriginalWidth and OriginalHeight keep the
    // file's sizes.
    Params.TIFF_Orientation = 1;
    Params.Width = Bitmap.Width();
    Params.Height = Bitmap.Height();
  }
  if (!Params.InputICCProfile.empty())
    Bitmap.ColorProfile().LoadFromBuffer(Params.InputICCProfile.data(),
                                         Params.InputICCProfile.size());
  // Handed over only here, so the earlier returns leave the caller without a mask. A page whose
  // decoding stopped part-way still reaches this line and delivers what there is.
  if (mask) AlphaChannel = std::move(mask);
}

}  // namespace tessaly
