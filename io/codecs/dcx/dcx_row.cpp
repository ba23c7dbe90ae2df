// The multi-page PCX registry row. Read, Write and the frame entries come with the codec
// (DCXReadStream, DCXInsertStream).
#include "io/codecs/dcx/dcxfilter.h"
#include "io/codecs/vkcodecrow.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  return DCXTryStream(s) ? ftDCX : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_dcx() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftDCX;
    r.FullName = "Multipage PCX";
    r.Extensions = "DCX";
    r.RegistryOrder = 20;
    r.SaveOrder = 5;
    r.Detect = {{18, Sniff}};
    r.Count = DCXPageCount;
    return r;
  }();
  return row;
}

}  // namespace tessaly
