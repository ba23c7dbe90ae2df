// The JPEG registry row: two detection tests, the stream header's and the start marker search.
#include "io/codecs/foreign/foreignfilt.h"
#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkstreamheader.h"

namespace tessaly {

namespace {

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  JPEGReadStream(s, bitmap, p, p.NativePixelFormat, -1, true, true, false, true, false, paramsOnly,
                 progress);
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  JPEGWriteStream(s, bitmap, p, progress);
}

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  ConvertUnless1Or24(bitmap);
}

TIOFileType SniffStreamHeader(TStream& s) {
  return HasStreamHeaderId(s, kStreamHeaderJPEG) ? ftJPEG : ftUnknown;
}

// Camera raw files often carry a JPEG preview near their start; they are not JPEG files.
TIOFileType SniffStartMarker(TStream& s) {
  return !IsCameraRawHeader(s) && JpegFindStartMarker(s) >= 0 ? ftJPEG : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_jpeg() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftJPEG;
    r.FullName = "JPEG Image";
    r.Extensions = "JPEG;JPG;JPE;JIF;JFIF";
    r.RegistryOrder = 3;
    r.SaveOrder = 1;
    r.Detect = {{1, SniffStreamHeader}, {25, SniffStartMarker}};
    r.StreamHeaderId = kStreamHeaderJPEG;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
