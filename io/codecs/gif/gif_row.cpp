// The GIF registry row. Read and Write come with the codec (GIFReadStream, GIFWriteStream).
#include "io/codecs/gif/giffilter.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

constexpr char kGifMagic[] = "GIF";
constexpr int64_t kGifMinDetectSize = 13;  // the header and the logical screen descriptor

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  return p.Size() > kGifMinDetectSize && p.Match(0, kGifMagic) ? ftGIF : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_gif() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftGIF;
    r.FullName = "GIF Image";
    r.Extensions = "GIF";
    r.RegistryOrder = 2;
    r.SaveOrder = 6;
    r.Detect = {{2, Sniff}};
    r.Count = GIFFrameCount;
    return r;
  }();
  return row;
}

}  // namespace tessaly
