// The TIFF registry row: the stream header's test, the header and first directory test, the
// reader and writer, the page count and what each page is.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/foreign/foreignfilt.h"
#include "io/codecs/tiff/tiff_private.h"
#include "io/codecs/tiff/tiff_probe.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"
#include "io/vkstreamheader.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

TIOFileType SniffStreamHeader(TStream& s) {
  return HasStreamHeaderId(s, kStreamHeaderTIFF) ? ftTIFF : ftUnknown;
}

// A TIFF whose first directory says camera raw, or that is a DICOM file with a TIFF-like
// preamble, is left to the later tests; one with a camera-raw header is camera raw.
TIOFileType SniffDirectory(TStream& s) {
  bool tiff = false;
  {
    TVkPeeker p(s);
    TTiffProbeIfd ifd;
    tiff = TiffProbeFirstIfd(p, &ifd) && !TiffProbeIsCameraRaw(ifd);
  }
  if (!tiff || IsDicomFile(s)) return ftUnknown;
  return IsCameraRawHeader(s) ? ftRAW : ftTIFF;
}

// The pages of the main chain, from the headers only.
int CountPages(TStream& s) {
  TVkBitmap scratch;
  TIOParams params;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  TIOMaskPtr mask;
  int count = 0;
  TIFFReadStream(scratch, s, count, nullptr, false, false, false, false, mask, true, progress,
                 params);
  return count;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
         int64_t, bool paramsOnly) {
  int count = 0;
  TIFFReadStream(bitmap, s, count, nullptr, false, false, false, true, mask, paramsOnly, progress,
                 p);
  if (!progress.IsAborting() && p.TIFF_Compression == ioTIFF_UNKNOWN)
    progress.Fail(iecUnsupported, "TIFF compression not supported");
  return count;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TIFFWriteStream(s, false, bitmap, progress, p);
}

std::string Quoted(const char* text) {
  return std::string("\"") + text + "\"";
}

const char* CompressionName(TIOTIFFCompression c) {
  static const char* kNames[] = {"none",  "ccitt-rle", "g3-1d",    "g3-2d", "g4",      "lzw",
                                 "ojpeg", "jpeg",      "packbits", "zip",   "deflate", "unknown"};
  return kNames[c];
}
const char* PhotometricName(TIOTIFFPhotometInterpret p) {
  static const char* kNames[] = {"min-is-white", "min-is-black", "rgb",   "palette",
                                 "mask",         "cmyk",         "ycbcr", "cielab"};
  return kNames[p];
}

// Each page of the main chain: size, compression, photometric interpretation, samples.
std::vector<TVkFrameFacts> Describe(TStream& s) {
  std::vector<TVkFrameFacts> pages;
  TVkTIFFIFDReader ifd(s, s.Position());
  if (!ifd.ReadHeader()) return pages;
  for (uint64_t at : ifd.ChainOffsets()) {
    if (!ifd.LoadIFDAt(at)) break;
    const int compression = static_cast<int>(ifd.ReadInteger(kTagCompression, kCompNone));
    const uint32_t t4 = static_cast<uint32_t>(ifd.ReadInteger(kTagT4Options, 0));
    const int photometric = static_cast<int>(ifd.ReadInteger(kTagPhotometric, kPhotoRGB));
    pages.push_back({
        {"width", std::to_string(ifd.ReadInteger(kTagImageWidth, 0))},
        {"height", std::to_string(ifd.ReadInteger(kTagImageLength, 0))},
        {"compression", Quoted(CompressionName(TIFFCompressionOf(compression, t4)))},
        {"photometric", Quoted(PhotometricName(TIFFPhotometricOf(photometric)))},
        {"bits_per_sample", std::to_string(ifd.ReadInteger(kTagBitsPerSample, 1))},
        {"samples_per_pixel", std::to_string(ifd.ReadInteger(kTagSamplesPerPixel, 1))},
    });
  }
  return pages;
}

}  // namespace

const TVkCodecRow& CodecRow_tiff() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftTIFF;
    r.FullName = "TIFF Image";
    r.Extensions = "TIFF;TIF;FAX;G3F;G3N";
    r.RegistryOrder = 1;
    r.SaveOrder = 7;
    r.Detect = {{6, SniffStreamHeader}, {8, SniffDirectory}};
    r.StreamHeaderId = kStreamHeaderTIFF;
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Count = CountPages;
    r.Describe = Describe;
    return r;
  }();
  return row;
}

}  // namespace tessaly
