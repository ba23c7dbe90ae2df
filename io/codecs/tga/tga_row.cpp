// The Targa registry row.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/tga/tga_facts.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

// The detection chain's test: a known type and depth, a colour map type of 0 or 1 and a size
// that is not 0 (the stricter tga::LooksLikeTarga also asks for the data that size implies).
TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  uint8_t bytes[tga::kHeaderSize];
  if (!p.Read(0, bytes, tga::kHeaderSize)) return ftUnknown;
  tga::THeader h;
  h.Read(bytes);
  return h.KnownTypeAndDepth() && h.ColorMapType <= 1 && h.Width != 0 && h.Height != 0 ? ftTGA
                                                                                       : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
         int64_t, bool paramsOnly) {
  TGAReadStream(s, bitmap, p, false, mask, paramsOnly, progress);
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TGAWriteStream(s, bitmap, p, bitmap.AlphaChannelOpt(), progress);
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
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
