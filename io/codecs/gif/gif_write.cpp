// GIF writer: one image with a global colour table (the quantizer's palette where the image has
// no palette of its own), a transparent entry made from the alpha channel, the LZW data in
// 254-byte sub-blocks, a graphic control and a comment extension.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "bitmap/neurquant.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkwriterpalette.h"
#include "io/codecs/gif/gif_lzw.h"
#include "io/codecs/gif/gif_private.h"
#include "io/codecs/gif/giffilter.h"
#include "io/vktwocolor.h"
#include "platform/vkrowbit.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace gif {

namespace {

// The first entry of Table[0..Count) nearest to c (smallest sum of channel differences).
int NearestEntry(const std::vector<TRGB>& table, int count, TRGB c) {
  // The start value lies above the largest possible distance, 3 * 255 = 765, so the first entry
  // examined always replaces it. The strict comparison below keeps the earlier of two equally near
  // entries, and a count of 0 yields index 0.
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < count && size_t(i) < table.size(); ++i) {
    const TRGB& e = table[size_t(i)];
    const int d = std::abs(e.r - c.r) + std::abs(e.g - c.g) + std::abs(e.b - c.b);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

constexpr unsigned kMaxIndexThreads = 4;
// Compared with the pixel count of the whole picture: below 1048576 pixels (1024 x 1024) one
// thread does all the lookups.
constexpr int64_t kPixelsPerThread = 1 << 20;

// Remembers the quantizer's answers: neighbouring pixels of a photo repeat their colours.
class TIndexCache {
 public:
  // Key 0 marks an empty slot, so the zero-filled keys make every first lookup a miss.
  explicit TIndexCache(const TVkQuantizer& q) : fQ(q), fKeys(kSize, 0), fValues(kSize) {}
  uint8_t Index(const TRGB& c) {
    // Adding 1 keeps black (0, 0, 0) apart from an empty slot: its key is 1, and white gives
    // 0x1000000, which still fits 32 bits.
    const uint32_t key = (uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) + 1;
    // The top kBits bits of the product select one of 65536 slots. Colours that share a slot
    // simply overwrite each other, which costs a repeated lookup but never a wrong answer, because
    // the full key is compared.
    const uint32_t slot = (key * 2654435761u) >> (32 - kBits);
    if (fKeys[slot] != key) {
      // A negative answer from the quantizer is stored as entry 0, since the value must fit an
      // unsigned byte.
      const int i = fQ.GetRGBIndex(c);
      fKeys[slot] = key;
      fValues[slot] = uint8_t(i < 0 ? 0 : i);
    }
    return fValues[slot];
  }

 private:
  static constexpr int kBits = 16;
  static constexpr size_t kSize = size_t(1) << kBits;
  const TVkQuantizer& fQ;
  std::vector<uint32_t> fKeys;
  std::vector<uint8_t> fValues;
};

// The quantizer's index of every pixel of a vk24RGB image. The lookups of a large picture in
// memory are spread over a few threads (a file-backed image has one row window at a time).
void MapToIndices(TVkBitmap& src, const TVkQuantizer& q, std::vector<uint8_t>& indices) {
  const int w = src.Width(), h = src.Height();
  // Each band builds its own cache, as TIndexCache has no locking. Bands write separate rows of
  // indices and share only the source and the const quantizer.
  auto band = [&](int y1, int y2) {
    TIndexCache cache(q);
    for (int y = y1; y < y2; ++y) {
      const auto* row = reinterpret_cast<const TRGB*>(src.Scanline(y));
      uint8_t* out = &indices[size_t(y) * w];
      for (int x = 0; x < w; ++x) out[x] = cache.Index(row[x]);
    }
  };
  // hardware_concurrency may answer 0 when the count is unknown; the test below then takes the
  // single-band path.
  const int threads =
      int(std::min<unsigned>(kMaxIndexThreads, std::thread::hardware_concurrency()));
  if (src.Location() != vkMemory || threads < 2 || int64_t(w) * h < kPixelsPerThread) {
    band(0, h);
    return;
  }
  std::vector<std::thread> pool;
  // Consecutive bands meet without gap or overlap because each ends with the formula the next
  // starts with: 10 rows over 4 threads give 0-2, 2-5, 5-7 and 7-10, the end row excluded.
  for (int t = 0; t < threads; ++t) pool.emplace_back(band, h * t / threads, h * (t + 1) / threads);
  // The threads hold references to locals of this function, so they have to finish before it
  // returns.
  for (std::thread& t : pool) t.join();
}

// True when the image has at most two distinct colours.
bool IsTwoColored(TVkBitmap& bitmap) {
  if (bitmap.PixelFormat() == vk1g) return true;
  std::unique_ptr<TVkBitmap> copy;
  TVkBitmap* src = &bitmap;
  // The comparison reads TRGB pixels, so other formats are converted in a private copy and the
  // caller's bitmap keeps its format.
  if (bitmap.PixelFormat() != vk24RGB) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(bitmap);
    copy->SetPixelFormat(vk24RGB);
    src = copy.get();
  }
  TRGB seen[2];
  int n = 0;
  for (int y = 0; y < src->Height(); ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(src->Scanline(y));
    for (int x = 0; x < src->Width(); ++x) {
      // n is the number of colours met so far, and a slot of seen is compared only once it is
      // filled. The third distinct colour ends the scan early; an image without pixels counts as
      // two-coloured.
      if ((n > 0 && row[x] == seen[0]) || (n > 1 && row[x] == seen[1])) continue;
      if (n == 2) return false;
      seen[n++] = row[x];
    }
  }
  return true;
}

// Overwrites the caller's depth with the one the pixel format implies. EncodeImage uses only
// BitsPerSample of this, so a 24-bit image gives 8 bits and thus a 256-entry table.
void DeriveBitDepth(const TVkBitmap& bitmap, TIOParams& params) {
  switch (bitmap.PixelFormat()) {
    case vk1g:
      params.BitsPerSample = 1, params.SamplesPerPixel = 1;
      break;
    case vk8p:
    case vk8g:
      params.BitsPerSample = 8, params.SamplesPerPixel = 1;
      break;
    default:
      params.BitsPerSample = 8, params.SamplesPerPixel = 3;
      break;
  }
}

}  // namespace

