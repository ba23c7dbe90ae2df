// The Netpbm registry row. Read and Write come with the codec (PXMReadStream, PXMWriteStream).
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkdetect.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  return TryPXMHeader(s) ? ftPXM : ftUnknown;
}

// Files keep 48-bit images (16 bits per sample); streams get 24 bits like the other formats.
void Prepare(TVkBitmap& bitmap, TIOParams&, bool toFile) {
  ConvertUnless1Or24(bitmap, toFile);
}

}  // namespace

const TVkCodecRow& CodecRow_pxm() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftPXM;
    r.FullName = "Portable Pixmap";
    r.Extensions = "PXM;PBM;PGM;PPM";
    r.RegistryOrder = 14;
    r.SaveOrder = 11;
    r.Detect = {{14, Sniff}};
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
