// The Targa registry row. Read and Write come with the codec (TGAReadStream, TGAWriteStream).
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkdetect.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  return TryTargaHeader(s) ? ftTGA : ftUnknown;
}

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  ConvertUnless1Or24(bitmap);
}

}  // namespace

const TVkCodecRow& CodecRow_tga() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftTGA;
    r.FullName = "Targa Image";
    r.Extensions = "TARGA;TGA;VDA;ICB;VST";
    r.RegistryOrder = 13;
    r.SaveOrder = 10;
    r.Detect = {{13, Sniff}};
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
