// The BMP registry row. Read and Write come with the codec (BMPReadStream, BMPWriteStream).
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

constexpr char kBmpMagic[] = "BM";
constexpr int64_t kBmpFileHeaderSize = 14;

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  return p.Size() > kBmpFileHeaderSize && p.Match(0, kBmpMagic) ? ftBMP : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_bmp() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftBMP;
    r.FullName = "Windows Bitmap";
    r.Extensions = "BMP;DIB;RLE";
    r.RegistryOrder = 5;
    r.SaveOrder = 9;
    r.Detect = {{26, Sniff}};
    return r;
  }();
  return row;
}

}  // namespace tessaly
