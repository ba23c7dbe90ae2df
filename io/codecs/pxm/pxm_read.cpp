// Netpbm reader: P1 to P6 with any maximum value from 1 to 65535, comments in the header (kept
// in PXM_Comments), and files holding several images one after another (ImageIndex).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbitmaprows.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/pxm/pxm_facts.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace pxm;

namespace pxm {

namespace {
// Decodes one Netpbm image of a stream into a bitmap and finds where each image of a longer file
// begins. A tokenizer over a byte reader serves the header and the plain samples, and binary
// rasters are then taken from that same reader, which stands on the first raster byte once the
// header is parsed. PXMReadStream decodes row by row, while PXMImageOffsets walks the same headers
// and rasters without keeping pixels. The read calls that walk first for a later image index, or
// at the end when another magic follows the first image.
bool IsTokenChar(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLineEnd(int c) {
  return c == '\r' || c == '\n';
}
}  // namespace

// Peeks before it consumes, so the first character of the token is still there for the caller.
// Signs count as separators: "-5" is read as 5.
bool TTokenizer::SkipToToken() {
  for (;;) {
    const int c = fIn.Peek();
    if (c < 0) return false;
    if (IsTokenChar(c)) return true;
    fIn.Next();
    if (c != '#') continue;
    std::string comment;
    for (int d = fIn.Peek(); d >= 0 && !IsLineEnd(d); d = fIn.Peek()) comment += char(fIn.Next());
    // Trims blanks at both ends, so "# made by hand " is kept as "made by hand". A comment of
    // blanks alone has no first position for substr and is kept as an empty string.
    const size_t a = comment.find_first_not_of(" \t");
    const size_t b = comment.find_last_not_of(" \t");
    if (fComments != nullptr)
      fComments->push_back(a == std::string::npos ? std::string() : comment.substr(a, b - a + 1));
  }
}

// The one character that ends a token is consumed with it. After the last header number of a P4 to
// P6 file this leaves the reader exactly at the raster, so nothing more may be skipped there.
std::string TTokenizer::Next() {
  std::string token;
  if (!SkipToToken()) return token;
  for (int c = fIn.Next(); c >= 0 && IsTokenChar(c); c = fIn.Next())
    if (token.size() < size_t(kMaxTokenChars)) token += char(c);
  return token;
}

// Callers rely on the two failure values: the sample loops stop at -2, but take -1 as one
// unreadable sample and go on.
int64_t TTokenizer::NextNumber() {
  if (!SkipToToken()) return -2;
  int64_t v = 0;
  bool number = true;
  for (int c = fIn.Next(); c >= 0 && IsTokenChar(c); c = fIn.Next()) {
    // Testing v before the multiplication keeps it below about 2.2 x 10^10, far inside 64 bits.
    // The loop still runs to the end of a bad token, so its remaining digits are not read as the
    // next number.
    if (c < '0' || c > '9' || v > (int64_t(1) << 31)) {
      number = false;
      continue;
    }
    v = v * 10 + (c - '0');
  }
  return number && v < (int64_t(1) << 31) ? v : -1;
}

// P1 samples need no separators ("0110" is four pixels), so they are taken by character and not by
// token. White space and stray characters are returned too; callers loop until they get 0, 1 or a
// negative value.
int TTokenizer::NextSampleChar() {
  for (;;) {
    const int c = fIn.Next();
    if (c != '#') return c;
    while (fIn.Peek() >= 0 && !IsLineEnd(fIn.Peek())) fIn.Next();
  }
}

}  // namespace pxm

namespace {

// Consumes the raster of a parsed header; False when the data ends first.
bool SkipRaster(const THeader& h, TVkByteReader& in, TTokenizer& tok) {
  if (!IsPlain(h.Kind)) {
    const int64_t n = h.RasterBytes();
    return int64_t(in.Skip(size_t(n))) == n;
  }
  // Plain samples vary in length, so the raster's end is found only by reading every sample. The
  // rules match the pixel loop of PXMReadStream; otherwise the next image would be looked for in
  // the wrong place.
  const int64_t samples = h.Width * h.Height * SamplesOf(h.Kind);
  for (int64_t i = 0; i < samples; ++i) {
    if (h.Kind == 1) {
      int c;
      do c = tok.NextSampleChar();
      while (c >= 0 && c != '0' && c != '1');
      if (c < 0) return false;
    } else if (tok.NextNumber() == -2) {
      return false;
    }
  }
  return true;
}

// Must pass before SkipRaster or RasterBytes is used. Missing and unreadable numbers (-2 and -1)
// fail the lower bounds, and the cap of 2^40 pixels leaves room for the factors for samples and
// bytes.
bool HeaderIsSound(const THeader& h) {
  return h.Kind != 0 && h.Width >= 1 && h.Height >= 1 && h.MaxValue >= 1 &&
         h.MaxValue <= kMaxValue && h.Width * h.Height <= (int64_t(1) << 40);
}

// Whether another magic follows (after white space) at the reader's position.
bool AnotherImageFollows(TVkByteReader& in) {
  while (in.Peek() >= 0 && std::isspace(in.Peek())) in.Next();
  if (in.Peek() != 'P') return false;
  // The "P" is consumed, so after this test the reader can't be used to parse that image; the
  // caller goes back to the start of the data.
  in.Next();
  const int d = in.Peek();
  return d >= '1' && d <= '6';
}

}  // namespace

std::vector<int64_t> PXMImageOffsets(TStream& Stream) {
  const int64_t start = Stream.Position();
  std::vector<int64_t> starts;
  TVkByteReader in(Stream);
  TTokenizer tok(in, nullptr);
  for (;;) {
    while (in.Peek() >= 0 && std::isspace(in.Peek())) in.Next();
    // Taken after the white space and before the header, so the offset names the "P" itself.
    const int64_t at = start + in.Consumed();
    THeader h;
    h.Read(tok);
    if (!HeaderIsSound(h)) break;
    // Recorded before the raster is skipped, so a last image that is cut short still counts. At
    // the end of the data the magic is empty and the check above ends the loop.
    starts.push_back(at);
    if (!SkipRaster(h, in, tok)) break;
  }
  Stream.SetPosition(start);
  return starts;
}

void PXMReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress) {
  const int64_t start = Stream.Position();
  int index = std::max(0, Params.ImageIndex());
  int count = 0;
  if (index > 0) {
    // A later image: find where each begins; an index past the last reads the last.
    const std::vector<int64_t> starts = PXMImageOffsets(Stream);
    // A count of 0 means that the images have not been counted, which the code below tests. With 3
    // images and index 7, image 2 is read and written back to Params. If none is found, the header
    // checks below report why.
    count = int(starts.size());
    if (count > 0) {
      index = std::min(index, count - 1);
      Params.SetImageIndex(index);
      Stream.SetPosition(starts[index]);
    }
  }
  Params.PXM_Comments.clear();
  TVkByteReader in(Stream);
  // Appends to the list, hence the clear above. A full read also collects comments found among P2
  // and P3 samples; those among P1 samples are dropped.
  TTokenizer tok(in, &Params.PXM_Comments);
  THeader h;
  h.Read(tok);
  if (h.Kind == 0) {
    Progress.Fail("PNM magic \"" + h.Magic + "\" is not one of P1 to P6");
    return;
  }
  if (h.Width < 1 || h.Height < 1) {
    Progress.Fail("PNM header claims an image of " + std::to_string(h.Width) + " x " +
                  std::to_string(h.Height) + " pixels");
    return;
  }
  if (h.MaxValue < 1 || h.MaxValue > kMaxValue) {
    Progress.Fail("PNM maximum value " + std::to_string(h.MaxValue) + " is outside 1 to 65535");
    return;
  }
  // The cap of 2^30 keeps int sums such as w + 7 from overflowing.
  const int w = int(std::min<int64_t>(h.Width, 1 << 30));
  const int ht = int(std::min<int64_t>(h.Height, 1 << 30));
  const int64_t m = h.MaxValue;
  const bool wide = m > 255;
  Params.ColorMap.clear();
  Params.ColorMapCount = 0;
  Params.Width = Params.OriginalWidth = w;
  Params.Height = Params.OriginalHeight = ht;
  Params.DpiX = Params.DpiY = IODefaults().DefaultDPI;
  // Plain files report 8 bits even for a maximum above 255, because the pixel loop scales their
  // samples to 8 bits.
  Params.BitsPerSample = IsBitmap(h.Kind) ? 1 : (!IsPlain(h.Kind) && wide) ? 16 : 8;
  Params.SamplesPerPixel = SamplesOf(h.Kind);
  Params.SetImageCount(count > 0 ? count : 1);
  if (ParamsOnly) {
    // The bitmap a full read gives, for a binary image whose rows the data holds: exactly for
    // the first image (more data may be further images, which the full read counts), at least
    // for a later one. Plain images are left to the full read.
    const int64_t left = in.Remaining();
    // A 10 x 3 P4 raster takes 2 x 3 = 6 bytes, so a first image needs exactly 6 left. The
    // temporary progress record keeps a refusal here out of the caller's Progress.
    if (!IsPlain(h.Kind) && (count > 0 ? left >= h.RasterBytes() : left == h.RasterBytes()) &&
        CheckImageAllocation(TProgressRec{}, "PNM", w, ht, 0, 0)) {
      const bool native16 = wide && Params.NativePixelFormat;
      Params.HeaderPixelFormat = IsBitmap(h.Kind) ? vk1g
                                 : native16       ? (h.Kind == 5 ? vk16g : vk48RGB)
                                                  : vk24RGB;
      Params.HeaderHasAlpha = false;
    }
    return;
  }

  // The most pixels one byte of data can give. A plain gray sample takes at least a digit and a
  // separator, hence 0.5, and three of them give 1/6; a 16-bit P6 pixel takes 6 bytes, also 1/6.
  const double perByte = h.Kind == 1   ? 1.0
                         : h.Kind == 2 ? 0.5
                         : h.Kind == 3 ? 1.0 / 6
                         : h.Kind == 4 ? 8.0
                                       : 1.0 / (SamplesOf(h.Kind) * h.SampleBytes());
  if (!CheckImageAllocation(Progress, "PNM", w, ht, in.Remaining(), perByte)) return;
  const bool native16 = !IsPlain(h.Kind) && wide && Params.NativePixelFormat;
  const TVkPixelFormat format = IsBitmap(h.Kind) ? vk1g
                                : native16       ? (h.Kind == 5 ? vk16g : vk48RGB)
                                                 : vk24RGB;
  if (!Bitmap.Allocate(w, ht, format)) {
    Progress.Fail(iecTooLarge, "PNM image of " + std::to_string(w) + " x " + std::to_string(ht) +
                                   " pixels could not be allocated");
    return;
  }
  const TVkRowPrefault prefault(Bitmap);

  // Sample v to 8 bits (v x 255 / M, truncated) and, for native output, to 16 bits.
  // (Binary bytes above M read as 255, as every value above M does.)
  std::vector<uint8_t> to8(size_t(std::max<int64_t>(m, 255)) + 1, 255);
  // With a maximum of 100, sample 50 gives 12750 / 100 = 127, and entries 101 to 255 keep their
  // 255. The table has at least 256 entries, so any byte can index it directly.
  for (int64_t v = 0; v <= m; ++v) to8[size_t(v)] = uint8_t(v * 255 / m);
  auto scale8 = [&](int64_t v) -> uint8_t { return v < 0 ? 0 : v > m ? 255 : to8[size_t(v)]; };
  auto scale16 = [&](int64_t v) -> uint16_t {
    return uint16_t(v < 0 ? 0 : v > m ? 65535 : v * 65535 / m);
  };
  const bool identity8 = !wide && m == 255;
  const int spp = SamplesOf(h.Kind);
  const size_t rowBytes = h.Kind == 4 ? size_t((w + 7) / 8) : size_t(w) * spp * h.SampleBytes();
  std::vector<uint8_t> buffer;
  bool complete = true;
  for (int y = 0; y < ht && complete; ++y) {
    if (Progress.IsAborting()) return;
    uint8_t* dest = Bitmap.Scanline(y);
    auto* rgb = reinterpret_cast<TRGB*>(dest);
    switch (h.Kind) {
      case 1:
        // Only white pixels are set below, so the row must start black. This also settles the
        // pixels that the data doesn't reach.
        std::memset(dest, 0, size_t((w + 7) / 8));
        for (int x = 0; x < w; ++x) {
          int c;
          do c = tok.NextSampleChar();
          while (c >= 0 && c != '0' && c != '1');
          if (c < 0) {
            complete = false;
            break;
          }
          if (c == '0') SetRowBit(dest, x, true);  // 0 is white
        }
        break;
      case 2:
      case 3:
        std::memset(dest, 0, size_t(w) * 3);
        for (int x = 0; x < w && complete; ++x) {
          uint8_t v[3];
          for (int s = 0; s < spp; ++s) {
            const int64_t n = tok.NextNumber();
            // Only the end of the data stops the image; an unreadable token (-1) becomes 0 in
            // scale8.
            if (n == -2) {
              complete = false;
              break;
            }
            v[s] = scale8(n);
          }
          if (complete) rgb[x] = spp == 1 ? TRGB{v[0], v[0], v[0]} : TRGB{v[2], v[1], v[0]};
        }
        break;
      default: {
        const uint8_t* src = rowBytes <= TVkByteReader::kMaxTake ? in.Take(rowBytes) : nullptr;
        if (src == nullptr) {
          // Zeroed for each row, because a short last row is still converted below before the
          // truncation is reported.
          buffer.assign(rowBytes, 0);
          complete = in.Read(buffer.data(), rowBytes) == rowBytes;
          src = buffer.data();
        }
        if (h.Kind == 4) {
          for (size_t i = 0; i < rowBytes; ++i) dest[i] = uint8_t(~src[i]);  // 1 is black
        } else if (native16) {
          auto* words = reinterpret_cast<uint16_t*>(dest);  // gray, or red, green, blue
          // The high byte comes first: bytes 3 and 255 make 1023, which becomes 65535 when the
          // maximum is 1023.
          for (int i = 0; i < w * spp; ++i) words[i] = scale16((src[2 * i] << 8) | src[2 * i + 1]);
        } else if (wide) {
          for (int x = 0; x < w; ++x) {
            uint8_t v[3];
            for (int s = 0; s < spp; ++s) {
              const uint8_t* p = src + 2 * (x * spp + s);
              v[s] = scale8((p[0] << 8) | p[1]);
            }
            rgb[x] = spp == 1 ? TRGB{v[0], v[0], v[0]} : TRGB{v[2], v[1], v[0]};
          }
        } else if (spp == 1) {
          if (identity8)
            GrayToBGR(src, w, rgb);
          else
            for (int x = 0; x < w; ++x) rgb[x] = TRGB{to8[src[x]], to8[src[x]], to8[src[x]]};
        } else if (identity8) {
          SwapRedBlueIntoImage(src, w, dest);
        } else {
          for (int x = 0; x < w; ++x)
            rgb[x] = TRGB{scale8(src[3 * x + 2]), scale8(src[3 * x + 1]), scale8(src[3 * x])};
        }
      }
    }
    if (!complete) {
      // Starts at y + 1, as row y keeps the pixels that were read.
      for (int yy = y + 1; yy < ht; ++yy) ClearRow(Bitmap, yy);
      in.Sync();
      Progress.Fail(iecTruncated, "PNM samples end in row " + std::to_string(y + 1) + " of " +
                                      std::to_string(ht));
      return;
    }
    Progress.Report(int(int64_t(y + 1) * 100 / ht));
  }
  // Several images in one file: count them when another follows the first.
  if (count == 0 && AnotherImageFollows(in)) {
    // The offsets are scanned from the current stream position, so it has to be the first image's
    // start again.
    Stream.SetPosition(start);
    Params.SetImageCount(int(PXMImageOffsets(Stream).size()));
  }
  in.Sync();
}

}  // namespace tessaly
