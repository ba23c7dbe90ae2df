// The GIF registry row: the "GIF" test, the reader (composed frames, transparency straight into
// the bitmap's alpha channel), the writer, the frame counter and description, and the frame
// editing entries.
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

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  return GIFReadStream(s, bitmap, p, paramsOnly, progress);
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  GIFWriteStream(s, bitmap, p, progress);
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
    r.Lossless = true;  // within its palette: 256 colours at most
    r.Read = Read;
    r.Write = Write;
    r.Count = GIFFrameCount;
    r.Describe = GIFDescribeStream;
    r.InsertFrame = GIFInsertFrame;
    r.ReplaceFrame = GIFReplaceFrame;
    r.DeleteFrame = GIFDeleteFrame;
    return r;
  }();
  return row;
}

}  // namespace tessaly
