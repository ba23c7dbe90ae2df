// JPEG inside TIFF: new-style strips and tiles (abbreviated streams completed by JPEGTables),
// old-style strips (a stream built from the Q, DC and AC table tags) and old-style pages held as
// one interchange-format stream. Decoding goes through the JPEG codec.
#include <algorithm>
#include <cstring>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/tiff/tiff_private.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

constexpr uint8_t kSOI = 0xD8, kEOI = 0xD9, kDQT = 0xDB, kDHT = 0xC4, kSOF0 = 0xC0, kSOS = 0xDA,
                  kDRI = 0xDD;

uint8_t Clamp8(double v) {
  return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5);
}

void Marker(std::vector<uint8_t>& b, uint8_t m) {
  b.push_back(0xFF);
  b.push_back(m);
}
void Word(std::vector<uint8_t>& b, size_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// Strips of an old-style page are restart intervals of one scan: the interval (in MCUs) that a
// strip of RowsPerStrip rows spans.
int StripRestartInterval(const TTIFFReaderContext& c) {
  const bool ycc = c.PhotometricInterpretation == kPhotoYCbCr && c.SamplesPerPixel == 3;
  const int64_t mcuW = 8 * (ycc ? c.YCbCrSubSampling[0] : 1);
  const int64_t mcuH = 8 * (ycc ? c.YCbCrSubSampling[1] : 1);
  const int64_t n = (c.ImageWidth + mcuW - 1) / mcuW * ((c.RowsPerStrip + mcuH - 1) / mcuH);
  return n > 0 && n < 65536 ? static_cast<int>(n) : 0;
}

// Appends strip data, with a restart marker before every strip but the first.
void AppendStrip(std::vector<uint8_t>& out, const uint8_t* data, size_t n, int index) {
  if (index > 0) Marker(out, static_cast<uint8_t>(0xD0 + (index - 1) % 8));
  out.insert(out.end(), data, data + n);
}

// Puts a restart interval segment right after the start marker.
void InsertRestartInterval(std::vector<uint8_t>& jpeg, int interval) {
  if (interval <= 0 || jpeg.size() < 2) return;
  std::vector<uint8_t> dri;
  Marker(dri, kDRI);
  Word(dri, 4);
  Word(dri, static_cast<size_t>(interval));
  jpeg.insert(jpeg.begin() + 2, dri.begin(), dri.end());
}

// Decodes a complete JPEG stream held in memory into Bitmap (vk8g, vkCMYK or vk24RGB). KeepRaw
// leaves components that libjpeg takes for YCbCr unconverted (*Raw then says so: the row bytes
// are the components in order).
bool DecodeJpegBytes(const std::vector<uint8_t>& jpeg, TVkBitmap& Bitmap, std::string& Error,
                     bool KeepRaw = false, bool* Raw = nullptr) {
  TBufferStream s(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  TIOParams p;
  p.GetMetaData = false;
  bool aborting = false;
  std::string text;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &text;
  JPEGReadStream(s, Bitmap, p, true, -1, false, false, false, false, KeepRaw, false, progress);
  if (Raw) *Raw = KeepRaw && p.JPEG_ColorSpace == ioJPEG_YCbCr;
  if (aborting) Error = text;
  return !aborting;
}

// Old-style JPEG: a baseline stream made from the page's tables around a strip's entropy-coded
// data. False when a table lies outside the file.
bool BuildOJpegStream(const TTIFFReaderContext& c, const uint8_t* Data, size_t Size, int Width,
                      int Rows, std::vector<uint8_t>& out) {
  const int comps = std::min(c.SamplesPerPixel, kMaxOJpegComponents);
  if (comps < 1 || c.Ifd == nullptr || c.JPEGQTables.size() < static_cast<size_t>(comps))
    return false;
  auto readAt = [&](int64_t offset, uint8_t* buf, int64_t n) {
    return offset >= 0 &&
           c.Ifd->ReadAt(static_cast<uint64_t>(offset), buf, static_cast<uint64_t>(n));
  };
  Marker(out, kSOI);
  for (int i = 0; i < comps; ++i) {
    uint8_t q[64];
    if (!readAt(c.JPEGQTables[i], q, 64)) return false;
    Marker(out, kDQT);
    Word(out, 67);
    out.push_back(static_cast<uint8_t>(i));
    out.insert(out.end(), q, q + 64);
  }
  auto huffman = [&](const std::vector<int64_t>& tables, int cls) {
    for (int i = 0; i < comps && i < static_cast<int>(tables.size()); ++i) {
      uint8_t counts[16];
      if (!readAt(tables[i], counts, 16)) return false;
      size_t n = 0;
      for (uint8_t v : counts) n += v;
      if (n > 256) return false;
      std::vector<uint8_t> values(n);
      if (!readAt(tables[i] + 16, values.data(), static_cast<int64_t>(n))) return false;
      Marker(out, kDHT);
      Word(out, 19 + n);
      out.push_back(static_cast<uint8_t>(cls << 4 | i));
      out.insert(out.end(), counts, counts + 16);
      out.insert(out.end(), values.begin(), values.end());
    }
    return true;
  };
  if (!huffman(c.JPEGDCTables, 0) || !huffman(c.JPEGACTables, 1)) return false;
  if (c.JPEGRestartInterval > 0) {
    Marker(out, kDRI);
    Word(out, 4);
    Word(out, static_cast<size_t>(c.JPEGRestartInterval));
  }
  const bool ycc = c.PhotometricInterpretation == kPhotoYCbCr && comps == 3;
  Marker(out, kSOF0);
  Word(out, 8 + 3 * static_cast<size_t>(comps));
  out.push_back(8);
  Word(out, static_cast<size_t>(Rows));
  Word(out, static_cast<size_t>(Width));
  out.push_back(static_cast<uint8_t>(comps));
  for (int i = 0; i < comps; ++i) {
    out.push_back(static_cast<uint8_t>(i + 1));
    const int h = ycc && i == 0 ? c.YCbCrSubSampling[0] : 1;
    const int v = ycc && i == 0 ? c.YCbCrSubSampling[1] : 1;
    out.push_back(static_cast<uint8_t>(h << 4 | v));
    out.push_back(static_cast<uint8_t>(i));
  }
  Marker(out, kSOS);
  Word(out, 6 + 2 * static_cast<size_t>(comps));
  out.push_back(static_cast<uint8_t>(comps));
  for (int i = 0; i < comps; ++i) {
    out.push_back(static_cast<uint8_t>(i + 1));
    const int dc = i < static_cast<int>(c.JPEGDCTables.size()) ? i : 0;
    const int ac = i < static_cast<int>(c.JPEGACTables.size()) ? i : 0;
    out.push_back(static_cast<uint8_t>(dc << 4 | ac));
  }
  out.push_back(0);
  out.push_back(63);
  out.push_back(0);
  out.insert(out.end(), Data, Data + Size);
  Marker(out, kEOI);
  return true;
}

}  // namespace

bool DecodeTIFFJpegChunk(const TTIFFReaderContext& Ctx, const uint8_t* Data, size_t Size, int Width,
                         int Rows, int Samples, uint8_t* Out, std::string& Error) {
  std::vector<uint8_t> jpeg;
  if (Ctx.Compression == kCompOJPEG && !(Size >= 2 && Data[0] == 0xFF && Data[1] == kSOI)) {
    if (!BuildOJpegStream(Ctx, Data, Size, Width, Rows, jpeg)) {
      Error = "its tables are missing or lie outside the file";
      return false;
    }
  } else if (Ctx.JPEGTables.size() > 4 && Size >= 2 && Data[0] == 0xFF && Data[1] == kSOI) {
    // The tables stream without its end marker, then the strip without its start marker.
    size_t tables = Ctx.JPEGTables.size();
    if (Ctx.JPEGTables[tables - 2] == 0xFF && Ctx.JPEGTables[tables - 1] == kEOI) tables -= 2;
    jpeg.assign(Ctx.JPEGTables.begin(),
                Ctx.JPEGTables.begin() + static_cast<std::ptrdiff_t>(tables));
    jpeg.insert(jpeg.end(), Data + 2, Data + Size);
  } else {
    jpeg.assign(Data, Data + Size);
  }
  // RGB pages hold their components as they are, whatever libjpeg guesses from the stream.
  TVkBitmap bmp;
  bool raw = false;
  if (!DecodeJpegBytes(jpeg, bmp, Error, Ctx.PhotometricInterpretation == kPhotoRGB, &raw))
    return false;
  const int w = std::min(Width, bmp.Width()), h = std::min(Rows, bmp.Height());
  const TVkPixelFormat f = bmp.PixelFormat();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bmp.Scanline(y);
    uint8_t* dst = Out + static_cast<size_t>(y) * Width * Samples;
    for (int x = 0; x < w; ++x, dst += Samples) {
      if (f == vk8g) {
        for (int s = 0; s < Samples; ++s) dst[s] = s < 3 ? src[x] : 255;
      } else if (f == vkCMYK) {
        // The bitmap holds ink complemented; the samples are ink amounts.
        for (int s = 0; s < Samples && s < 4; ++s)
          dst[s] = static_cast<uint8_t>(255 - src[x * 4 + s]);
      } else if (Samples >= 3 && raw) {
        // libjpeg converted what it took for YCbCr: turn it back into the stored components.
        const double r = src[x * 3], g = src[x * 3 + 1], b = src[x * 3 + 2];
        dst[0] = Clamp8(0.299 * r + 0.587 * g + 0.114 * b);
        dst[1] = Clamp8(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
        dst[2] = Clamp8(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
      } else if (Samples >= 3) {
        dst[0] = src[x * 3 + 2];
        dst[1] = src[x * 3 + 1];
        dst[2] = src[x * 3];
      } else {
        dst[0] = src[x * 3 + 1];
      }
    }
  }
  return true;
}

bool DecodeTIFFOJpegStream(const TTIFFReaderContext& Ctx, TStream& Stream, int64_t Offset,
                           int64_t Length, TVkBitmap& Bitmap, TIOParams& Params,
                           TProgressRec& Progress) {
  const int64_t size = Stream.Size();
  if (Offset <= 0 || Offset >= size) return false;
  if (Length <= 0 || Length > size - Offset) Length = size - Offset;
  std::vector<uint8_t> bytes(static_cast<size_t>(Length));
  Stream.SetPosition(Offset);
  if (Stream.Read(bytes.data(), Length) != Length) return false;
  // Writers that keep only the header (tables, frame and scan header) in the interchange stream
  // store the scan's data in the strips: those outside the stream follow it.
  const std::vector<int64_t>& offsets =
      Ctx.TileOffsets.empty() ? Ctx.StripOffsets : Ctx.TileOffsets;
  const std::vector<int64_t>& counts =
      Ctx.TileOffsets.empty() ? Ctx.StripByteCounts : Ctx.TileByteCounts;
  const int64_t base = Ctx.Ifd ? Ctx.Ifd->Base() : 0;
  int appended = 0;
  std::vector<uint8_t> strip;
  for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
    const int64_t at = base + offsets[i], n = counts[i];
    if (n <= 0 || at <= 0 || at >= size || (at >= Offset && at < Offset + Length)) continue;
    if (!appended && bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == kEOI)
      bytes.resize(bytes.size() - 2);
    strip.resize(static_cast<size_t>(std::min(n, size - at)));
    Stream.SetPosition(at);
    if (Stream.Read(strip.data(), static_cast<int64_t>(strip.size())) !=
        static_cast<int64_t>(strip.size()))
      return false;
    AppendStrip(bytes, strip.data(), strip.size(), appended++);
  }
  if (appended > 0) Marker(bytes, kEOI);
  if (appended > 1) InsertRestartInterval(bytes, StripRestartInterval(Ctx));
  TBufferStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TIOParams p;
  p.GetMetaData = false;
  p.JPEG_DCTMethod = Params.JPEG_DCTMethod;
  bool aborting = false;
  std::string text;
  TProgressRec local;
  local.Aborting = &aborting;
  local.ErrorText = &text;
  local.OnProgress = Progress.OnProgress;
  local.Sender = Progress.Sender;
  TVkBitmap bmp;
  JPEGReadStream(s, bmp, p, Params.NativePixelFormat, -1, false, false, false, false, false, false,
                 local);
  // An interchange stream that holds only tables (or is damaged) leaves the strips to decode.
  if (aborting || bmp.Width() <= 0) return false;
  Bitmap.Assign(bmp);
  Params.Width = bmp.Width();
  Params.Height = bmp.Height();
  return true;
}

bool DecodeTIFFOJpegScan(const TTIFFReaderContext& Ctx, TVkBitmap& Bitmap, TIOParams& Params) {
  // The strips of an old-style page are pieces of one scan: put them together behind the
  // page's tables and decode the page at once.
  if (Ctx.Ifd == nullptr || Ctx.StripOffsets.empty() || Ctx.ImageWidth > 65535 ||
      Ctx.ImageHeight > 65535)
    return false;
  std::vector<uint8_t> scan, strip;
  const uint64_t avail = static_cast<uint64_t>(Ctx.Ifd->StreamSize() - Ctx.Ifd->Base());
  for (size_t i = 0; i < Ctx.StripOffsets.size(); ++i) {
    const int64_t at = Ctx.StripOffsets[i];
    const int64_t n = i < Ctx.StripByteCounts.size() ? Ctx.StripByteCounts[i] : -1;
    if (at <= 0 || n <= 0 || static_cast<uint64_t>(at) >= avail) return false;
    strip.resize(std::min<uint64_t>(static_cast<uint64_t>(n), avail - at));
    if (!Ctx.Ifd->ReadAt(static_cast<uint64_t>(at), strip.data(), strip.size())) return false;
    AppendStrip(scan, strip.data(), strip.size(), static_cast<int>(i));
  }
  if (scan.size() >= 2 && scan[0] == 0xFF && scan[1] == kSOI) return false;
  std::vector<uint8_t> jpeg;
  if (!BuildOJpegStream(Ctx, scan.data(), scan.size(), static_cast<int>(Ctx.ImageWidth),
                        static_cast<int>(Ctx.ImageHeight), jpeg))
    return false;
  if (Ctx.StripOffsets.size() > 1 && Ctx.JPEGRestartInterval == 0)
    InsertRestartInterval(jpeg, StripRestartInterval(Ctx));
  TVkBitmap bmp;
  std::string error;
  if (!DecodeJpegBytes(jpeg, bmp, error) || bmp.Width() != Ctx.ImageWidth ||
      bmp.Height() != Ctx.ImageHeight)
    return false;
  if (bmp.PixelFormat() != vk24RGB && !Params.NativePixelFormat) bmp.SetPixelFormat(vk24RGB);
  Bitmap.Assign(bmp);
  return true;
}

}  // namespace tessaly
