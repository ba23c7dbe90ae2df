// The wireless bitmap registry row. WBMP has no magic that detection could trust, so it is
// found by its extension only. Read and Write come with the codec (WBMPReadStream,
// WBMPWriteStream).
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"

namespace tessaly {

namespace {

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  ConvertUnless1Or24(bitmap);
}

}  // namespace

const TVkCodecRow& CodecRow_wbmp() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftWBMP;
    r.FullName = "Wireless Bitmap";
    r.Extensions = "WBMP";
    r.RegistryOrder = 15;
    r.SaveOrder = 13;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