// Settles the bits per index, builds the colour table and one index byte per pixel, stamps the
// transparent pixels and compresses the result into Image. It changes Params too (depth,
// transparency flag), so AppendFrame must be given the same Params afterwards. False means the
// operation was aborted.
bool EncodeImage(TVkBitmap& Bitmap, TIOParams& Params, bool AsFrame, TGifEncodedImage& Image,
                 const TProgressRec& Progress) {
  if (VkGlobalSettings().AutoSetBitDepth()) DeriveBitDepth(Bitmap, Params);
  if (Params.BitsPerSample > 8) Params.BitsPerSample = 8;
  int b = Params.BitsPerSample < 1 ? 8 : Params.BitsPerSample;
  TVkBitmap* alpha = Bitmap.HasAlphaChannel() ? Bitmap.AlphaChannelOpt() : nullptr;
  // One bit leaves no room for a transparent entry beside two colours.
  if (b == 1 && alpha != nullptr) b = 2;
  // An added frame with more than two colours is widened to 8 bits, whereas a single-image file
  // asked for 1 bit is reduced by MakeTwoColorCopy below. With alpha b is already 2 and the colour
  // scan is skipped.
  if (b == 1 && AsFrame && !IsTwoColored(Bitmap)) b = 8;

  const int w = Bitmap.Width(), h = Bitmap.Height();
  const int colors = 1 << b;
  // With alpha the last entry is kept for transparent pixels: at 8 bits, colours use 0 to 254 and
  // index 255 is transparent.
  const int usable = alpha != nullptr ? colors - 1 : colors;
  Image.width = w;
  Image.height = h;
  Image.bits = b;
  Image.minCodeSize = uint8_t(std::max(b, kMinCodeSize));
  // The table always has the full 1 << b entries, as GIF states its size as a power of two;
  // entries the palette does not fill stay black.
  Image.table.entries.assign(size_t(colors), TRGB{0, 0, 0});
  std::vector<TRGB>& table = Image.table.entries;
  std::vector<uint8_t> indices(size_t(w) * h);

  std::unique_ptr<TVkBitmap> copy;
  TVkBitmap* src = &Bitmap;
  std::unique_ptr<TWriterPalette> palette;
  if (b == 1) {
    TRGB two[2] = {{0, 0, 0}, {255, 255, 255}};
    if (Bitmap.PixelFormat() != vk1g) {
      copy = MakeTwoColorCopy(Bitmap, two);
      src = copy.get();
    }
    table[0] = two[0];
    table[1] = two[1];
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = src->Scanline(y);
      uint8_t* out = &indices[size_t(y) * w];
      for (int x = 0; x < w; ++x) out[x] = RowBit(row, x) ? 1 : 0;
    }
  } else {
    // From two bits up there are two routes: vk8p indices are kept with their own palette, or the
    // pixels go through TWriterPalette as vk24RGB.
    bool indexed = Bitmap.PixelFormat() == vk8p;
    if (indexed) {
      // Stored indices are written as they are only when each has an entry of its own.
      for (int y = 0; y < h && indexed; ++y) {
        const uint8_t* row = Bitmap.Scanline(y);
        for (int x = 0; x < w; ++x)
          if (row[x] >= usable) {
            indexed = false;
            break;
          }
      }
    }
    if (!indexed && Bitmap.PixelFormat() != vk24RGB) {
      copy = std::make_unique<TVkBitmap>();
      copy->Assign(Bitmap);
      copy->SetPixelFormat(vk24RGB);
      src = copy.get();
    }
    if (indexed) {
      for (int i = 0; i < usable; ++i) table[size_t(i)] = Bitmap.Palette(i);
      for (int y = 0; y < h; ++y) std::copy_n(Bitmap.Scanline(y), w, &indices[size_t(y) * w]);
    } else {
      palette = std::make_unique<TWriterPalette>(*src, usable, alpha, 255);
      // Relies on the palette having no more colours than table has entries.
      std::copy(palette->Colors().begin(), palette->Colors().end(), table.begin());
      // Without a quantizer the palette object is asked for each pixel, on this thread alone.
      if (const TVkQuantizer* q = palette->ColourQuantizer()) {
        MapToIndices(*src, *q, indices);
      } else {
        for (int y = 0; y < h; ++y) {
          const auto* row = reinterpret_cast<const TRGB*>(src->Scanline(y));
          uint8_t* out = &indices[size_t(y) * w];
          for (int x = 0; x < w; ++x) out[x] = uint8_t(palette->Index(row[x]));
        }
      }
    }
  }
  if (Progress.IsAborting()) return false;
  if (alpha != nullptr) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* a = alpha->Scanline(y);
      uint8_t* out = &indices[size_t(y) * w];
      for (int x = 0; x < w; ++x)
        if (a[x] != 255) out[x] = uint8_t(colors - 1);
    }
  }
  // The background and transparent colours: the quantizer's index where it made the table and
  // knows the colour, else the nearest entry.
  auto indexOf = [&](TRGB c) {
    const TVkQuantizer* quantizer = palette ? palette->ColourQuantizer() : nullptr;
    const int q = quantizer ? quantizer->GetRGBIndex(c) : -1;
    // The search stops at usable, so a real colour is never given the entry reserved for
    // transparency.
    return uint8_t(q >= 0 && q < usable ? q : NearestEntry(table, usable, c));
  };
  Image.background = indexOf(Params.GIF_Background);
  // An alpha channel takes precedence over GIF_TranspColor and switches the flag on in Params.
  // Without one the caller's flag stands, and every pixel whose index equals that of the chosen
  // colour is transparent when it is set.
  if (alpha != nullptr) {
    Params.GIF_FlagTranspColor = true;
    Image.transparent = uint8_t(colors - 1);
  } else {
    Image.transparent = indexOf(Params.GIF_TranspColor);
  }
  Image.flagTransparent = Params.GIF_FlagTranspColor;

  Progress.Report(70);
  TLzwEncoder encoder(Image.minCodeSize);
  // Rows of all four passes go into one continuous code stream. The descriptor's interlace bit in
  // AppendFrame comes from the same parameter, so it must not change between the two calls, or a
  // decoder would put the rows in the wrong places.
  if (Params.GIF_Interlaced) {
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kInterlaceStart[pass]; y < h; y += kInterlaceStep[pass])
        encoder.Add(&indices[size_t(y) * w], size_t(w));
  } else {
    encoder.Add(indices.data(), indices.size());
  }
  // Finish has to come before Bytes is taken, so that the last pending codes are included.
  encoder.Finish();
  Image.lzw = encoder.Bytes();
  return !Progress.IsAborting();
}

