// The BMP registry row.
#include "io/codecs/bmp/bmp_format.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  // The size must exceed the file header, so a stream that holds the magic and nothing after the
  // header stays ftUnknown.
  return p.Size() > bmp::kFileHeaderSize && p.Match(0, bmp::kMagic, sizeof bmp::kMagic) ? ftBMP
                                                                                        : ftUnknown;
}

// A 32-bit file whose fourth bytes carry alpha is saved again with its alpha.
int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
         int64_t, bool paramsOnly) {
  // The declared size is passed as 0 (unknown), and the stream has to start at the file header.
  BMPReadStream(s, bitmap, 0, false, mask, false, paramsOnly, progress, p);
  if (mask) p.BMP_HandleTransparency = true;
  // The result is 1 whatever happened in the reader; a failure has to be looked for in progress.
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  BMPWriteStream(s, bitmap, p, p.BMP_HandleTransparency, progress);
}

}  // namespace

const TVkCodecRow& CodecRow_bmp() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // reference.
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftBMP;
    r.FullName = "Windows Bitmap";
    r.Extensions = "BMP;DIB;RLE";
    r.RegistryOrder = 5;
    r.SaveOrder = 9;
    r.Detect = {{26, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    return r;
  }();
  return row;
}

}  // namespace tessaly
