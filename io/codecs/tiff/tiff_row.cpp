// The TIFF registry row: the stream header's test and the header and first directory test.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/foreign/foreignfilt.h"
#include "io/codecs/tiff/tiff_probe.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"
#include "io/vkstreamheader.h"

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

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
         int64_t, bool paramsOnly) {
  int count = 0;
  TIFFReadStream(bitmap, s, count, nullptr, false, false, false, false, mask, paramsOnly, progress,
                 p);
  if (!progress.IsAborting() && p.TIFF_Compression == ioTIFF_UNKNOWN)
    progress.Fail(iecUnsupported, "TIFF compression not supported");
  return count;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TIFFWriteStream(s, false, bitmap, progress, p);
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
    r.Read = Read;
    r.Write = Write;
    r.Count = CountPages;
    return r;
  }();
  return row;
}

}  // namespace tessaly