// Appends one complete frame in the order GIF requires: graphic control, image descriptor,
// optional local table, minimum code size, data sub-blocks. The graphic control applies to the
// image that follows it.
void AppendFrame(std::vector<uint8_t>& Out, const TGifEncodedImage& Image, const TIOParams& Params,
                 bool LocalTable) {
  TGifGraphicControl gce;
  // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with transparency
  // gives 2 << 2 | 1 = 9.
  gce.packed = uint8_t(((int(Params.GIF_Action) & 7) << 2) | (Image.flagTransparent ? 1 : 0));
  // These fields are 16 bits wide, so values are clamped before the cast; a delay of 70000 becomes
  // 65535 instead of wrapping to 4464.
  gce.delay = uint16_t(std::clamp(Params.GIF_DelayTime, 0, kMaxDimension));
  gce.transparent = Image.transparent;
  gce.Append(Out);
  TGifImageDescriptor d;
  d.left = uint16_t(std::clamp(Params.GIF_XPos, 0, kMaxDimension));
  d.top = uint16_t(std::clamp(Params.GIF_YPos, 0, kMaxDimension));
  d.width = uint16_t(Image.width);
  d.height = uint16_t(Image.height);
  // The low three bits hold the table size as bits - 1: a local 256-colour table gives 0x87, or
  // 0xC7 when interlaced.
  d.packed =
      uint8_t((LocalTable ? 0x80 | (Image.bits - 1) : 0) | (Params.GIF_Interlaced ? 0x40 : 0));
  d.Append(Out);
  if (LocalTable) Image.table.Append(Out);
  Out.push_back(Image.minCodeSize);
  AppendSubBlocks(Out, Image.lzw.data(), Image.lzw.size());
}

