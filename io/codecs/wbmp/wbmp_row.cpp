// The wireless bitmap registry row. WBMP has no magic: detection takes a type 0 header only when
// the file holds exactly the rows its size implies, and late in the chain.
#include "io/codecs/vkcodecrow.h"
#include "io/codecs/wbmp/wbmp_facts.h"
#include "io/codecs/wbmp/wbmpfilter.h"
#include "io/vkcodecdispatch.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

constexpr int kDetectOrder = 26;  // after every test with a real magic

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  int64_t at = 0;
  wbmp::THeader h;
  h.Read([&]() -> int {
    uint8_t b;
    return p.Read(at++, &b, 1) ? b : -1;
  });
  return h.Sound() && at + h.RowBytes() * h.Height == p.Available() ? ftWBMP : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  WBMPReadStream(s, bitmap, p, paramsOnly, progress);
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  WBMPWriteStream(s, bitmap, p, progress);
}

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
    r.Detect = {{kDetectOrder, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