bool WriteAll(TStream& Stream, const std::vector<uint8_t>& Bytes, const TProgressRec& Progress) {
  if (Stream.Write(Bytes.data(), int64_t(Bytes.size())) == int64_t(Bytes.size())) return true;
  Progress.Fail(iecIOError, "GIF: the stream took fewer than the " + std::to_string(Bytes.size()) +
                                " bytes written");
  return false;
}

bool CheckFrameSize(const TVkBitmap& Bitmap, const TIOParams& Params,
                    const TProgressRec& Progress) {
  // The sums are 64-bit so that a huge position cannot overflow before the limit is tested.
  // Negative positions count as 0, as they do in AppendFrame and in the screen size.
  const int64_t right = int64_t(std::max(Params.GIF_XPos, 0)) + Bitmap.Width();
  const int64_t bottom = int64_t(std::max(Params.GIF_YPos, 0)) + Bitmap.Height();
  if (Bitmap.Width() < 1 || Bitmap.Height() < 1) {
    Progress.Fail(iecInvalid, "GIF: the image is empty");
    return false;
  }
  if (right > kMaxDimension || bottom > kMaxDimension) {
    Progress.Fail(iecUnsupported, "GIF holds at most 65535 x 65535 pixels, not " +
                                      std::to_string(right) + " x " + std::to_string(bottom));
    return false;
  }
  return true;
}

}  // namespace gif

using namespace gif;

// Builds the complete file in memory and writes it once at the end, so a refused size or an abort
// during encoding leaves Stream untouched.
void GIFWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  if (!CheckFrameSize(Bitmap, Params, Progress)) return;
  Progress.Report(30);
  TGifEncodedImage image;
  if (!EncodeImage(Bitmap, Params, false, image, Progress)) return;
  std::vector<uint8_t> out;
  // One length byte per sub-block plus room for headers and table. This is only a reservation;
  // long comments make the vector grow.
  out.reserve(image.lzw.size() + image.lzw.size() / kWriteSubBlock + 1024);
  const std::string& v = Params.GIF_Version;
  const std::string version = v == "GIF87a" || v == "GIF89a" ? v : kDefaultVersion;
  out.insert(out.end(), version.begin(), version.end());
  // The screen covers the image at its position.
  TGifScreen screen;
  screen.width = uint16_t(std::max(Params.GIF_XPos, 0) + image.width);
  screen.height = uint16_t(std::max(Params.GIF_YPos, 0) + image.height);
  // Global table flag, colour resolution and table size, the last two as bits - 1: 8 bits give
  // 0x80 | 0x70 | 7 = 0xF7.
  screen.packed = uint8_t(0x80 | ((image.bits - 1) << 4) | (image.bits - 1));
  screen.background = image.background;
  screen.Append(out);
  image.table.Append(out);
  AppendFrame(out, image, Params, false);
  // One sub-block per line (a longer line takes several; an empty one would end the block). A
  // comment extension needs at least one sub-block, so none is written without text.
  std::vector<uint8_t> comment;
  for (const std::string& line : Params.GIF_Comments)
    for (size_t at = 0; at < line.size(); at += kMaxSubBlock) {
      const size_t n = std::min<size_t>(kMaxSubBlock, line.size() - at);
      comment.push_back(uint8_t(n));
      comment.insert(comment.end(), line.begin() + int64_t(at), line.begin() + int64_t(at + n));
    }
  if (!comment.empty()) {
    out.push_back(kExtensionIntroducer);
    out.push_back(kLabelComment);
    out.insert(out.end(), comment.begin(), comment.end());
    // The zero-length block ends the comment extension; without it a decoder would take the
    // trailer for a block length.
    out.push_back(0);
  }
  out.push_back(kTrailer);
  if (!WriteAll(Stream, out, Progress)) return;
  Progress.Report(100);
}

}  // namespace tessaly
